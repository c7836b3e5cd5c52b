#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "win32_controls.h"

namespace win32 {

// The top-level window of one form: its frame from the border style, its
// client area, font and controls where the layout puts them, its background
// colour, and the tab order it is given. Its window procedure turns
// button clicks, locale changes and closing into the form's events; every
// message is handled inside TApplication::Dispatch, so no exception unwinds
// through the system's frames. It runs no message loop of its own.
class Win32Form final : public backend::NativeForm {
public:
    // Registers the window class of every form; call once before the first
    // form is made. Throws Exception when the system refuses.
    static void RegisterWindowClass();

    // Makes the hidden window of `form` as `layout` has it;
    // `settingsChanged` is called when the system announces a change of the
    // regional settings. Throws Exception on failure.
    Win32Form(const FormDefinition& form, const FormLayout& layout, bool ownTaskbarButton,
              std::function<void()> settingsChanged);
    ~Win32Form() override;
    Win32Form(const Win32Form&) = delete;
    Win32Form& operator=(const Win32Form&) = delete;

    std::unique_ptr<backend::NativeControl> CreateButton(const ControlDefinition& control, const ControlLayout& place,
                                                         std::function<void()> clicked) override;
    std::unique_ptr<backend::NativeControl> CreateLabel(const ControlDefinition& control,
                                                        const ControlLayout& place) override;
    std::unique_ptr<backend::NativeEdit> CreateEdit(const ControlDefinition& control,
                                                    const ControlLayout& place) override;
    std::unique_ptr<backend::NativeMemo> CreateMemo(const ControlDefinition& control,
                                                    const ControlLayout& place) override;
    void SetTabOrder(const std::vector<std::size_t>& stops) override;
    void SetPosition(TPosition position) override;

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

    // The child window of the next control, in creation order.
    HWND CreateChildWindow(const ControlDefinition& control, const ControlLayout& place);

    struct Button {
        HWND window;
        std::function<void()> clicked;
    };

    HWND window_ = nullptr;
    HFONT font_ = nullptr;
    FormLayout layout_;
    FrameExtents frame_;
    int colorIndex_;
    int textColorIndex_;
    std::function<void()> settingsChanged_;
    bool endLoopOnDestroy_ = false;
    std::vector<HWND> children_;  // in creation order
    std::vector<HWND> nameLabels_;  // of each child: the hidden label that names it, or null
    std::vector<Button> buttons_;
    std::vector<HWND> tabStops_;  // in tab order, as the z-order has them
    HWND lastFocus_ = nullptr;  // the control to focus when the form is activated again
};

}  // namespace win32
