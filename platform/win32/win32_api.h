#pragma once

// The Windows headers as this backend uses them: ANSI functions only (texts
// are 8-bit in the system's ANSI code page), no min/max macros.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#undef UNICODE
#undef _UNICODE
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <string_view>

namespace win32 {

// Throws Exception (core/exception.h) naming the failed call and the
// system's error code when `succeeded` is false; returns otherwise.
void Check(bool succeeded, const char* call);

// Reads and replaces a window's text (an edit's contents, a caption);
// both throw Exception when the system refuses.
std::string ReadText(HWND window);
void WriteText(HWND window, std::string_view text);

}  // namespace win32
