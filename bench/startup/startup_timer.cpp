// startup-timer ROUNDS PROGRAM FLOOR
// Measures, for two window programs in the same run, the time from process
// start to the program's first top-level window being mapped, the processor
// time of the whole run (a busy machine stretches it less than the wall
// clock) and the process's peak resident memory (ru_maxrss). Each round
// starts each program once (the order alternates between rounds, so drift
// on a shared machine hits both alike), waits for its window, closes it by
// WM_DELETE_WINDOW and reaps the process. A first, uncounted round warms
// the caches. Prints the medians and PROGRAM's ratios to FLOOR.
// Runs on the X display in DISPLAY, which must have no window manager.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/remote/x11/x11_client.h"

extern char** environ;

namespace {

struct Sample {
    double milliseconds;
    double cpuMilliseconds;  // user and system, the whole run, closing included
    long peakKilobytes;
};

// Reaps `pid` within `timeout`, killing it when it is still running then.
// Returns its resource usage; throws when it did not exit with code 0.
rusage Reap(pid_t pid, std::chrono::milliseconds timeout)
{
    const auto deadline = x11::Clock::now() + timeout;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (x11::Clock::now() > deadline) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            throw std::runtime_error("the program did not exit after its window was closed");
        }
        usleep(1000);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the program did not exit with code 0");
    return usage;
}

// Waits for the first window of process `pid` to be mapped on the root
// window (SubstructureNotify, selected before the start).
Window WaitForMappedWindow(Display* display, pid_t pid, std::chrono::milliseconds timeout)
{
    const auto deadline = x11::Clock::now() + timeout;
    XEvent event;
    while (x11::NextEvent(display, event, deadline)) {
        if (event.type == MapNotify && x11::WindowPid(display, event.xmap.window) == pid)
            return event.xmap.window;
    }
    throw std::runtime_error("no window was mapped within the time limit");
}

double Milliseconds(const timeval& time) { return time.tv_sec * 1e3 + time.tv_usec / 1e3; }

Sample MeasureOnce(Display* display, const char* program)
{
    char* const argv[] = {const_cast<char*>(program), nullptr};
    const auto start = x11::Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0)
        throw std::runtime_error(std::string("cannot start ") + program);

    const Window window = WaitForMappedWindow(display, pid, std::chrono::seconds(20));
    const auto shown = x11::Clock::now();
    x11::RequestClose(display, window);
    const rusage usage = Reap(pid, std::chrono::seconds(10));
    return {std::chrono::duration<double, std::milli>(shown - start).count(),
            Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime), usage.ru_maxrss};
}

template <typename T>
T Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median time, processor time and peak, each taken on its own.
Sample Summarize(const std::vector<Sample>& samples)
{
    std::vector<double> times;
    std::vector<double> cpuTimes;
    std::vector<long> peaks;
    for (const Sample& sample : samples) {
        times.push_back(sample.milliseconds);
        cpuTimes.push_back(sample.cpuMilliseconds);
        peaks.push_back(sample.peakKilobytes);
    }
    return {Median(times), Median(cpuTimes), Median(peaks)};
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc == 4 ? std::atoi(argv[1]) : 0;
    if (rounds < 1) {
        std::fputs("usage: startup-timer ROUNDS PROGRAM FLOOR\n", stderr);
        return 2;
    }
    const char* program = argv[2];
    const char* floor = argv[3];
    try {
        x11::Connection connection;
        Display* display = connection.get();
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

        MeasureOnce(display, program);
        MeasureOnce(display, floor);
        std::vector<Sample> ours;
        std::vector<Sample> floors;
        for (int round = 0; round < rounds; ++round) {
            if (round % 2 == 0) {
                ours.push_back(MeasureOnce(display, program));
                floors.push_back(MeasureOnce(display, floor));
            } else {
                floors.push_back(MeasureOnce(display, floor));
                ours.push_back(MeasureOnce(display, program));
            }
        }

        const Sample a = Summarize(ours);
        const Sample b = Summarize(floors);
        std::printf(
            "start-up until the window is mapped, processor time of the run, and peak memory;"
            " median of %d rounds\n",
            rounds);
        std::printf("  %-8s %8.1f ms %8.1f ms cpu %8ld kB  %s\n", "program", a.milliseconds, a.cpuMilliseconds,
                    a.peakKilobytes, program);
        std::printf("  %-8s %8.1f ms %8.1f ms cpu %8ld kB  %s\n", "floor", b.milliseconds, b.cpuMilliseconds,
                    b.peakKilobytes, floor);
        std::printf("  ratio    time %.3f (goal <= 1.03), processor time %.3f, memory %.3f (goal <= 1.03)\n",
                    a.milliseconds / b.milliseconds, a.cpuMilliseconds / b.cpuMilliseconds,
                    static_cast<double>(a.peakKilobytes) / static_cast<double>(b.peakKilobytes));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "startup-timer: %s\n", failure.what());
        return 1;
    }
    return 0;
}
