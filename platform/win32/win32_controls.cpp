#include "win32_controls.h"

#include "core/exception.h"
#include "memo_lines.h"

namespace win32 {
namespace {

template <class Interface>
class Win32Control : public Interface {
public:
    explicit Win32Control(HWND window) : window_(window) {}

protected:
    HWND window_;
};

class Win32Edit final : public Win32Control<backend::NativeEdit> {
public:
    using Win32Control::Win32Control;
    std::string Text() const override { return ReadText(window_); }
};

// A multi-line EDIT whose Lines() are its text.
class Win32Memo final : public Win32Control<backend::NativeMemo> {
public:
    explicit Win32Memo(HWND window) : Win32Control(window), lines_(window) {}
    TStrings& Lines() override { return lines_; }

private:
    MemoLines lines_;
};

// A multi-line EDIT asks the dialog manager for every key, Tab and Escape
// included: Tab would then insert a tab, and Escape would make the edit
// post WM_CLOSE to the form. This subclass keeps only Enter (a new line)
// and leaves Tab and Escape to the dialog manager. It also takes back the
// edit's wish to have all its text selected when Tab brings the focus:
// the caret stays where it was, so one key typed next cannot replace the
// whole memo.
LRESULT CALLBACK MemoProcedure(HWND memo, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR subclassId, DWORD_PTR)
{
    switch (message) {
    case WM_GETDLGCODE: {
        LRESULT code = DefSubclassProc(memo, message, wParam, lParam);
        code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_HASSETSEL);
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
    switch (control.kind) {
    case ControlKind::Memo: {
        DWORD style = ES_LEFT | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;
        if (!control.wordWrap)
            style |= ES_AUTOHSCROLL;
        if (control.scrollBars == ssVertical || control.scrollBars == ssBoth)
            style |= WS_VSCROLL;
        if (control.scrollBars == ssHorizontal || control.scrollBars == ssBoth)
            style |= WS_HSCROLL;
        return {"EDIT", style, WS_EX_CLIENTEDGE};
    }
    case ControlKind::Edit:
        return {"EDIT", ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case ControlKind::Button:
        return {"BUTTON", BS_PUSHBUTTON, 0};
    case ControlKind::Label:
        return {"STATIC", SS_LEFT | SS_NOPREFIX, 0};
    }
    throw Exception("line " + std::to_string(control.line) + ": no window for this control class");
}

}  // namespace

HFONT CreateFormFont(const FontDefinition& font)
{
    HFONT result =
        CreateFontA(font.height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, font.name.c_str());
    Check(result != nullptr, "CreateFontA");
    return result;
}

HWND CreateChild(HWND form, const ControlDefinition& control, const ControlLayout& place, int id, HFONT font)
{
    WindowKind kind = KindOf(control);
    DWORD style = WS_CHILD | kind.style | (control.visible ? WS_VISIBLE : 0) | (place.tabStop ? WS_TABSTOP : 0);
    const Rect& r = place.bounds;
    HWND window =
        CreateWindowExA(kind.exStyle, kind.windowClass, control.text.c_str(), style, r.left, r.top, r.width, r.height,
                        form, reinterpret_cast<HMENU>(INT_PTR{id}), GetModuleHandleA(nullptr), nullptr);
    Check(window != nullptr, "CreateWindowExA");
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return window;
}

HWND CreateNameLabel(HWND form, const std::string& name)
{
    HWND label = CreateWindowExA(0, "STATIC", name.c_str(), WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, form, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    Check(label != nullptr, "CreateWindowExA");
    return label;
}

std::unique_ptr<backend::NativeControl> ButtonOrLabel(HWND window)
{
    return std::make_unique<Win32Control<backend::NativeControl>>(window);
}

std::unique_ptr<backend::NativeEdit> Edit(HWND window, int margin)
{
    SendMessageA(window, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(margin, margin));
    return std::make_unique<Win32Edit>(window);
}

std::unique_ptr<backend::NativeMemo> Memo(HWND window, const std::vector<std::string>& lines)
{
    // The system's limit instead of the default 32 KB.
    SendMessageA(window, EM_SETLIMITTEXT, 0, 0);
    Check(SetWindowSubclass(window, MemoProcedure, 1, 0), "SetWindowSubclass");
    auto memo = std::make_unique<Win32Memo>(window);
    for (const std::string& line : lines)
        memo->Lines().Add(line);
    return memo;
}

}  // namespace win32
