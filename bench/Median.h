#pragma once
// Timing helpers shared by the benchmarks.

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace bench {

// Milliseconds of each of `runs` calls of `op`.
inline std::vector<double> timesMs(int runs, const std::function<void()>& op) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        op();
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    return ms;
}

// The value below which `fraction` of the times lie (nearest rank); 0 for none.
inline double percentile(std::vector<double> ms, double fraction) {
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(ms.size())));
    return ms[std::clamp<std::size_t>(rank, 1, ms.size()) - 1];
}

// The median (the mean of the middle two when there is an even number).
inline double median(std::vector<double> ms) {
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    const std::size_t mid = ms.size() / 2;
    return ms.size() % 2 ? ms[mid] : (ms[mid - 1] + ms[mid]) / 2;
}

// Median in milliseconds of `runs` calls of `op`.
inline double medianMs(int runs, const std::function<void()>& op) { return median(timesMs(runs, op)); }

// This thread's CPU time so far, in milliseconds: what a wall-clock time
// holds of the thread's own work on a loaded machine.
inline double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Prints one figure, beside its goal when it has one (a goal of 0 has none);
// false when the goal is missed.
inline bool report(const char* what, double ms, double goal) {
    const bool met = goal <= 0 || ms < goal;
    if (goal > 0)
        std::printf("%-52s %8.4f ms  (goal < %.1f ms)%s\n", what, ms, goal, met ? "" : "  MISSED");
    else
        std::printf("%-52s %8.4f ms\n", what, ms);
    return met;
}

}  // namespace bench
