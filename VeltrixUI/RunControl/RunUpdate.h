#pragma once
// What the engine side hands to a set's run controller, each with the time it
// was made, and the inbox a run's updates wait in until the main thread takes
// them. The inbox is the only thing the engine's threads touch.

#include "VeltrixKit/Capture/RunEvent.h"

#include <QDateTime>

#include <mutex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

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

// One per run. The lock is held only to append one update or to swap out the
// whole list, so an engine thread never waits on the main thread's work.
class RunInbox {
public:
    void append(RunUpdate update) {
        std::lock_guard lock(mutex_);
        updates_.push_back(std::move(update));
    }
    std::vector<RunUpdate> takeAll() {
        std::vector<RunUpdate> taken;
        taken.reserve(64);
        std::lock_guard lock(mutex_);
        taken.swap(updates_);
        return taken;
    }

private:
    std::mutex mutex_;
    std::vector<RunUpdate> updates_;
};

}  // namespace veltrix::ui
