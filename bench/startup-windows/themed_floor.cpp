// The second floor of the start-up benchmark: a bare Win32 program that
// shows the calculator's window as the system draws it, written straight
// against the API: the same frame, the Tahoma font, the six controls with
// their texts and positions (the label widened to its text), themed by
// Common Controls 6 (its manifest asks for them), and the memo's text set
// at once. It reads no form definition and computes nothing; whatever the
// calculator costs beyond this is its own.
#define WIN32_LEAN_AND_MEAN
#undef UNICODE
#include <windows.h>

#include <commctrl.h>

namespace {

HWND memo = nullptr;

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            SetFocus(memo);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

struct Control {
    const char* windowClass;
    const char* text;
    DWORD style;
    DWORD exStyle;
    int left, top, width, height;
};

const Control kControls[] = {
    {"STATIC", "L(nh)/C(pf)", SS_LEFT | SS_NOPREFIX | WS_VISIBLE, 0, 62, 102, 54, 13},
    {"EDIT",
     "Calculation formula:\r\nZ = sqrt(1000 * L_nh / Cap_pf)\r\n\r\n"
     "Insert L-inductivity on nH\r\nInsert C-capacition on pF\r\n"
     "By C.I., https://example.org/ci",
     WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VISIBLE, WS_EX_CLIENTEDGE, 2, 2, 185, 89},
    {"BUTTON", "calculate", WS_TABSTOP | BS_PUSHBUTTON | WS_VISIBLE, 0, 2, 97, 57, 25},
    {"EDIT", "207", WS_TABSTOP | ES_AUTOHSCROLL | WS_VISIBLE, WS_EX_CLIENTEDGE, 123, 99, 31, 21},
    {"EDIT", "68,1", WS_TABSTOP | ES_AUTOHSCROLL | WS_VISIBLE, WS_EX_CLIENTEDGE, 156, 99, 31, 21},
    {"BUTTON", "Button2", WS_TABSTOP | BS_PUSHBUTTON, 0, 123, 71, 75, 25},
};

}  // namespace

int main()
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    if (!InitCommonControlsEx(&controls))
        return 1;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, "MAINICON");
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = "ThemedFloor";
    if (!RegisterClassA(&windowClass))
        return 1;

    const DWORD style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_APPWINDOW;
    RECT frame{0, 0, 191, 126};
    RECT workArea;
    if (!AdjustWindowRectEx(&frame, style, FALSE, exStyle) || !SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0))
        return 1;
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    HWND window = CreateWindowExA(
        exStyle, "ThemedFloor", " cable impedance calculator", style, (workArea.left + workArea.right - width) / 2,
        (workArea.top + workArea.bottom - height) / 2, width, height, nullptr, nullptr, instance, nullptr);
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Tahoma");
    if (!window || !font)
        return 1;
    int id = 100;
    for (const Control& control : kControls) {
        HWND child = CreateWindowExA(control.exStyle, control.windowClass, control.text, WS_CHILD | control.style,
                                     control.left, control.top, control.width, control.height, window,
                                     reinterpret_cast<HMENU>(INT_PTR{id++}), instance, nullptr);
        if (!child)
            return 1;
        SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // The label is as wide as its text in Tahoma, which is wider than
        // the width it was designed with.
        if (lstrcmpA(control.windowClass, "STATIC") == 0) {
            HDC dc = GetDC(child);
            HGDIOBJ previous = SelectObject(dc, font);
            SIZE extent{};
            GetTextExtentPoint32A(dc, control.text, lstrlenA(control.text), &extent);
            SelectObject(dc, previous);
            ReleaseDC(child, dc);
            if (extent.cx > control.width)
                SetWindowPos(child, nullptr, 0, 0, extent.cx, control.height,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (!memo && lstrcmpA(control.windowClass, "EDIT") == 0)
            memo = child;
    }

    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (IsDialogMessageA(window, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    DeleteObject(font);
    return 0;
}
