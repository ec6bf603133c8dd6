/*
 * Threads draw indices from one shared atomic counter until it reaches the count, so a slow item
 * holds up only its own thread. The calling thread runs the same loop as its helpers. The lowest
 * failed index and its exception sit behind one mutex until the helpers are joined.
 */
#include "VeltrixKit/Core/ForEachIndex.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace veltrix {

void forEachIndex(std::size_t count, const Cancellation& cancellation, const std::function<void(std::size_t)>& work,
                  std::size_t parallelFrom) {
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::size_t failedAt = count;
    std::exception_ptr failure;
    const auto run = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            {
                const std::lock_guard lock(mutex);
                // The counter only rises, so whatever this thread drew next would be past the
                // failure too.
                if (i > failedAt) return;
            }
            try {
                cancellation.check();
                work(i);
            } catch (...) {
                const std::lock_guard lock(mutex);
                if (i < failedAt) {
                    failedAt = i;
                    failure = std::current_exception();
                }
                return;
            }
        }
    };
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t workers = count < parallelFrom ? 1 : std::min(cores, count);
    {
        // The inner block joins the helpers at its end, before failure is read without the lock.
        std::vector<std::jthread> helpers;
        try {
            for (std::size_t w = 1; w < workers; ++w) helpers.emplace_back(run);
        } catch (const std::system_error&) {
            // Fewer threads than asked for: those started and this one share the work.
        }
        run();
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace veltrix
