#pragma once

#include <memory>

#include "platform/backend.h"
#include "win32_api.h"

namespace win32 {

// Design pixels (at the form definition's PixelsPerInch) to device pixels
// at the screen's DPI: 191 at 96 dpi is 191 at 96 dpi and 382 at 192 dpi.
struct Scale {
    int screenDpi = 96;
    int designDpi = 96;
    int operator()(int designPixels) const { return MulDiv(designPixels, screenDpi, designDpi); }
};

// One child window of a form: an EDIT, BUTTON or STATIC control. It does
// not destroy its window: child windows go with their form's window.
class Win32Control : public backend::NativeControl {
public:
    explicit Win32Control(HWND window) : window_(window) {}

    std::string Text() const override { return ReadText(window_); }
    void SetText(std::string_view text) override { WriteText(window_, text); }
    TStrings* Lines() override { return nullptr; }
    void SetFocus() override;
    bool Focused() const override { return GetFocus() == window_; }

    HWND Window() const { return window_; }

private:
    HWND window_;
};

// Makes the control that `control` describes as a child of `form`, with
// the child id `id`, its position and size scaled by `scale`, using `font`.
// Throws Exception for an unknown control class or a failed call.
std::unique_ptr<Win32Control> CreateControl(HWND form, const ControlDefinition& control, int id, const Scale& scale,
                                            HFONT font);

}  // namespace win32
