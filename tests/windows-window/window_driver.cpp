// Drives the calculator's window from outside, as a user and the system
// would, and checks what it shows. One scenario per run:
//   window_driver PROGRAM layout
//   window_driver PROGRAM keyboard
//   window_driver PROGRAM calculation SEPARATOR    (the separator Wine's locale must have)
//   window_driver PROGRAM error-box COPY-NAME CAPTION
//   window_driver PROGRAM paste
//   window_driver PROGRAM accessibility
//   window_driver PROGRAM screenshot FILE.bmp
// Each scenario ends by closing the window, which must end the program with
// exit code 0. Prints every failed check; exits 1 when one failed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/remote/win32/remote_program.h"
#include "tests/windows-window/expect.h"

// After the Windows headers as remote_program.h includes them.
#include <oleacc.h>

namespace {

using expect::Expect;

void ExpectText(const std::string& actual, const std::string& expected, const std::string& what)
{
    Expect(actual == expected, what + ": \"" + actual + "\", expected \"" + expected + "\"");
}

std::string ClassOf(HWND window)
{
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

// The form's controls, found by what they are and what they show at start.
struct Controls {
    HWND memo = nullptr, button1 = nullptr, edit1 = nullptr, edit2 = nullptr, label = nullptr, button2 = nullptr;
};

std::vector<HWND> ChildrenOf(HWND form)
{
    std::vector<HWND> children;
    for (HWND child = GetWindow(form, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

Controls FindControls(HWND form)
{
    Controls c;
    for (HWND child : ChildrenOf(form)) {
        std::string kind = ClassOf(child), text = remote::TextOf(child);
        LONG style = GetWindowLongA(child, GWL_STYLE);
        if (lstrcmpiA(kind.c_str(), "Edit") == 0)
            (style & ES_MULTILINE ? c.memo : text == "207" ? c.edit1 : c.edit2) = child;
        else if (lstrcmpiA(kind.c_str(), "Button") == 0)
            (text == "calculate" ? c.button1 : c.button2) = child;
        else if (lstrcmpiA(kind.c_str(), "Static") == 0 && (style & WS_VISIBLE))
            c.label = child;
    }
    return c;
}

// Sets the text of `window` and returns when the program has taken it; a
// program busy with a long text is waited for as long as it works on it.
void SetText(HWND window, const std::string& text)
{
    Expect(remote::SetText(window, text), "the program takes a text of " + std::to_string(text.size()) + " bytes");
}

HWND FocusOf(const remote::Program& program)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(program.process.dwThreadId, &info) ? info.hwndFocus : nullptr;
}

void PostKey(HWND window, WPARAM key)
{
    PostMessageA(window, WM_KEYDOWN, key, 1);
    PostMessageA(window, WM_KEYUP, key, 0xC0000001);
}

// The messages posted to the program before this call have been handled
// when it returns: a character posted behind them has reached `edit`.
bool DrainPostedMessages(HWND edit)
{
    SetText(edit, "");
    PostMessageA(edit, WM_CHAR, 'z', 1);
    return remote::WaitUntil([edit] { return remote::TextOf(edit) == "z"; }, remote::ThreadOf(edit));
}

// Clicks `button` without waiting for the click's handler to return (it may
// show a modal error box), then waits for the memo to show its lines.
std::string ClickAndReadMemo(const Controls& c)
{
    // Emptied first, so that a result equal to the last one ends the wait too.
    SetText(c.memo, "");
    PostMessageA(c.button1, BM_CLICK, 0, 0);
    remote::WaitUntil([&] { return !remote::TextOf(c.memo).empty(); }, remote::ThreadOf(c.memo));
    return remote::TextOf(c.memo);
}

std::string Separator()
{
    char separator[8] = "";
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, sizeof separator);
    return separator;
}

RECT ClientRectOf(HWND control, HWND form)
{
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The width of Label1's text in the form's font, as this process draws it;
// the system has Tahoma itself, not a stand-in.
LONG LabelTextWidth()
{
    HDC screen = GetDC(nullptr);
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    HGDIOBJ previous = SelectObject(screen, font);
    char face[LF_FACESIZE] = "";
    GetTextFaceA(screen, sizeof face, face);
    ExpectText(face, "Tahoma", "the font the system gives for Tahoma");
    SIZE extent{};
    GetTextExtentPoint32A(screen, "L(nh)/C(pf)", 11, &extent);
    SelectObject(screen, previous);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    return extent.cx;
}

// The memo shows its `lines` lines from the first, none wrapped, the last
// one whole within its formatting rectangle. Every line ends with a line
// break, so the edit counts one empty line after them. The line height is the step
// between two lines (font handles are the program's own: this process
// cannot measure with the memo's font).
void ExpectWholeLinesShown(HWND memo, int lines)
{
    const LRESULT shown = SendMessageA(memo, EM_GETLINECOUNT, 0, 0);
    Expect(shown == lines + 1,
           "Memo1 shows " + std::to_string(shown) + " lines, expected " + std::to_string(lines + 1));
    Expect(SendMessageA(memo, EM_GETFIRSTVISIBLELINE, 0, 0) == 0, "Memo1 shows its first line at the top");
    RECT format{};
    SendMessageA(memo, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    auto topOfLine = [memo](int line) {
        const LRESULT start = SendMessageA(memo, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
        return static_cast<short>(HIWORD(SendMessageA(memo, EM_POSFROMCHAR, static_cast<WPARAM>(start), 0)));
    };
    const int lineHeight = topOfLine(1) - topOfLine(0), bottom = topOfLine(lines - 1) + lineHeight;
    Expect(lineHeight > 0 && bottom <= format.bottom,
           "Memo1's last line ends at " + std::to_string(bottom) + ", its text area at " +
               std::to_string(format.bottom));
}

void Layout(const remote::Program& program)
{
    HWND form = program.window;
    ExpectText(remote::TextOf(form), " cable impedance calculator", "caption");
    RECT client;
    GetClientRect(form, &client);
    Expect(client.right == 191 && client.bottom == 126,
           "client area " + std::to_string(client.right) + "x" + std::to_string(client.bottom) + ", expected 191x126");

    LONG style = GetWindowLongA(form, GWL_STYLE), exStyle = GetWindowLongA(form, GWL_EXSTYLE);
    Expect((style & WS_CAPTION) == WS_CAPTION && (style & WS_SYSMENU), "caption and close box");
    Expect(!(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)), "not resizable, no minimise or maximise box");
    Expect(exStyle & WS_EX_DLGMODALFRAME, "dialog frame");
    Expect(exStyle & WS_EX_APPWINDOW, "a taskbar button of its own");

    RECT frame, workArea;
    GetWindowRect(form, &frame);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0);
    Expect(std::abs((frame.left + frame.right) - (workArea.left + workArea.right)) <= 1 &&
               std::abs((frame.top + frame.bottom) - (workArea.top + workArea.bottom)) <= 1,
           "centred on the work area");

    Controls c = FindControls(form);
    struct Expected {
        const char* name;
        HWND window;
        RECT bounds;  // left, top, right, bottom in client pixels
        bool visible;
    } table[] = {
        // Label1 is as wide as its text, and at least as designed.
        {"Label1", c.label, {62, 102, 62 + std::max(54L, LabelTextWidth()), 115}, true},
        {"Memo1", c.memo, {2, 2, 187, 91}, true},
        {"Button1", c.button1, {2, 97, 59, 122}, true},
        {"Edit1", c.edit1, {123, 99, 154, 120}, true},
        {"Edit2", c.edit2, {156, 99, 187, 120}, true},
        {"Button2", c.button2, {123, 71, 198, 96}, false},
    };
    for (const Expected& e : table) {
        if (!e.window) {
            Expect(false, std::string(e.name) + " exists");
            continue;
        }
        RECT r = ClientRectOf(e.window, form);
        Expect(EqualRect(&r, &e.bounds),
               std::string(e.name) + " at " + std::to_string(r.left) + "," + std::to_string(r.top) + " size " +
                   std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top));
        Expect(!IsWindowVisible(e.window) == !e.visible, std::string(e.name) + (e.visible ? " visible" : " hidden"));
    }
    if (!c.memo || !c.button1 || !c.edit1 || !c.edit2 || !c.label || !c.button2)
        return;

    ExpectText(remote::TextOf(c.label), "L(nh)/C(pf)", "Label1");
    ExpectText(remote::TextOf(c.button1), "calculate", "Button1");
    ExpectText(remote::TextOf(c.edit1), "207", "Edit1");
    ExpectText(remote::TextOf(c.edit2), "68,1", "Edit2");
    ExpectText(remote::TextOf(c.button2), "Button2", "Button2");
    ExpectText(remote::TextOf(c.memo),
               "Calculation formula:\r\nZ = sqrt(1000 * L_nh / Cap_pf)\r\n\r\n"
               "Insert L-inductivity on nH\r\nInsert C-capacition on pF\r\nBy C.I., https://example.org/ci\r\n",
               "Memo1");
    ExpectWholeLinesShown(c.memo, 6);

    LONG memoStyle = GetWindowLongA(c.memo, GWL_STYLE);
    Expect((memoStyle & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN), "Memo1 multi-line");
    Expect(!(memoStyle & (ES_AUTOHSCROLL | WS_HSCROLL | WS_VSCROLL)), "Memo1 wraps, no scroll bars");
    for (HWND button : {c.button1, c.button2})
        Expect((GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK) == BS_PUSHBUTTON, "no default button");
    Expect(GetWindowLongA(c.label, GWL_STYLE) & SS_NOPREFIX, "Label1 shows '&' as it is");
}

// An edit shows its whole text: from its first character, at the left of
// its formatting rectangle, to its end, inside it.
void ExpectWholeTextShown(HWND edit, const std::string& what)
{
    RECT format{};
    SendMessageA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    const WPARAM length = static_cast<WPARAM>(GetWindowTextLengthA(edit));
    const LRESULT first = SendMessageA(edit, EM_POSFROMCHAR, 0, 0);
    const LRESULT end = SendMessageA(edit, EM_POSFROMCHAR, length, 0);
    const int firstX = static_cast<short>(LOWORD(first)), endX = static_cast<short>(LOWORD(end));
    Expect(first != -1 && end != -1 && firstX >= format.left && endX <= format.right,
           what + ": \"" + remote::TextOf(edit) + "\" from x " + std::to_string(firstX) + " to " +
               std::to_string(endX) + ", its text area from " + std::to_string(format.left) + " to " +
               std::to_string(format.right));
}

// Puts `text` on the clipboard as this process's ANSI text.
bool SetClipboardText(const std::string& text)
{
    if (!OpenClipboard(nullptr))
        return false;
    bool done = false;
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
        std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
        GlobalUnlock(memory);
        done = EmptyClipboard() && SetClipboardData(CF_TEXT, memory);
        if (!done)
            GlobalFree(memory);
    }
    CloseClipboard();
    return done;
}

// A single-line edit takes the first line of a paste, where the caret is.
void Paste(const remote::Program& program)
{
    Controls c = FindControls(program.window);
    struct Case {
        std::string before;
        int caret;
        std::string pasted, after;
    } cases[] = {
        {"", 0, "207\r\n68,1\r\nmore", "207"},
        {"ab", 1, "207\n68", "a207b"},
        {"5", 1, "\r\n68,1", "5"},
    };
    for (const Case& k : cases) {
        SetText(c.edit1, k.before);
        SendMessageA(c.edit1, EM_SETSEL, k.caret, k.caret);
        Expect(SetClipboardText(k.pasted), "the clipboard takes a text");
        Expect(remote::Send(c.edit1, WM_PASTE), "Edit1 handles a paste");
        ExpectText(remote::TextOf(c.edit1), k.after, "Edit1 after a paste into \"" + k.before + "\"");
    }
}

void Keyboard(const remote::Program& program)
{
    Controls c = FindControls(program.window);
    Expect(program.WaitUntil([&] { return FocusOf(program) == c.memo; }), "Memo1 focused at start");

    // Tab goes round Memo1, Button1, Edit1, Edit2 and never reaches Button2;
    // an edit shows its whole text while it has the focus and after.
    struct Step {
        const char* name;
        HWND window;
    } cycle[] = {{"Button1", c.button1}, {"Edit1", c.edit1}, {"Edit2", c.edit2}, {"Memo1", c.memo}};
    for (const Step& step : cycle) {
        PostKey(FocusOf(program), VK_TAB);
        Expect(program.WaitUntil([&] { return FocusOf(program) == step.window; }),
               std::string("Tab reaches ") + step.name);
        if (step.window == c.edit1 || step.window == c.edit2)
            ExpectWholeTextShown(step.window, std::string(step.name) + " with the focus");
        if (step.window == c.memo) {
            // Tab into the memo keeps its caret and selects nothing, so a
            // key typed next does not replace the instructions.
            const auto selection = static_cast<DWORD>(SendMessageA(c.memo, EM_GETSEL, 0, 0));
            const unsigned start = LOWORD(selection), end = HIWORD(selection);
            Expect(start == end,
                   "Tab into Memo1 selects nothing: selection from " + std::to_string(start) + " to " +
                       std::to_string(end));
        }
    }
    ExpectWholeTextShown(c.edit1, "Edit1 after the focus left");
    ExpectWholeTextShown(c.edit2, "Edit2 after the focus left");

    // In the memo Enter makes a new line; Escape closes nothing.
    SetText(c.memo, "ab");
    PostKey(c.memo, VK_RETURN);
    Expect(program.WaitUntil([&] { return remote::TextOf(c.memo).find("\r\n") != std::string::npos; }),
           "Enter in Memo1 makes a new line: \"" + remote::TextOf(c.memo) + "\"");
    PostKey(c.memo, VK_ESCAPE);
    Expect(DrainPostedMessages(c.edit1) && DrainPostedMessages(c.edit1) && IsWindow(program.window),
           "Escape leaves the window open");

    // Enter in an edit runs nothing, even with inputs that would compute.
    SetText(c.edit1, "207");
    SetText(c.edit2, "68" + Separator() + "1");
    SetText(c.memo, "unchanged");
    PostKey(c.memo, VK_TAB);
    PostKey(c.button1, VK_TAB);
    Expect(program.WaitUntil([&] { return FocusOf(program) == c.edit1; }), "Tab twice reaches Edit1");
    PostKey(c.edit1, VK_RETURN);
    Expect(DrainPostedMessages(c.edit2), "the program handles posted keys");
    ExpectText(remote::TextOf(c.memo), "unchanged", "Memo1 after Enter in Edit1");

    // Enter on the focused "calculate" presses it.
    SetText(c.edit1, "207");
    SetText(c.edit2, "68" + Separator() + "1");
    for (HWND from : {c.edit1, c.edit2, c.memo})
        PostKey(from, VK_TAB);
    Expect(program.WaitUntil([&] { return FocusOf(program) == c.button1; }), "Tab reaches Button1 again");
    PostKey(c.button1, VK_RETURN);
    Expect(program.WaitUntil([&] { return remote::TextOf(c.memo) != "unchanged"; }),
           "Enter on the focused Button1 calculates");
}

void Calculation(const remote::Program& program, const std::string& separator)
{
    ExpectText(Separator(), separator, "the decimal separator of Wine's locale");
    Controls c = FindControls(program.window);
    if (separator == ",")  // the stored texts "207" and "68,1" read as they are
        ExpectText(ClickAndReadMemo(c), "55,1329989851134\r\nRound - 55 Ohm\r\n", "the stored texts");
    struct Case {
        std::string inductance, capacitance, memo;
    } cases[] = {
        {"207", "68" + separator + "1", "55" + separator + "1329989851134\r\nRound - 55 Ohm\r\n"},
        {"100", "100", "31" + separator + "6227766016838\r\nRound - 32 Ohm\r\n"},
    };
    for (const Case& k : cases) {
        SetText(c.edit1, k.inductance);
        SetText(c.edit2, k.capacitance);
        ExpectText(ClickAndReadMemo(c), k.memo, k.inductance + " nH, " + k.capacitance + " pF");
    }
}

// UTF-16 text in UTF-8.
std::string Utf8(const std::wstring& text)
{
    std::string utf8(text.size() * 3, '\0');
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(),
                                           static_cast<int>(utf8.size()), nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(std::max(length, 0)));
    return utf8;
}

// What a screen reader says for `window`'s client area through Microsoft
// Active Accessibility: its name and role, and whether it is invisible.
struct Spoken {
    std::string name;
    long role = 0;
    bool invisible = false;
};

Spoken SpokenFor(HWND window)
{
    Spoken spoken;
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, OBJID_CLIENT, __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&accessible))) ||
        !accessible)
        return spoken;
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    if (accessible->get_accName(self, &name) == S_OK && name) {
        spoken.name = Utf8(name);
        SysFreeString(name);
    }
    VARIANT value{};
    if (accessible->get_accRole(self, &value) == S_OK && value.vt == VT_I4)
        spoken.role = value.lVal;
    VariantClear(&value);
    if (accessible->get_accState(self, &value) == S_OK && value.vt == VT_I4)
        spoken.invisible = (value.lVal & STATE_SYSTEM_INVISIBLE) != 0;
    VariantClear(&value);
    accessible->Release();
    return spoken;
}

