/*
 * Turns failed Win32 calls into exceptions and copies whole window texts to and from std::string.
 */
#include "win32_api.h"

#include "core/exception.h"

namespace win32 {

void Check(bool succeeded, const char* call)
{
    if (!succeeded)
        throw Exception(std::string(call) + " failed (system error " + std::to_string(GetLastError()) + ")");
}

std::string ReadText(HWND window)
{
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)), '\0');
    if (text.empty())
        return text;
    // A result of 0 means an empty text or a failure; only an error code cleared beforehand tells
    // them apart.
    SetLastError(0);
    int copied = GetWindowTextA(window, text.data(), static_cast<int>(text.size()) + 1);
    Check(copied > 0 || GetLastError() == 0, "GetWindowTextA");
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

void WriteText(HWND window, std::string_view text)
{
    Check(SetWindowTextA(window, std::string(text).c_str()), "SetWindowTextA");
}

}  // namespace win32
