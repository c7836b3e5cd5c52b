#pragma once

// The checks of a test program that reports by its exit code (the window
// driver, the executables' file checks, the memo's line list under Wine):
// each check that does not hold is printed and counted, and the run goes on
// to the next one. It neither stops the program nor catches anything.

#include <cstdio>
#include <string>

namespace expect {

inline int failures = 0;

// Prints "FAILED: what" on standard output and counts it when `condition`
// does not hold; does nothing otherwise.
inline void Expect(bool condition, const std::string& what)
{
    if (!condition) {
        ++failures;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

// The program's exit code: 0 when every check held, 1 when one did not.
inline int ExitCode() { return failures ? 1 : 0; }

}  // namespace expect
