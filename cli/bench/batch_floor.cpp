// The floor for the batch benchmark: the least a program must do for the
// same job, with the C library's own number reading and writing. It reads
// "L<TAB>C" lines, computes sqrt((L * 1E-9) / (C * 1E-12)) in double and
// writes the root and its rounding with "%.15g". It checks nothing that the
// tool checks (syntax, faults), so the tool should not beat it by much.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main()
{
    static char line[1 << 16];
    static char out[1 << 16];
    std::size_t used = 0;
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        char* tab = std::strchr(line, '\t');
        if (tab == nullptr)
            continue;
        const double inductance = std::strtod(line, nullptr);
        const double capacitance = std::strtod(tab + 1, nullptr);
        const double root = std::sqrt((inductance * 1e-9) / (capacitance * 1e-12));
        used += static_cast<std::size_t>(
            std::snprintf(out + used, sizeof out - used, "%.15g\tRound - %.15g Ohm\n", root, std::nearbyint(root)));
        if (used > sizeof out - 128) {
            std::fwrite(out, 1, used, stdout);
            used = 0;
        }
    }
    std::fwrite(out, 1, used, stdout);
    return 0;
}
