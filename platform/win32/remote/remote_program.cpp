/*
 * Starts another program, finds its window by process id, reads window texts across the process
 * boundary and ends the program. The constructor polls for a visible window, CloseAndWait asks
 * that window to close and gives the exit code, and the destructor ends a process that still runs.
 * The waits have time limits, so a stuck program leads to a failure value, not a hang.
 */
#include "remote_program.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace remote {

// An unset, overlong or non-numeric variable gives 1, as does a number below 2, so the scale can
// lengthen a wait but never shorten it.
DWORD TimeoutScale()
{
    char text[16] = "";
    const DWORD length = GetEnvironmentVariableA("CABLE_TEST_TIMEOUT_SCALE", text, sizeof text);
    const long scale = length > 0 && length < sizeof text ? std::strtol(text, nullptr, 10) : 1;
    return scale > 1 ? static_cast<DWORD>(scale) : 1;
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    // The product is taken in 64 bits, so that a large scale does not wrap it.
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs) * TimeoutScale();
    for (;;) {
        // Tested before the deadline, the condition runs at least once, even with a timeout of 0.
        if (condition())
            return true;
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(2);
    }
}

namespace {

struct Search {
    DWORD processId;
    const char* windowClass;
    HWND found;
};

// EnumWindows' callback: stops at the first window that `Search` asks for.
// A named CALLBACK function, since a lambda does not convert to the stdcall
// callback of 32-bit Windows.
BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter)
{
    auto& s = *reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != s.processId || !IsWindowVisible(window))
        return TRUE;
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    if (s.windowClass && lstrcmpiA(name, s.windowClass) != 0)
        return TRUE;
    s.found = window;
    return FALSE;
}

}  // namespace

HWND FindWindowOf(DWORD processId, const char* windowClass)
{
    Search search{processId, windowClass, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    // EnumWindows returns FALSE also when the callback stops it, so `found` alone tells the
    // outcome: null when no window matched.
    return search.found;
}

// Sends the messages itself because GetWindowText does not fetch a control's text from another
// process. An empty result means an empty text, a failure or a timeout.
std::string TextOf(HWND window)
{
    const UINT timeoutMs = 5000 * TimeoutScale();
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &length))
        return {};
    // WM_GETTEXT counts the closing NUL in the size it is given but not in its result: "abc" needs
    // 4 and returns 3.
    std::vector<char> text(length + 1, '\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                             timeoutMs, &copied))
        return {};
    return std::string(text.data(), copied);
}

std::wstring WideTextOf(HWND window)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
        return {};
    std::vector<wchar_t> text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                             5000, &copied))
        return {};
    return std::wstring(text.data(), copied);
}

Program::Program(const std::string& path)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::string commandLine = "\"" + path + "\"";
    if (!CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::printf("cannot start %s (system error %lu)\n", path.c_str(), GetLastError());
        return;
    }
    WaitUntil([this] { return (window = FindWindowOf(process.dwProcessId)) != nullptr; });
    // A window may show before its program reads messages: until then it
    // counts as hung, and SendMessageTimeout with SMTO_ABORTIFHUNG gives up
    // at once (seen on a slow, emulated machine).
    if (window && WaitForInputIdle(process.hProcess, 10000 * TimeoutScale()) != 0)
        std::printf("%s shows a window but does not wait for input\n", path.c_str());
}

Program::~Program()
{
    if (process.hProcess) {
        // A wait of 0 only asks whether the process still runs.
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process.hProcess, 99);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

// Gives -1 when there is no process, it outlasts the wait or its code cannot be read. The close
// message is posted, so this call does not block while the program handles it.
long Program::CloseAndWait()
{
    if (!process.hProcess)
        return -1;
    if (window)
        PostMessageA(window, WM_CLOSE, 0, 0);
    DWORD exitCode = 0;
    if (WaitForSingleObject(process.hProcess, 10000 * TimeoutScale()) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process.hProcess, &exitCode))
        return -1;
    return static_cast<long>(exitCode);
}

}  // namespace remote
