#pragma once

#include "platform/win32/win32_api.h"

#include <functional>
#include <string>

// Another process's windows, seen from outside the way a user's tools see
// them: started, found, read and closed through the Win32 API only. Every
// wait is bounded; nothing here sleeps for a fixed time to "let things
// settle".
namespace remote {

// Polls `condition` every few milliseconds until it holds or `timeoutMs`
// passes (times `TimeoutScale()`); returns whether it held.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 10000);

// The whole number in the environment variable CABLE_TEST_TIMEOUT_SCALE
// (for a slow, emulated machine), 1 when it is not set or not above 1.
DWORD TimeoutScale();

// The first visible top-level window of `processId`, of `windowClass` when
// it is not null; null when there is none.
HWND FindWindowOf(DWORD processId, const char* windowClass = nullptr);

// A window's text through WM_GETTEXT, which the system carries across
// processes. Empty when the window does not answer within a few seconds.
std::string TextOf(HWND window);
// The same in UTF-16, as the window holds it.
std::wstring WideTextOf(HWND window);

// A started program and its first shown window.
struct Program {
    PROCESS_INFORMATION process{};
    HWND window = nullptr;

    // Starts `path` and waits for its first visible window, then for the
    // program to wait for input; `window` stays null when none shows in
    // time.
    explicit Program(const std::string& path);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Sends WM_CLOSE to `window` and waits for the process to end; returns
    // its exit code, or -1 when it does not end in time.
    long CloseAndWait();
};

}  // namespace remote