// Each control a user reaches has a name a screen reader can say; the
// hidden Button2 is invisible to it.
void Accessibility(const remote::Program& program)
{
    Expect(SUCCEEDED(CoInitialize(nullptr)), "CoInitialize");
    Controls c = FindControls(program.window);
    ExpectText(SpokenFor(program.window).name, " cable impedance calculator", "the window's name");
    struct Expected {
        const char* control;
        HWND window;
        const char* name;
        long role;  // 0: not checked (Wine's proxies say "client" for buttons)
    } table[] = {
        {"Memo1", c.memo, "Results", ROLE_SYSTEM_TEXT},
        {"Button1", c.button1, "calculate", 0},
        {"Edit1", c.edit1, "Inductance L in nH", ROLE_SYSTEM_TEXT},
        {"Edit2", c.edit2, "Capacitance C in pF", ROLE_SYSTEM_TEXT},
    };
    for (const Expected& e : table) {
        const Spoken spoken = SpokenFor(e.window);
        ExpectText(spoken.name, e.name, std::string(e.control) + "'s name");
        Expect(e.role == 0 || spoken.role == e.role,
               std::string(e.control) + "'s role " + std::to_string(spoken.role) + ", expected " +
                   std::to_string(e.role));
        Expect(!spoken.invisible, std::string(e.control) + " visible to a screen reader");
    }
    Expect(SpokenFor(c.button2).invisible, "Button2 invisible to a screen reader");
    CoUninitialize();
}

