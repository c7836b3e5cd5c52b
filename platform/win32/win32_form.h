#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "win32_controls.h"

namespace win32 {

// The top-level window of one form: its frame from the border style, its
// client area and font scaled to the screen's DPI, its background colour,
// and the controls made on it in tab order. Its window procedure turns
// button clicks, locale changes and closing into the form's events; every
// message is handled inside TApplication::Dispatch, so no exception unwinds
// through the system's frames. It runs no message loop of its own.
class Win32Form final : public backend::NativeForm {
public:
    // Registers the window class of every form; call once before the first
    // form is made. Throws Exception when the system refuses.
    static void RegisterWindowClass();

    // Makes the hidden window of `form`; `settingsChanged` is called when
    // the system announces a change of the regional settings. Throws
    // Exception on failure.
    Win32Form(const FormDefinition& form, bool ownTaskbarButton, std::function<void()> settingsChanged);
    ~Win32Form() override;
    Win32Form(const Win32Form&) = delete;
    Win32Form& operator=(const Win32Form&) = delete;

    std::unique_ptr<backend::NativeControl> CreateControl(const ControlDefinition& control,
                                                          std::function<void()> clicked) override;
    void SetPosition(TPosition position) override;
    std::string Caption() const override;
    void Close() override;

    // Null once the window is destroyed.
    HWND Window() const { return window_; }

    // Makes the destruction of this form's window end the message loop.
    void EndLoopOnDestroy() { endLoopOnDestroy_ = true; }

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    void OnCommand(UINT notification, HWND control);
    LRESULT OnControlColorStatic(HDC dc);
    void OnEraseBackground(HDC dc);
    void OnActivate(UINT state);
    void OnSettingChange(const char* area);
    void OnClose();
    void OnDestroy();

    void PlaceInTabOrder(HWND control, int tabOrder);

    struct Button {
        HWND window;
        std::function<void()> clicked;
    };
    struct TabStop {
        int order;
        HWND window;
    };

    HWND window_ = nullptr;
    HFONT font_ = nullptr;
    Scale scale_;
    int left_, top_;
    int colorIndex_;
    int textColorIndex_;
    std::function<void()> settingsChanged_;
    bool endLoopOnDestroy_ = false;
    int controlCount_ = 0;
    std::vector<Button> buttons_;
    std::vector<TabStop> tabStops_;  // sorted by order, as the z-order has them
    HWND lastFocus_ = nullptr;  // the control to focus when the form is activated again
};

}  // namespace win32
