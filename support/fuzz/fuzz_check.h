#pragma once

// What the libFuzzer targets share: a check that ends the run as a found
// fault, saying which property failed, so that libFuzzer keeps the input.

#include <cstdio>
#include <cstdlib>

inline void Check(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
}
