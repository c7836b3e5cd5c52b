// Start-up time of a windowed program against floors, measured in one run:
//   startup_timer ROUNDS PROGRAM FLOOR-PROGRAM [FLOOR-PROGRAM...]
// Each round starts every program once, takes the time from CreateProcess
// to its first visible window, and closes it again. The order turns by one
// program each round, so drift on a shared machine and whatever one
// program's exit leaves to the next hit all alike; a first, uncounted round
// warms the caches. Prints the median of each and the program's ratio to
// each floor.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/remote/win32/remote_program.h"

namespace {

// Milliseconds from start to the first visible window; negative on failure.
double TimeToWindow(const std::string& path)
{
    LARGE_INTEGER frequency, start, shown;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    remote::Program program(path);
    QueryPerformanceCounter(&shown);
    if (!program.window || program.CloseAndWait() != 0)
        return -1;
    return 1000.0 * static_cast<double>(shown.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc >= 4 ? std::atoi(argv[1]) : 0;
    if (rounds < 1) {
        std::printf("usage: startup_timer ROUNDS PROGRAM FLOOR-PROGRAM [FLOOR-PROGRAM...]\n");
        return 2;
    }
    const std::vector<std::string> paths(argv + 2, argv + argc);
    std::vector<std::vector<double>> times(paths.size());
    for (int round = -1; round < rounds; ++round) {
        for (std::size_t turn = 0; turn < paths.size(); ++turn) {
            const std::size_t which = (turn + static_cast<std::size_t>(round + 1)) % paths.size();
            const double time = TimeToWindow(paths[which]);
            if (time < 0) {
                std::printf("%s did not show its window or did not end with exit code 0\n", paths[which].c_str());
                return 1;
            }
            if (round >= 0)
                times[which].push_back(time);
        }
    }
    std::vector<double> medians;
    for (const std::vector<double>& program : times)
        medians.push_back(Median(program));
    std::printf("start-up to the first window, median of %d rounds:\n", rounds);
    for (std::size_t which = 0; which < paths.size(); ++which) {
        const std::size_t slash = paths[which].find_last_of("\\/");
        std::string name = paths[which].substr(slash == std::string::npos ? 0 : slash + 1);
        std::printf("  %-20s %8.1f ms", name.c_str(), medians[which]);
        if (which > 0)
            std::printf("   ratio %5.2f", medians[0] / medians[which]);
        std::printf("\n");
    }
    return 0;
}
