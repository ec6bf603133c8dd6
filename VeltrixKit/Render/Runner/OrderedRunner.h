#pragma once
// Runs numbered jobs on a thread pool and hands their results back in job
// order. Jobs start in order while their estimated memory fits the budget,
// each as soon as one ends (not when the next to commit does); one that is
// over the budget on its own runs alone. The pose scan reuses it.

#include <cstddef>
#include <functional>

namespace veltrix {

struct OrderedRunner {
    int threads = 1;                            // 0: every core
    double budgetBytes = 2048.0 * 1024 * 1024;  // memory of the jobs in flight
    // Memory held outside the jobs that takes from the same budget (a
    // render's poses beyond their own share); asked under the runner's lock,
    // whenever it weighs a start. None when not given.
    std::function<double()> held{};

    // `cost(i)` is asked once a job, on the caller's thread, before it starts.
    // `work(i)` runs on a pool thread (on the caller's with one thread);
    // `commit(i)` on the caller's thread, for i = 0, 1, ... in order, once
    // job i has finished. `stop()` is asked before each start: once true, no
    // job starts and the call returns after the running ones end. An
    // exception from work or commit ends the call the same way, then passes on.
    void run(std::size_t count, const std::function<double(std::size_t)>& cost,
             const std::function<void(std::size_t)>& work, const std::function<void(std::size_t)>& commit,
             const std::function<bool()>& stop = {}) const;

    int threadCount() const;
};

}  // namespace veltrix
