#pragma once
// The processor time the calling thread has used. A test that times work
// reads this, not the wall clock: on a loaded machine the wall clock counts
// the time the thread waited for a core as well.

#include <chrono>
#include <ctime>

namespace veltrix::testing {

inline std::chrono::nanoseconds threadWork() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

}  // namespace veltrix::testing
