/*
 * Keeps one mutex-guarded count for the whole process and wakes waiters when it falls back to
 * zero.
 */
#include "VeltrixUI/Support/EngineRuns.h"

#include <condition_variable>
#include <mutex>

namespace veltrix::ui::EngineRuns {
namespace {

struct Group {
    std::mutex mutex;
    std::condition_variable idle;
    int count = 0;
};

Group& group() {
    static Group shared;
    return shared;
}

}  // namespace

void enter() {
    std::lock_guard lock(group().mutex);
    ++group().count;
}

void leave() {
    std::lock_guard lock(group().mutex);
    // A leave without a matching enter changes nothing, so the count stays at zero or above; just
    // the step from 1 to 0 wakes waiters.
    if (group().count > 0 && --group().count == 0) group().idle.notify_all();
}

int count() {
    std::lock_guard lock(group().mutex);
    return group().count;
}

bool waitUntilIdle(std::chrono::milliseconds limit) {
    std::unique_lock lock(group().mutex);
    return group().idle.wait_for(lock, limit, [] { return group().count == 0; });
}

}  // namespace veltrix::ui::EngineRuns
