#include "VeltrixKit/Render/Runner/OrderedRunner.h"

#include <QThread>
#include <QThreadPool>

#include <malloc.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

namespace veltrix {

namespace {

// A job's bitmaps go back to the system when freed. glibc raises its mmap
// threshold to the size of each large block freed, so without a fixed one
// every pool thread's arena keeps the pictures it drew and the budget would
// bound only what is drawn, not what the process holds. The same threshold
// as the application sets at start (ui::LargeBlocks), so neither moves it.
void returnLargeBlocks() {
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, 256 * 1024); });
}

}  // namespace

int OrderedRunner::threadCount() const { return threads > 0 ? threads : std::max(1, QThread::idealThreadCount()); }

void OrderedRunner::run(std::size_t count, const std::function<double(std::size_t)>& cost,
                        const std::function<void(std::size_t)>& work, const std::function<void(std::size_t)>& commit,
                        const std::function<bool()>& stop) const {
    returnLargeBlocks();
    const int n = threadCount();
    if (n <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            if (stop && stop()) return;
            work(i);
            commit(i);
        }
        return;
    }

    QThreadPool pool;
    pool.setMaxThreadCount(n);
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<char> done(count, 0);
    std::vector<std::exception_ptr> failures(count);
    std::size_t next = 0;
    std::size_t committed = 0;
    int running = 0;
    double inFlight = 0;
    bool stopped = false;
    std::exception_ptr failure;
    // The next job's cost, asked once and outside the lock: estimating may read files.
    std::optional<double> nextCost;

    auto waitForRunning = [&] {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return running == 0; });
    };
    // Under the lock. A job over the budget on its own runs alone.
    auto fits = [&] {
        return running == 0 || (running < n && inFlight + (held ? held() : 0.0) + *nextCost <= budgetBytes);
    };

    try {
        while (committed < count) {
            if (!stopped && next < count && !nextCost) nextCost = cost(next);
            std::unique_lock lock(mutex);
            if (!stopped && next < count && fits()) {
                if (stop && stop()) {
                    stopped = true;
                } else {
                    const std::size_t i = next++;
                    const double c = *nextCost;
                    nextCost.reset();
                    ++running;
                    inFlight += c;
                    pool.start([&, i, c] {
                        std::exception_ptr error;
                        try {
                            work(i);
                        } catch (...) {
                            error = std::current_exception();
                        }
                        std::lock_guard doneLock(mutex);
                        failures[i] = error;
                        done[i] = 1;
                        --running;
                        inFlight -= c;
                        changed.notify_all();
                    });
                    continue;
                }
            }
            if (stopped && committed == next) break;
            // A job that ends frees its room at once, whether or not it is the
            // one to commit next: the cores never wait on the order of commits.
            changed.wait(lock, [&] { return done[committed] != 0 || (!stopped && next < count && fits()); });
            if (!done[committed]) continue;
            if (failures[committed]) std::rethrow_exception(failures[committed]);
            lock.unlock();
            commit(committed);
            ++committed;
        }
    } catch (...) {
        failure = std::current_exception();
        {
            std::lock_guard lock(mutex);
            stopped = true;
        }
    }
    waitForRunning();
    pool.waitForDone();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace veltrix
