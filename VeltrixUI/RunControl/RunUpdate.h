#pragma once
// What the engine side hands to a set's run controller, each with the time it
// was made, and the inbox a run's updates wait in until the main thread takes
// them. The inbox is the only thing the engine's threads touch.

#include "VeltrixKit/Capture/RunEvent.h"

#include <QDateTime>

#include <array>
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
        // The file and the system's own words that the sentence leaves out.
        std::string details{};
    };
    std::variant<Event, Log, Failed> value;
    // Set by the inbox: the update appended `BasicRunInbox::lead` places
    // later and taken with this one, so a drain can fetch it from memory in
    // time without walking the list to it.
    const RunUpdate* ahead = nullptr;

    static RunUpdate event(RunEvent event, QDateTime at) { return {Event{std::move(event), std::move(at)}}; }
    static RunUpdate log(std::string line, QDateTime at) { return {Log{std::move(line), std::move(at)}}; }
    static RunUpdate failed(std::string text, QDateTime at, std::string details = {}) {
        return {Failed{std::move(text), std::move(at), std::move(details)}};
    }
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
    static constexpr std::size_t lead = 8;

    void append(RunUpdate update) {
        RunUpdates node, excess;
        {
            std::lock_guard lock(mutex_);
            if (!spare_.empty()) node.splice(node.end(), spare_, spare_.begin());
            // Spares past the bound are freed here, one an append, so the
            // main thread never frees what a spent update still holds.
            if (spare_.size() > maxSpare) excess.splice(excess.end(), spare_, spare_.begin());
        }
        if (node.empty())
            node.push_back(std::move(update));
        else
            node.front() = std::move(update);
        RunUpdate* added = &node.front();
        std::lock_guard lock(mutex_);
        updates_.splice(updates_.end(), node);
        RunUpdate*& earlier = recent_[appended_ % lead];
        if (appended_ >= lead) earlier->ahead = added;
        earlier = added;
        ++appended_;
    }
    RunUpdates takeAll() {
        RunUpdates taken;
        std::lock_guard lock(mutex_);
        taken.swap(updates_);
        appended_ = 0;  // taken updates are the drain's alone
        return taken;
    }
    // Every spent update becomes a spare, whatever the bound: freeing them
    // here would free their previews on the main thread. Appends bring the
    // spares back under the bound.
    void recycle(RunUpdates spent) {
        std::lock_guard lock(mutex_);
        spare_.splice(spare_.end(), spent);
    }
    std::size_t spareCount() {
        std::lock_guard lock(mutex_);
        return spare_.size();
    }

private:
    Mutex mutex_;
    RunUpdates updates_;
    RunUpdates spare_;
    std::array<RunUpdate*, lead> recent_{};  // the last appended, by count
    std::size_t appended_ = 0;               // since the last take
};

using RunInbox = BasicRunInbox<>;

}  // namespace veltrix::ui
