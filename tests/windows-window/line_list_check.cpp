// Runs the line list's contract (platform/tests/line_list_contract.h) on the
// lines of a memo of the Windows backend: a multi-line EDIT made here, on a
// hidden window of its own. Prints every case that fails; exits 1 when one
// does.
#include <cstdio>

#include "platform/tests/line_list_contract.h"
#include "platform/win32/memo_lines.h"
#include "tests/windows-window/expect.h"

int main()
{
    HWND memo = CreateWindowExA(0, "EDIT", "", WS_POPUP | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, 0, 0, 200, 100,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (memo == nullptr) {
        std::printf("FAILED: CreateWindowExA EDIT (system error %lu)\n", GetLastError());
        return 1;
    }
    win32::MemoLines lines(memo);
    for (const line_list_contract::Case& c : line_list_contract::Cases()) {
        const std::string failure = line_list_contract::Check(lines, c);
        expect::Expect(failure.empty(), failure);
    }
    DestroyWindow(memo);
    std::printf("line list contract: %s\n", expect::failures ? "FAILED" : "passed");
    return expect::ExitCode();
}
