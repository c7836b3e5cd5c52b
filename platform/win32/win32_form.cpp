#include "win32_form.h"

#include <algorithm>
#include <cstring>

#include "core/exception.h"
#include "platform/forms.h"

namespace win32 {
namespace {

const char kWindowClass[] = "CableImpedanceForm";

// Child ids start above IDOK and IDCANCEL, which the dialog manager sends
// for Enter and Escape.
const int kFirstControlId = 100;

// The system's colour index of a form definition colour: clBtnFace gives
// COLOR_BTNFACE.
int SystemColorIndex(TColor color)
{
    switch (color) {
    case clBtnFace:
        return COLOR_BTNFACE;
    case clWindow:
        return COLOR_WINDOW;
    case clWindowText:
        return COLOR_WINDOWTEXT;
    }
    throw Exception("unknown system colour " + std::to_string(color));
}

}  // namespace

void Win32Form::RegisterWindowClass()
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, "MAINICON");
    Check(windowClass.hIcon != nullptr, "LoadIconA MAINICON");
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    Check(windowClass.hCursor != nullptr, "LoadCursorA");
    windowClass.lpszClassName = kWindowClass;
    Check(RegisterClassExA(&windowClass) != 0, "RegisterClassExA");
}

Win32Form::Win32Form(const FormDefinition& form, const FormLayout& layout, bool ownTaskbarButton,
                     std::function<void()> settingsChanged)
    : layout_(layout),
      colorIndex_(SystemColorIndex(form.color)),
      textColorIndex_(SystemColorIndex(form.font.color)),
      settingsChanged_(std::move(settingsChanged))
{
    DWORD style = WS_CLIPCHILDREN;
    DWORD exStyle = ownTaskbarButton ? WS_EX_APPWINDOW : 0;
    if (form.borderStyle == bsDialog) {
        style |= WS_CAPTION | WS_SYSMENU;
        exStyle |= WS_EX_DLGMODALFRAME;
    } else {
        style |= WS_OVERLAPPEDWINDOW;
    }
    RECT frame{0, 0, 0, 0};
    Check(AdjustWindowRectEx(&frame, style, FALSE, exStyle), "AdjustWindowRectEx");
    frame_ = {-frame.left, -frame.top, frame.right, frame.bottom};

    font_ = CreateFormFont(layout.font);
    // WM_NCCREATE stores `this` with the window and sets window_.
    HWND window = CreateWindowExA(exStyle, kWindowClass, form.caption.c_str(), style, layout.designedPosition.x,
                                  layout.designedPosition.y, frame_.left + layout.clientWidth + frame_.right,
                                  frame_.top + layout.clientHeight + frame_.bottom, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), this);
    if (window == nullptr) {
        DWORD error = GetLastError();
        DeleteObject(font_);
        SetLastError(error);
        Check(false, "CreateWindowExA");
    }
    SetPosition(form.position);
}

Win32Form::~Win32Form()
{
    // Cleanup cannot report failures; the process ends soon after anyway.
    if (window_)
        DestroyWindow(window_);
    DeleteObject(font_);
}

HWND Win32Form::CreateChildWindow(const ControlDefinition& control, const ControlLayout& place)
{
    const int id = kFirstControlId + static_cast<int>(children_.size());
    // Made first, so that it comes just before the control in z-order.
    nameLabels_.push_back(control.accessibleName.empty() ? nullptr : CreateNameLabel(window_, control.accessibleName));
    children_.push_back(CreateChild(window_, control, place, id, font_));
    return children_.back();
}

std::unique_ptr<backend::NativeControl>
Win32Form::CreateButton(const ControlDefinition& control, const ControlLayout& place, std::function<void()> clicked)
{
    HWND button = CreateChildWindow(control, place);
    buttons_.push_back({button, std::move(clicked)});
    return ButtonOrLabel(button);
}

std::unique_ptr<backend::NativeControl> Win32Form::CreateLabel(const ControlDefinition& control,
                                                               const ControlLayout& place)
{
    return ButtonOrLabel(CreateChildWindow(control, place));
}

std::unique_ptr<backend::NativeEdit> Win32Form::CreateEdit(const ControlDefinition& control, const ControlLayout& place)
{
    return Edit(CreateChildWindow(control, place), layout_.scale(1));
}

std::unique_ptr<backend::NativeMemo> Win32Form::CreateMemo(const ControlDefinition& control, const ControlLayout& place)
{
    return Memo(CreateChildWindow(control, place), control.lines);
}

