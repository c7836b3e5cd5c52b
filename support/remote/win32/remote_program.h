#pragma once

#include "platform/win32/win32_api.h"

#include <functional>
#include <string>

// Another process's windows, seen from outside the way a user's tools see
// them: started, found, read and closed through the Win32 API only. Nothing
// here sleeps for a fixed time to "let things settle", and no wait has a
// fixed length: each waits on the program's state, for as long as the
// program's thread keeps working (uses processor time), however slowly the
// machine runs it, and gives up once that thread has done nothing for
// `IdleLimitMs()`.
namespace remote {

// The whole number in the environment variable CABLE_TEST_TIMEOUT_SCALE
// (for a slow, emulated machine), 1 when it is not set or not above 1.
DWORD TimeoutScale();

// How long a wait lets the watched thread do nothing before it gives up:
// 10 s times `TimeoutScale()`.
DWORD IdleLimitMs();

// The thread that owns `window` (and handles its messages); 0 for none.
DWORD ThreadOf(HWND window);

// Polls `condition` every few milliseconds until it holds; returns false
// when it still does not once the thread `threadId` has used no processor
// time for `IdleLimitMs()`.
bool WaitUntil(const std::function<bool()>& condition, DWORD threadId);

// The first visible top-level window of `processId`, of `windowClass` when
// it is not null; null when there is none.
HWND FindWindowOf(DWORD processId, const char* windowClass = nullptr);

// Sends `message` (whose lParam carries no pointer) to `window` and waits
// for the reply while the window's thread works; returns whether it came.
bool Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// A window's text through WM_GETTEXT, which the system carries across
// processes. Empty when the window gives no answer (see `Send`).
std::string TextOf(HWND window);
// The same in UTF-16, as the window holds it.
std::wstring WideTextOf(HWND window);
// Replaces a window's text through WM_SETTEXT; returns whether the window
// took it (a program busy with a long text is waited for).
bool SetText(HWND window, const std::string& text);

// A started program and its first shown window.
struct Program {
    PROCESS_INFORMATION process{};
    HWND window = nullptr;

    // Starts `path` and waits for its first visible window, then for the
    // program to wait for input; `window` stays null when none shows.
    explicit Program(const std::string& path);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // `remote::WaitUntil` watching the program's main thread.
    bool WaitUntil(const std::function<bool()>& condition) const;

    // Sends WM_CLOSE to `window` and waits for the process to end; returns
    // its exit code, or -1 when it stops working without ending.
    long CloseAndWait();
};

}  // namespace remote
