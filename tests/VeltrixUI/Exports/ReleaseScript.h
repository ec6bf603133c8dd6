/*
 * Stands in for the release store by handing out callbacks that read and change one shared script.
 * A test fills in the rows, gates and refusal, passes the result of calls() to the model it tests,
 * and afterwards reads the counters. The callbacks may run on worker threads, so they share one
 * mutex, and a test that touches the fields while calls may be running needs it too.
 */
#pragma once
// A scripted release store for the release sheets' tests: references and
// rows to answer with, a gate per reference id that holds its compare, and
// a refusal that review decisions and saves throw.

#include "VeltrixKit/Export/Releases/ReleaseReferenceStore.h"
#include "VeltrixUI/Exports/ReleaseReviewModel.h"

#include <condition_variable>
#include <map>
#include <mutex>

namespace veltrix::ui::testing {

inline ReleaseReference savedReference(const std::string& id, const std::string& set) {
    ReleaseReference made;
    made.id = id;
    made.name = "r" + id;
    made.set = set;
    return made;
}

inline ReleaseComparison comparedRow(const std::string& frame,
                                     ReleaseComparison::Change change = ReleaseComparison::Change::identical,
                                     bool reviewed = false) {
    ReleaseComparison row;
    row.key = {frame, "phone", "en-US", veltrix::Appearance::light};
    row.change = change;
    row.token = "t-" + frame;
    if (reviewed) row.reviewedAt = QDateTime::currentDateTimeUtc();
    return row;
}

// What the scripted store answers; a gate per reference id holds its compare.
struct ReleaseScript {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<ReleaseReference> references;
    std::map<std::string, std::vector<ReleaseComparison>> rows;
    std::map<std::string, bool> held;
    std::optional<std::string> refusal;
    int compares = 0;
    int reviews = 0;
    std::vector<std::string> comparedIDs;

    // Waking every waiter is safe because each compare checks its own id again and goes back to
    // sleep if that is still held.
    void hold(const std::string& id, bool on) {
        std::lock_guard lock(mutex);
        held[id] = on;
        changed.notify_all();
    }
    // The callbacks keep a pointer to this script, so it must outlive every copy of them.
    ReleaseStoreCalls calls() {
        ReleaseStoreCalls calls;
        calls.references = [this](const ProjectBundle&) {
            std::lock_guard lock(mutex);
            return references;
        };
        calls.compare = [this](const ProjectBundle&, const std::string& id, const std::string&) {
            std::unique_lock lock(mutex);
            ++compares;
            comparedIDs.push_back(id);
            // Counted and announced before the gate, so a test can tell that a held compare has
            // begun. The wait gives up the mutex, so other calls go on meanwhile.
            changed.notify_all();
            changed.wait(lock, [&] { return !held[id]; });
            return rows[id];
        };
        calls.setReviewed = [this](const ProjectBundle&, bool reviewed, const std::string& ref, const std::string& key,
                                   const std::string&, const std::string&) {
            std::lock_guard lock(mutex);
            // Refused decisions count too.
            ++reviews;
            if (refusal) throw ReleaseReviewError(*refusal);
            for (auto& row : rows[ref])
                if (row.id() == key)
                    row.reviewedAt = reviewed ? std::optional(QDateTime::currentDateTimeUtc()) : std::nullopt;
        };
        calls.save = [this](const ProjectBundle&, const std::string& set, const std::string& name) {
            std::lock_guard lock(mutex);
            if (refusal) throw ReleaseReviewError(*refusal);
            // The new reference is not added to the list, so a later references call does not show
            // it.
            auto saved = savedReference("new", set);
            saved.name = name;
            saved.entries.resize(3);
            return saved;
        };
        return calls;
    }
};

}  // namespace veltrix::ui::testing
