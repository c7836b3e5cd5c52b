#include "win32_controls.h"

#include "core/exception.h"

namespace win32 {
namespace {

// "a\nb" as an edit control keeps it, "a\r\nb", and back.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The lines of a multi-line EDIT, read from and written to its text, where
// they are separated by "\r\n" (no separator after the last line). The text
// is the truth: lines the user types are lines here too. An empty text is
// no lines, so a blank line added to an empty memo is not kept apart from
// the text it starts.
class MemoLines final : public TStrings {
public:
    explicit MemoLines(HWND memo) : memo_(memo) {}

    void Clear() override { WriteText(memo_, ""); }

    void Add(std::string_view line) override
    {
        std::string text = ReadText(memo_);
        if (!text.empty())
            text += "\r\n";
        WriteText(memo_, text.append(line));
    }

    int Count() const override
    {
        std::string text = ReadText(memo_);
        if (text.empty())
            return 0;
        int separators = 0;
        for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
            ++separators;
        return separators + 1;
    }

    std::string Get(int index) const override
    {
        std::string text = ReadText(memo_);
        std::size_t begin = 0;
        for (int line = 0; line < index; ++line) {
            begin = text.find("\r\n", begin);
            if (begin == std::string::npos)
                throw Exception("line index " + std::to_string(index) + " out of range");
            begin += 2;
        }
        std::size_t end = text.find("\r\n", begin);
        return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    }

private:
    HWND memo_;
};

// A multi-line EDIT whose Lines() are its text. Text() joins them by "\n".
class Win32Memo final : public Win32Control {
public:
    explicit Win32Memo(HWND window) : Win32Control(window), lines_(window) {}

    std::string Text() const override { return ReplaceAll(ReadText(Window()), "\r\n", "\n"); }
    void SetText(std::string_view text) override { WriteText(Window(), ReplaceAll(std::string(text), "\n", "\r\n")); }
    TStrings* Lines() override { return &lines_; }

private:
    MemoLines lines_;
};

// A multi-line EDIT asks the dialog manager for every key, Tab and Escape
// included: Tab would then insert a tab, and Escape would make the edit
// post WM_CLOSE to the form. This subclass keeps only Enter (a new line)
// and leaves Tab and Escape to the dialog manager.
LRESULT CALLBACK MemoProcedure(HWND memo, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR subclassId, DWORD_PTR)
{
    switch (message) {
    case WM_GETDLGCODE: {
        LRESULT code = DefSubclassProc(memo, message, wParam, lParam);
        code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB);
        const MSG* key = reinterpret_cast<const MSG*>(lParam);
        if (key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN)
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(memo, MemoProcedure, subclassId);
        break;
    }
    return DefSubclassProc(memo, message, wParam, lParam);
}

struct WindowKind {
    const char* windowClass;
    DWORD style;
    DWORD exStyle;
};

WindowKind KindOf(const ControlDefinition& control)
{
    if (control.className == "TMemo") {
        DWORD style = WS_TABSTOP | ES_LEFT | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;
        if (!control.wordWrap)
            style |= ES_AUTOHSCROLL;
        if (control.scrollBars == ssVertical || control.scrollBars == ssBoth)
            style |= WS_VSCROLL;
        if (control.scrollBars == ssHorizontal || control.scrollBars == ssBoth)
            style |= WS_HSCROLL;
        return {"EDIT", style, WS_EX_CLIENTEDGE};
    }
    if (control.className == "TEdit")
        return {"EDIT", WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    if (control.className == "TButton")
        return {"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0};
    if (control.className == "TLabel")
        return {"STATIC", SS_LEFT | SS_NOPREFIX, 0};
    throw Exception("line " + std::to_string(control.line) + ": no window for control class '" + control.className +
                    "'");
}

// The text a control shows when it is made.
std::string InitialText(const ControlDefinition& control)
{
    if (control.className == "TMemo") {
        std::string text;
        for (std::size_t line = 0; line < control.lines.size(); ++line)
            text += (line == 0 ? "" : "\r\n") + control.lines[line];
        return text;
    }
    return control.className == "TEdit" ? control.text : control.caption;
}

// A label is at least as wide as its text in its font, so no text is cut
// where the screen's font is wider than the one the form was designed with.
void WidenToText(HWND label, HFONT font, const std::string& text)
{
    HDC dc = GetDC(label);
    Check(dc != nullptr, "GetDC");
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE extent{};
    BOOL measured = GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, previous);
    ReleaseDC(label, dc);
    Check(measured, "GetTextExtentPoint32A");
    RECT bounds;
    Check(GetClientRect(label, &bounds), "GetClientRect");
    if (extent.cx > bounds.right)
        Check(SetWindowPos(label, nullptr, 0, 0, extent.cx, bounds.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE),
              "SetWindowPos");
}

}  // namespace

void Win32Control::SetFocus()
{
    SetLastError(0);
    Check(::SetFocus(window_) != nullptr || GetLastError() == 0, "SetFocus");
}

std::unique_ptr<Win32Control> CreateControl(HWND form, const ControlDefinition& control, int id, const Scale& scale,
                                            HFONT font)
{
    WindowKind kind = KindOf(control);
    DWORD style = WS_CHILD | kind.style | (control.visible ? WS_VISIBLE : 0);
    HWND window = CreateWindowExA(kind.exStyle, kind.windowClass, InitialText(control).c_str(), style,
                                  scale(control.left), scale(control.top), scale(control.width), scale(control.height),
                                  form, reinterpret_cast<HMENU>(INT_PTR{id}), GetModuleHandleA(nullptr), nullptr);
    Check(window != nullptr, "CreateWindowExA");
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (control.className == "TLabel")
        WidenToText(window, font, control.caption);
    // Margins of one design pixel: those the system takes from the font's
    // average width leave a 31-pixel edit too little room for "68,1", which
    // it then shows scrolled.
    if (control.className == "TEdit")
        SendMessageA(window, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(scale(1), scale(1)));
    if (control.className != "TMemo")
        return std::make_unique<Win32Control>(window);
    // A memo holds as much text as the system allows, not the default 32 KB.
    SendMessageA(window, EM_SETLIMITTEXT, 0, 0);
    Check(SetWindowSubclass(window, MemoProcedure, 1, 0), "SetWindowSubclass");
    return std::make_unique<Win32Memo>(window);
}

}  // namespace win32