// The dialog manager's Tab order is the z-order of the WS_TABSTOP children;
// a control's name label moves with it, just before it.
void Win32Form::SetTabOrder(const std::vector<std::size_t>& stops)
{
    HWND after = HWND_TOP;
    for (std::size_t stop : stops) {
        HWND control = children_.at(stop);
        if (HWND label = nameLabels_.at(stop)) {
            Check(SetWindowPos(label, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE), "SetWindowPos");
            after = label;
        }
        Check(SetWindowPos(control, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE), "SetWindowPos");
        tabStops_.push_back(control);
        after = control;
    }
}

void Win32Form::SetPosition(TPosition position)
{
    RECT workArea;
    Check(SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0), "SystemParametersInfoA");
    const Point corner =
        FramePosition(layout_, position, frame_,
                      {workArea.left, workArea.top, workArea.right - workArea.left, workArea.bottom - workArea.top});
    Check(SetWindowPos(window_, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE),
          "SetWindowPos");
}

LRESULT CALLBACK Win32Form::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* form = static_cast<Win32Form*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        form->window_ = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<Win32Form*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (form == nullptr)
        return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        form->window_ = nullptr;
        return DefWindowProcA(window, message, wParam, lParam);
    }
    // One capture keeps the callable small enough to need no allocation.
    struct Call {
        Win32Form* form;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT result;
    } call{form, message, wParam, lParam, 0};
    Application->Dispatch([&call] { call.result = call.form->Handle(call.message, call.wParam, call.lParam); });
    return call.result;
}

LRESULT Win32Form::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        OnCommand(HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_CTLCOLORSTATIC:
        return OnControlColorStatic(reinterpret_cast<HDC>(wParam));
    case WM_ERASEBKGND:
        OnEraseBackground(reinterpret_cast<HDC>(wParam));
        return 1;
    case WM_ACTIVATE:
        OnActivate(LOWORD(wParam));
        return 0;
    case WM_SETTINGCHANGE:
        OnSettingChange(reinterpret_cast<const char*>(lParam));
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    }
    return DefWindowProcA(window_, message, wParam, lParam);
}

// Only a button of this form runs its click: a click or Space sends its own
// id, and Enter on a focused button makes the dialog manager send IDOK
// naming it. IDOK for Enter in an edit and IDCANCEL for Escape name no
// button and do nothing.
void Win32Form::OnCommand(UINT notification, HWND control)
{
    if (notification != BN_CLICKED || control == nullptr)
        return;
    auto button =
        std::find_if(buttons_.begin(), buttons_.end(), [control](const Button& b) { return b.window == control; });
    if (button != buttons_.end())
        button->clicked();
}

// Labels are drawn on the form's colour.
LRESULT Win32Form::OnControlColorStatic(HDC dc)
{
    Check(SetTextColor(dc, GetSysColor(textColorIndex_)) != CLR_INVALID, "SetTextColor");
    Check(SetBkColor(dc, GetSysColor(colorIndex_)) != CLR_INVALID, "SetBkColor");
    return reinterpret_cast<LRESULT>(GetSysColorBrush(colorIndex_));
}

void Win32Form::OnEraseBackground(HDC dc)
{
    RECT client;
    Check(GetClientRect(window_, &client), "GetClientRect");
    Check(FillRect(dc, &client, GetSysColorBrush(colorIndex_)) != 0, "FillRect");
}

// The focus leaves with the form and comes back to the same control, or to
// the first in tab order the first time.
void Win32Form::OnActivate(UINT state)
{
    if (state == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(window_, focus))
            lastFocus_ = focus;
        return;
    }
    HWND target = lastFocus_;
    if (target == nullptr) {
        auto first = std::find_if(tabStops_.begin(), tabStops_.end(), [](HWND stop) { return IsWindowVisible(stop); });
        target = first == tabStops_.end() ? window_ : *first;
    }
    SetFocus(target);
}

void Win32Form::OnSettingChange(const char* area)
{
    if (area && std::strcmp(area, "intl") == 0)
        settingsChanged_();
}

void Win32Form::OnClose() { Check(DestroyWindow(window_), "DestroyWindow"); }

void Win32Form::OnDestroy()
{
    if (endLoopOnDestroy_)
        PostQuitMessage(0);
}

}  // namespace win32