// Writes `window`, frame included, as it is on the screen to a BMP file.
void SaveScreenshot(HWND window, const std::string& file)
{
    RECT r;
    GetWindowRect(window, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    Expect(BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY) != FALSE, "BitBlt");
    GdiFlush();
    const DWORD rowBytes = (width * 3 + 3) & ~3u, imageBytes = rowBytes * height;
    BITMAPFILEHEADER header{0x4D42, DWORD(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + imageBytes), 0, 0,
                            DWORD(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER))};
    FILE* out = std::fopen(file.c_str(), "wb");
    Expect(out != nullptr, "open " + file);
    if (out) {
        std::fwrite(&header, sizeof header, 1, out);
        std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out);
        std::fwrite(pixels, imageBytes, 1, out);
        std::fclose(out);
    }
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// The window with a calculation's result in the memo.
void Screenshot(const remote::Program& program, const std::string& file)
{
    Controls c = FindControls(program.window);
    SetText(c.edit2, "68" + Separator() + "1");
    ClickAndReadMemo(c);
    SaveScreenshot(program.window, file);
}

const std::string kEllipsis = "\xE2\x80\xA6";

// Clicks "calculate", expects an error box that fits the work area, checks
// it, presses its OK button and returns the text it showed. With `text`
// not empty, the box shows it, wrapped at spaces.
std::wstring ExpectErrorBox(const remote::Program& program, const Controls& c, const std::string& caption,
                            const std::string& text)
{
    PostMessageA(c.button1, BM_CLICK, 0, 0);
    HWND box = nullptr;
    Expect(program.WaitUntil(
               [&] { return (box = remote::FindWindowOf(program.process.dwProcessId, "#32770")) != nullptr; }),
           "an error box for \"" + text.substr(0, 80) + "\"");
    if (!box)
        return {};
    ExpectText(remote::TextOf(box), caption, "error box caption");
    Expect(GetWindow(box, GW_OWNER) == program.window, "the box is owned by the form");
    Expect(!IsWindowEnabled(program.window), "the box is modal");
    RECT frame{}, workArea{};
    GetWindowRect(box, &frame);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0);
    Expect(frame.left >= workArea.left && frame.top >= workArea.top && frame.right <= workArea.right &&
               frame.bottom <= workArea.bottom,
           "the box (" + std::to_string(frame.right - frame.left) + "x" + std::to_string(frame.bottom - frame.top) +
               " at " + std::to_string(frame.left) + "," + std::to_string(frame.top) + ") fits the work area (" +
               std::to_string(workArea.right - workArea.left) + "x" + std::to_string(workArea.bottom - workArea.top) +
               ")");
    HWND message = GetDlgItem(box, 0xFFFF);
    const std::wstring shown = message ? remote::WideTextOf(message) : L"";
    if (!text.empty()) {
        std::string unwrapped = Utf8(shown);
        std::replace(unwrapped.begin(), unwrapped.end(), '\n', ' ');
        ExpectText(unwrapped, text, "error box text");
    }
    HWND ok = nullptr;
    int buttons = 0, icons = 0;
    for (HWND child : ChildrenOf(box)) {
        LONG style = GetWindowLongA(child, GWL_STYLE);
        if (lstrcmpiA(ClassOf(child).c_str(), "Button") == 0 && (style & WS_VISIBLE)) {
            ++buttons;
            ok = child;
        }
        if (lstrcmpiA(ClassOf(child).c_str(), "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON)
            icons += SendMessageA(child, STM_GETICON, 0, 0) != 0;
    }
    Expect(buttons == 1 && ok && remote::TextOf(ok) == "OK", "a single OK button");
    // Which icon it is cannot be read from outside: icon handles are per process.
    Expect(icons == 1, "an icon");
    if (ok)
        PostMessageA(ok, BM_CLICK, 0, 0);
    Expect(program.WaitUntil([&] { return !IsWindow(box); }), "OK closes the box");
    Expect(program.WaitUntil([&] { return IsWindowEnabled(program.window) != FALSE; }), "the form usable again");
    // A click gives the button the focus; OK gives it back there.
    Expect(program.WaitUntil([&] { return FocusOf(program) == c.button1; }),
           "the focus back on \"calculate\" after OK, not on a " + ClassOf(FocusOf(program)));
    return shown;
}

// Spaces, line breaks and the ellipsis taken out.
std::string Bare(std::string text)
{
    for (std::size_t at = text.find(kEllipsis); at != std::string::npos; at = text.find(kEllipsis, at))
        text.erase(at, kEllipsis.size());
    std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
    return text;
}

void ErrorBoxes(const remote::Program& program, const std::string& caption)
{
    Controls c = FindControls(program.window);
    const std::string separator = Separator();
    SetText(c.edit1, "x");
    ExpectErrorBox(program, c, caption, "'x' is not a valid floating point value.");
    ExpectText(remote::TextOf(c.edit1), "x", "Edit1 keeps its text");

    // The first result line written before the failure stays.
    SetText(c.edit1, "1e30");
    SetText(c.edit2, "1e-20");
    ExpectErrorBox(program, c, caption, "Invalid floating point operation.");
    ExpectText(remote::TextOf(c.memo), "3" + separator + "16227766016838E26\r\n", "Memo1 after the failure");
    ExpectText(remote::TextOf(c.edit2), "1e-20", "Edit2 keeps its text");

    // Messages too long for the screen: the box shows how they start, in
    // lines, and cuts them with an ellipsis.
    std::string words;
    for (int word = 0; word < 10000; ++word)
        words += "12 ";
    for (const std::string& pasted : {std::string(30000, '7'), words}) {
        SetText(c.edit1, pasted);
        const std::string message = "'" + remote::TextOf(c.edit1) + "' is not a valid floating point value.";
        const std::string shown = Utf8(ExpectErrorBox(program, c, caption, ""));
        Expect(shown.ends_with(kEllipsis) && std::count(shown.begin(), shown.end(), '\n') >= 2 &&
                   Bare(message).starts_with(Bare(shown)),
               "a long message of " + std::to_string(message.size()) + " bytes shown in " +
                   std::to_string(std::count(shown.begin(), shown.end(), '\n') + 1) + " lines and cut: \"" +
                   shown.substr(0, 80) + "...\" ... \"" +
                   shown.substr(shown.size() - std::min<std::size_t>(shown.size(), 40)) + "\"");
    }

    SetText(c.edit1, "250");
    SetText(c.edit2, "100");
    ExpectText(ClickAndReadMemo(c), "50\r\nRound - 50 Ohm\r\n", "a calculation after the error boxes");
}

// The directory part of `path`, with its final separator.
std::string DirectoryOf(const std::string& path) { return path.substr(0, path.find_last_of("\\/") + 1); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::printf("usage: window_driver PROGRAM SCENARIO [ARGUMENTS]\n");
        return 2;
    }
    std::string path = argv[1];
    const std::string scenario = argv[2];
    if (scenario == "error-box" && argc == 5 && std::strcmp(argv[3], "-") != 0) {
        // A copy under another name: its title comes from that name.
        const std::string copy = DirectoryOf(path) + argv[3];
        Expect(CopyFileA(path.c_str(), copy.c_str(), FALSE) != FALSE, "copy to " + copy);
        path = copy;
    }

    remote::Program program(path);
    Expect(program.window != nullptr, "the window shows");
    if (program.window) {
        if (scenario == "layout")
            Layout(program);
        else if (scenario == "keyboard")
            Keyboard(program);
        else if (scenario == "calculation" && argc == 4)
            Calculation(program, argv[3]);
        else if (scenario == "error-box" && argc == 5)
            ErrorBoxes(program, argv[4]);
        else if (scenario == "paste")
            Paste(program);
        else if (scenario == "accessibility")
            Accessibility(program);
        else if (scenario == "screenshot" && argc == 4)
            Screenshot(program, argv[3]);
        else
            Expect(false, "known scenario " + scenario);
        long exitCode = program.CloseAndWait();
        Expect(exitCode == 0, "closing ends the program with exit code 0, not " + std::to_string(exitCode));
    }
    std::printf("%s: %s\n", scenario.c_str(), expect::failures ? "FAILED" : "passed");
    return expect::ExitCode();
}
