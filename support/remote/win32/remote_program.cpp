#include "remote_program.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace remote {

DWORD TimeoutScale()
{
    char text[16] = "";
    const DWORD length = GetEnvironmentVariableA("CABLE_TEST_TIMEOUT_SCALE", text, sizeof text);
    const long scale = length > 0 && length < sizeof text ? std::strtol(text, nullptr, 10) : 1;
    return scale > 1 ? static_cast<DWORD>(scale) : 1;
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs) * TimeoutScale();
    for (;;) {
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
    return search.found;
}

namespace {

// The text of `window` through WM_GETTEXT sent with `send` (the ANSI or the
// wide SendMessageTimeout). It waits the whole timeout for a busy program:
// a program that takes seconds over a long text (on an emulated machine)
// would count as hung, and SMTO_ABORTIFHUNG would give up with no text.
template <typename Char, typename Send>
std::basic_string<Char> TextThrough(HWND window, Send send)
{
    const UINT timeoutMs = 5000 * TimeoutScale();
    DWORD_PTR length = 0;
    if (!send(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, timeoutMs, &length))
        return {};
    std::vector<Char> text(length + 1, Char{});
    DWORD_PTR copied = 0;
    if (!send(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL, timeoutMs, &copied))
        return {};
    return std::basic_string<Char>(text.data(), copied);
}

}  // namespace

std::string TextOf(HWND window) { return TextThrough<char>(window, SendMessageTimeoutA); }

std::wstring WideTextOf(HWND window) { return TextThrough<wchar_t>(window, SendMessageTimeoutW); }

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
    // A window may show before its program reads messages (seen on a slow,
    // emulated machine): the checks start when it waits for input.
    if (window && WaitForInputIdle(process.hProcess, 10000 * TimeoutScale()) != 0)
        std::printf("%s shows a window but does not wait for input\n", path.c_str());
}

Program::~Program()
{
    if (process.hProcess) {
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process.hProcess, 99);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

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
