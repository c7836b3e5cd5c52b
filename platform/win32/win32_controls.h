#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "win32_api.h"

namespace win32 {

// The form's font, its height in pixels (negative: the character height).
// Throws Exception when the system refuses.
HFONT CreateFormFont(const FontDefinition& font);

// Makes the child window of `form` for `control` (an EDIT, BUTTON or STATIC
// control) at `place`, with the child id `id`, using `font`. Throws
// Exception for a failed call.
HWND CreateChild(HWND form, const ControlDefinition& control, const ControlLayout& place, int id, HFONT font);

// A hidden label with the text `name`, a child of `form` at the bottom of
// its z-order. Screen readers (through Microsoft Active Accessibility) name
// an edit by the label just before it in z-order. Throws Exception for a
// failed call.
HWND CreateNameLabel(HWND form, const std::string& name);

// The controls on child windows that CreateChild made. They do not destroy
// their windows: child windows go with their form's window.
std::unique_ptr<backend::NativeControl> ButtonOrLabel(HWND window);
// An edit's margins are `margin` pixels on either side: those the system
// takes from the font's average width leave a 31-pixel edit too little room
// for "68,1", which it then shows scrolled.
std::unique_ptr<backend::NativeEdit> Edit(HWND window, int margin);
// Also lets the memo hold as much text as the system allows, keeps Tab and
// Escape for the dialog manager, and adds `lines`.
std::unique_ptr<backend::NativeMemo> Memo(HWND window, const std::vector<std::string>& lines);

}  // namespace win32
