// Start-up time of a windowed program against a floor, measured in one run:
//   startup_timer ROUNDS PROGRAM FLOOR-PROGRAM
// Each round starts both (in turn), takes the time from CreateProcess to the
// first visible window, and closes them again. Prints the median of each
// and their ratio.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/remote_program.h"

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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || std::atoi(argv[1]) < 1) {
        std::printf("usage: startup_timer ROUNDS PROGRAM FLOOR-PROGRAM\n");
        return 2;
    }
    std::vector<double> program, floor;
    for (int round = 0; round < std::atoi(argv[1]); ++round) {
        program.push_back(TimeToWindow(argv[2]));
        floor.push_back(TimeToWindow(argv[3]));
        if (program.back() < 0 || floor.back() < 0) {
            std::printf("a program did not show its window or did not end with exit code 0\n");
            return 1;
        }
    }
    const double p = Median(program), f = Median(floor);
    std::printf("start-up to the first window, median of %zu rounds:\n", program.size());
    std::printf("  Project1      %8.1f ms\n  bare window   %8.1f ms\n  ratio         %8.2f\n", p, f, p / f);
    return 0;
}
