#pragma once
// What the engine side hands to a set's run controller, each with the time it
// was made, and the inbox a run's updates wait in until the main thread takes
// them. The inbox is the only thing the engine's threads touch.

#include "VeltrixKit/Capture/RunEvent.h"

#include <QDateTime>

#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <utility>
#include <variant>

namespace veltrix::ui {

struct RunUpdate {
    struct Event {
        RunEvent event;
        QDateTime at;
    };
    // A line for the run log: the engine's, "Cancelled.", or the application's own.
    struct Log {
        std::string line;
        QDateTime at;
    };
    // The engine's run threw something other than cancellation.
    struct Failed {
        std::string text;
        QDateTime at;
    };
    std::variant<Event, Log, Failed> value;

    static RunUpdate event(RunEvent event, QDateTime at) { return {Event{std::move(event), std::move(at)}}; }
    static RunUpdate log(std::string line, QDateTime at) { return {Log{std::move(line), std::move(at)}}; }
    static RunUpdate failed(std::string text, QDateTime at) { return {Failed{std::move(text), std::move(at)}}; }
};

using RunUpdates = std::list<RunUpdate>;

// One per run. The lock is held only to move one node in or out of a list or
// to swap out the whole list, so an engine thread never waits on the main
// thread's work. Applied updates come back as spare nodes: appending then
// allocates nothing, and what the spent updates still hold (a replaced
// preview, say) is freed on the engine's thread, not the main thread.
template <class Mutex = std::mutex>
class BasicRunInbox {
public:
    static constexpr std::size_t maxSpare = 16384;

    void append(RunUpdate update) {
        RunUpdates node;
        {
            std::lock_guard lock(mutex_);
            if (!spare_.empty()) node.splice(node.end(), spare_, spare_.begin());
        }
        if (node.empty())
            node.push_back(std::move(update));
        else
            node.front() = std::move(update);
        std::lock_guard lock(mutex_);
        updates_.splice(updates_.end(), node);
    }
    RunUpdates takeAll() {
        RunUpdates taken;
        std::lock_guard lock(mutex_);
        taken.swap(updates_);
        return taken;
    }
    // Beyond the bound, spent updates are simply dropped.
    void recycle(RunUpdates spent) {
        std::lock_guard lock(mutex_);
        if (spare_.size() + spent.size() <= maxSpare) spare_.splice(spare_.end(), spent);
    }

private:
    Mutex mutex_;
    RunUpdates updates_;
    RunUpdates spare_;
};

using RunInbox = BasicRunInbox<>;

}  // namespace veltrix::ui
