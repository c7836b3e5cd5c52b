#include "remote_program.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace remote {

DWORD TimeoutScale()
{
    char text[16] = "";
    const DWORD length = GetEnvironmentVariableA("CABLE_TEST_TIMEOUT_SCALE", text, sizeof text);
    const long scale = length > 0 && length < sizeof text ? std::strtol(text, nullptr, 10) : 1;
    return scale > 1 ? static_cast<DWORD>(scale) : 1;
}

DWORD IdleLimitMs() { return 10000 * TimeoutScale(); }

DWORD ThreadOf(HWND window) { return GetWindowThreadProcessId(window, nullptr); }

namespace {

// The processor time `thread` has used, kernel and user, in 100 ns units;
// 0 when it cannot be read (then a wait lasts `IdleLimitMs()` at most).
ULONGLONG ProcessorTimeOf(HANDLE thread)
{
    FILETIME created, ended, kernel, user;
    if (!thread || !GetThreadTimes(thread, &created, &ended, &kernel, &user))
        return 0;
    auto ticks = [](const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return ticks(kernel) + ticks(user);
}

// Calls `arrived(pauseMs)` until it returns true; it checks for what the
// caller waits on and may block for up to pauseMs (1 ms at first, then
// longer, up to `longestPauseMs`, so that a long wait costs the busy
// program little). Returns false once the thread `threadId` has used no
// processor time for `IdleLimitMs()` without `arrived` holding.
bool WaitWhileWorking(const std::function<bool(DWORD)>& arrived, DWORD threadId, DWORD longestPauseMs = 20)
{
    HANDLE thread = threadId ? OpenThread(THREAD_QUERY_INFORMATION, FALSE, threadId) : nullptr;
    ULONGLONG used = ProcessorTimeOf(thread), lastWork = GetTickCount64();
    DWORD pauseMs = 1;
    bool held = false;
    while (!(held = arrived(pauseMs))) {
        const ULONGLONG now = GetTickCount64(), nowUsed = ProcessorTimeOf(thread);
        if (nowUsed != used) {
            used = nowUsed;
            lastWork = now;
        } else if (now - lastWork >= IdleLimitMs()) {
            break;
        }
        pauseMs = std::min<DWORD>(pauseMs * 2, longestPauseMs);
    }
    if (thread)
        CloseHandle(thread);
    return held;
}

// A message on its way from a thread of its own, so that the caller can
// watch the receiver while it works. The caller and that thread each hold
// it, and whichever lets go last frees it: a caller that gives up leaves
// the thread waiting for the reply, with the data lParam points to.
struct Delivery {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;  // used when `data` is empty
    std::vector<char> data;  // what lParam points to, when not empty
    bool wide;  // sent with SendMessageTimeoutW
    DWORD_PTR result = 0;
    bool replied = false;
    LONG holders = 2;
};

void LetGo(Delivery* delivery)
{
    if (InterlockedDecrement(&delivery->holders) == 0)
        delete delivery;
}

DWORD WINAPI DeliverOnThread(void* parameter)
{
    auto* d = static_cast<Delivery*>(parameter);
    const LPARAM lParam = d->data.empty() ? d->lParam : reinterpret_cast<LPARAM>(d->data.data());
    // No SMTO_ABORTIFHUNG: a program busy for seconds over a long text (on
    // an emulated machine) would count as hung. The caller's wait decides.
    d->replied = (d->wide ? SendMessageTimeoutW : SendMessageTimeoutA)(d->window, d->message, d->wParam, lParam,
                                                                       SMTO_NORMAL, INFINITE, &d->result) != 0;
    LetGo(d);
    return 0;
}

// Sends `d` (taken over) and waits for the reply while the window's thread
// works; returns whether it came, with the result in `result` and, when
// `data` is not null, the data as the receiver left it in `*data`.
bool SendAndWait(Delivery* d, DWORD_PTR& result, std::vector<char>* data)
{
    const DWORD receiver = ThreadOf(d->window);
    HANDLE sender = receiver ? CreateThread(nullptr, 0, DeliverOnThread, d, 0, nullptr) : nullptr;
    if (!sender) {
        delete d;
        return false;
    }
    const bool ended = WaitWhileWorking(
        [sender](DWORD pauseMs) { return WaitForSingleObject(sender, pauseMs) == WAIT_OBJECT_0; }, receiver);
    CloseHandle(sender);
    const bool replied = ended && d->replied;
    if (replied) {
        result = d->result;
        if (data)
            *data = std::move(d->data);
    }
    LetGo(d);
    return replied;
}

// The text of `window` through WM_GETTEXT, in `Char`s (char: ANSI).
template <typename Char>
std::basic_string<Char> TextThrough(HWND window)
{
    constexpr bool wide = sizeof(Char) > 1;
    DWORD_PTR length = 0;
    if (!SendAndWait(new Delivery{window, WM_GETTEXTLENGTH, 0, 0, {}, wide}, length, nullptr))
        return {};
    std::vector<char> text((length + 1) * sizeof(Char), '\0');
    DWORD_PTR copied = 0;
    if (!SendAndWait(new Delivery{window, WM_GETTEXT, length + 1, 0, std::move(text), wide}, copied, &text))
        return {};
    return std::basic_string<Char>(reinterpret_cast<const Char*>(text.data()), std::min<DWORD_PTR>(copied, length));
}

// `remote::WaitUntil` with pauses of up to `longestPauseMs`.
bool PollUntil(const std::function<bool()>& condition, DWORD threadId, DWORD longestPauseMs)
{
    return WaitWhileWorking(
        [&condition](DWORD pauseMs) {
            if (condition())
                return true;
            Sleep(pauseMs);
            return false;
        },
        threadId, longestPauseMs);
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, DWORD threadId) { return PollUntil(condition, threadId, 20); }

bool Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    return SendAndWait(new Delivery{window, message, wParam, lParam, {}, false}, result, nullptr);
}

std::string TextOf(HWND window) { return TextThrough<char>(window); }

std::wstring WideTextOf(HWND window) { return TextThrough<wchar_t>(window); }

bool SetText(HWND window, const std::string& text)
{
    DWORD_PTR taken = 0;
    std::vector<char> data(text.c_str(), text.c_str() + text.size() + 1);
    return SendAndWait(new Delivery{window, WM_SETTEXT, 0, 0, std::move(data), false}, taken, nullptr) && taken;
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
    // Looked for every millisecond: the start-up benchmark times this wait,
    // and looking asks nothing of the program.
    PollUntil([this] { return (window = FindWindowOf(process.dwProcessId)) != nullptr; }, process.dwThreadId, 1);
    // A window may show before its program reads messages (seen on a slow,
    // emulated machine): the checks start when it waits for input.
    DWORD idle = WAIT_TIMEOUT;
    if (window) {
        WaitWhileWorking(
            [&](DWORD pauseMs) { return (idle = WaitForInputIdle(process.hProcess, pauseMs)) != WAIT_TIMEOUT; },
            process.dwThreadId);
    }
    if (window && idle != 0)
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

bool Program::WaitUntil(const std::function<bool()>& condition) const
{
    return remote::WaitUntil(condition, process.dwThreadId);
}

long Program::CloseAndWait()
{
    if (!process.hProcess)
        return -1;
    if (window)
        PostMessageA(window, WM_CLOSE, 0, 0);
    DWORD exitCode = 0;
    const bool ended = WaitWhileWorking(
        [this](DWORD pauseMs) { return WaitForSingleObject(process.hProcess, pauseMs) == WAIT_OBJECT_0; },
        process.dwThreadId);
    if (!ended || !GetExitCodeProcess(process.hProcess, &exitCode))
        return -1;
    return static_cast<long>(exitCode);
}

}  // namespace remote
