#pragma once

#include <memory>

#include "platform/backend.h"
#include "win32_api.h"

namespace win32 {

// The form's font, its height in pixels (negative: the character height).
// Throws Exception when the system refuses.
HFONT CreateFormFont(const FontDefinition& font);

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

// Makes the control that `control` describes as a child of `form` at
// `place`, with the child id `id`, using `font`. Throws Exception for a
// failed call.
std::unique_ptr<Win32Control> CreateControl(HWND form, const ControlDefinition& control, const ControlLayout& place,
                                            int id, HFONT font);

}  // namespace win32
