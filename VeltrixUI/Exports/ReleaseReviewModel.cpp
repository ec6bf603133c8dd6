/*
 * Runs the release store's calls in the background for two sheets and turns their results or
 * exceptions into state and signals. A refresh takes the current bundle, lists the references,
 * picks one, compares it with the set's captures and then picks a row; marking a row writes to the
 * store and refreshes afterwards. A refresh takes a new number from `generation_`, and a step
 * whose number is out of date lands nothing. The save model stands apart with its own flags and
 * task slot, sharing only the store calls and `releaseFailure`.
 */
#include "VeltrixUI/Exports/ReleaseReviewModel.h"

#include "VeltrixKit/Export/Releases/ReleaseReferenceStore.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Records/CaptureSnapshotLock.h"
#include "VeltrixUI/Support/Observed.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace veltrix::ui {

ReleaseStoreCalls ReleaseStoreCalls::real() {
    ReleaseStoreCalls calls;
    calls.references = [](const ProjectBundle& bundle) {
        return ReleaseReferenceStore(bundle).references(std::nullopt);
    };
    // Mind the order of the strings: `compare` takes the id and then the set, `save` the set and
    // then the name. A swapped pair still compiles.
    calls.compare = [](const ProjectBundle& bundle, const std::string& id, const std::string& set) {
        return ReleaseReferenceStore(bundle).compare(id, set);
    };
    calls.setReviewed = [](const ProjectBundle& bundle, bool reviewed, const std::string& referenceID,
                           const std::string& keyID, const std::string& token, const std::string& set) {
        ReleaseReferenceStore(bundle).setReviewed(reviewed, referenceID, keyID, token, set);
    };
    calls.save = [](const ProjectBundle& bundle, const std::string& set, const std::string& name) {
        return ReleaseReferenceStore(bundle).save(set, name);
    };
    return calls;
}

// Rethrows the exception to sort it by type, so `error` must hold one. The filesystem case has to
// stand before `std::exception`, its base: it shows only the system's reason, while `what()` may
// add the operation and paths.
std::optional<std::string> releaseFailure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Cancelled&) {
        return std::nullopt;
    } catch (const ReleaseReviewError& refusal) {
        return refusal.message();
    } catch (const CaptureLockError& refusal) {
        return refusal.message();
    } catch (const std::filesystem::filesystem_error& failure) {
        return failure.code().message();
    } catch (const std::exception& failure) {
        return std::string(failure.what());
    }
}

ReleaseReviewModel::ReleaseReviewModel(ProjectBundle bundle, std::string setName, LiveBundle currentBundle,
                                       ReleaseStoreCalls calls, QObject* parent)
    : QObject(parent),
      bundle_(std::move(bundle)),
      setName_(std::move(setName)),
      currentBundle_(std::move(currentBundle)),
      calls_(std::move(calls)) {}

ReleaseReviewModel::~ReleaseReviewModel() { cancel(); }

// The stop source is not renewed, so a cancel is final for this model: a refresh begun later ends
// as cancelled too, with loading off and no sentence.
void ReleaseReviewModel::cancel() { stop_.request_stop(); }

// The pointer leads into `rows_` and dies when a refresh clears or replaces them, so copy the row
// to keep it. Null as well when the selected id has no row.
const ReleaseComparison* ReleaseReviewModel::selected() const {
    if (!selectedID_) return nullptr;
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [&](const auto& row) { return row.id() == *selectedID_; });
    return found == rows_.end() ? nullptr : &*found;
}

int ReleaseReviewModel::reviewedCount() const {
    return static_cast<int>(
        std::count_if(rows_.begin(), rows_.end(), [](const auto& row) { return row.reviewedAt.has_value(); }));
}

// Only stores the choice. The rows still belong to the earlier reference until `refresh` runs,
// which takes this id as the one to keep.
void ReleaseReviewModel::setReferenceID(std::optional<std::string> id) {
    assign(this, referenceID_, std::move(id), &ReleaseReviewModel::referenceIDChanged);
}

void ReleaseReviewModel::setSelectedID(std::optional<std::string> id) {
    assign(this, selectedID_, std::move(id), &ReleaseReviewModel::selectedIDChanged);
}

void ReleaseReviewModel::setError(std::optional<std::string> error) {
    assign(this, error_, std::move(error), &ReleaseReviewModel::errorChanged);
}

void ReleaseReviewModel::setLoading(bool loading) {
    assign(this, isLoading_, loading, &ReleaseReviewModel::isLoadingChanged);
}

// Only the newest refresh may touch the error and the loading flag: if ticket 3 fails while
// `generation_` is 4, just `done` runs, and loading stays on for 4. A cancellation has no
// sentence, so it only turns loading off.
void ReleaseReviewModel::fail(int ticket, std::exception_ptr error, const std::function<void()>& done) {
    if (ticket == generation_) {
        if (auto sentence = releaseFailure(error)) setError(std::move(sentence));
        setLoading(false);
    }
    if (done) done();
}

// Loading goes off first, so `done` can start another action that the flag would refuse. The
// ticket is not checked here; callers do that beforehand.
void ReleaseReviewModel::settle(const std::function<void()>& done) {
    setLoading(false);
    if (done) done();
}

// Without a provider the bundle held by the model serves. On none `done` has already run, so the
// caller must return at once and not call it again.
std::optional<ProjectBundle> ReleaseReviewModel::liveBundle(const std::function<void()>& done) {
    auto live = currentBundle_ ? currentBundle_() : std::optional<ProjectBundle>(bundle_);
    if (!live) {
        setError(std::string(unavailable));
        settle(done);
    }
    return live;
}

// The worker's lambda returns a second one that lands the outcome. An exception is carried across
// as a pointer and rethrown only in `releaseFailure`. The result type of `work` must be default
// constructible, since `result` exists before the call.
template <class Work, class Land>
void ReleaseReviewModel::step(int ticket, std::function<void()> done, Work work, Land land) {
    const Cancellation cancellation(stop_.get_token());
    runDetached(
        this,
        [this, ticket, done, cancellation, work = std::move(work), land = std::move(land)]() -> std::function<void()> {
            decltype(work()) result{};
            std::exception_ptr error;
            try {
                cancellation.check();
                result = work();
            } catch (...) {
                error = std::current_exception();
            }
            return [=, this]() mutable {
                // A cancel may come after `work` has finished but before it lands; the result is
                // then dropped as if the work itself had been cancelled.
                if (!error && cancellation.isCancelled()) error = std::make_exception_ptr(Cancelled());
                if (error) return fail(ticket, error, done);
                // A newer refresh owns the state now, so the result is dropped and loading left
                // alone.
                if (ticket != generation_) {
                    if (done) done();
                    return;
                }
                land(std::move(result));
            };
        });
}

void ReleaseReviewModel::refresh(std::function<void()> done) {
    const int ticket = ++generation_;
    // Read before the selection is cleared below, so that the same capture can be selected again
    // once the new rows are in.
    const auto previousSelection = selectedID_;
    setLoading(true);
    setError(std::nullopt);
    // The old rows go before the work starts, so no outdated comparison shows while loading or
    // after a failure. The list of references stays until its replacement lands.
    if (!rows_.empty()) {
        rows_.clear();
        emit rowsChanged();
    }
    setSelectedID(std::nullopt);
    const auto previousReference = referenceID_;
    auto live = liveBundle(done);
    if (!live) return;
    // Both steps of this refresh work on copies of this one bundle, even if the project changes in
    // between.
    bundle_ = std::move(*live);
    step(
        ticket, done, [bundle = bundle_, calls = calls_] { return calls.references(bundle); },
        [this, ticket, previousSelection, previousReference, done,
         bundle = bundle_](std::vector<ReleaseReference> listed) {
            references_ = std::move(listed);
            emit referencesChanged();
            const auto has = [&](const auto& test) {
                return std::find_if(references_.begin(), references_.end(), test);
            };
            // Keeps the earlier reference if it is still listed, else takes the first one of this
            // set, else the first of all. With "b" chosen before, a list of "a" from set X and "c"
            // from set Y, and `setName_` Y, the choice is "c".
            std::optional<std::string> chosen;
            if (auto it = has([&](const auto& r) { return previousReference && r.id == *previousReference; });
                it != references_.end())
                chosen = it->id;
            else if (auto it = has([&](const auto& r) { return r.set == setName_; }); it != references_.end())
                chosen = it->id;
            else if (!references_.empty())
                chosen = references_.front().id;
            setReferenceID(chosen);
            // No references is not an error: the refresh ends with empty rows and no selection.
            if (!chosen) return settle(done);
            // The comparison runs under the same ticket, so a refresh begun meanwhile outdates it
            // too. Loading stays on between the two steps.
            compareChosen(ticket, bundle, previousSelection, done);
        });
}

// The second step of a refresh. `referenceID_` must be set, as it is read without a check.
void ReleaseReviewModel::compareChosen(int ticket, const ProjectBundle& bundle,
                                       std::optional<std::string> previousSelection, std::function<void()> done) {
    step(
        ticket, done,
        [bundle, id = *referenceID_, set = setName_, calls = calls_] { return calls.compare(bundle, id, set); },
        [this, previousSelection, done](std::vector<ReleaseComparison> compared) {
            // The rows are replaced and announced before the selection, so `selected()` finds the
            // row when the new id is signalled. The earlier capture is kept if it is still among
            // them, else the first row is taken; no rows leave no selection.
            rows_ = std::move(compared);
            emit rowsChanged();
            std::optional<std::string> selection;
            if (previousSelection && std::any_of(rows_.begin(), rows_.end(),
                                                 [&](const auto& row) { return row.id() == *previousSelection; }))
                selection = previousSelection;
            else if (!rows_.empty())
                selection = rows_.front().id();
            setSelectedID(selection);
            settle(done);
        });
}

void ReleaseReviewModel::setReviewed(bool reviewed, std::function<void()> done) {
    const auto* row = selected();
    // Nothing starts without a reference and a row, or during other work. In these cases `done` is
    // not called.
    if (!referenceID_ || !row || isLoading_) return;
    const std::string referenceID = *referenceID_;
    // A copy, because the row may be gone from `rows_` by the time the worker reads it. Its token
    // goes to the store with the mark.
    const ReleaseComparison shown = *row;
    setLoading(true);
    setError(std::nullopt);
    auto live = liveBundle(done);
    if (!live) return;
    const Cancellation cancellation(stop_.get_token());
    runDetached(this,
                [this, reviewed, referenceID, shown, done, cancellation, bundle = *live, set = setName_,
                 calls = calls_]() -> std::function<void()> {
                    std::exception_ptr error;
                    try {
                        cancellation.check();
                        calls.setReviewed(bundle, reviewed, referenceID, shown.id(), shown.token, set);
                    } catch (...) {
                        error = std::current_exception();
                    }
                    return [this, error, done] {
                        const auto message = error ? releaseFailure(error) : std::nullopt;
                        // Refreshes after a failure too, so the rows show what the store holds.
                        // The sentence is set only when the refresh ends, because the refresh
                        // clears the error as it starts.
                        refresh([this, message, done] {
                            if (message) setError(message);
                            if (done) done();
                        });
                    };
                });
}

SaveReleaseReferenceModel::SaveReleaseReferenceModel(ProjectBundle bundle, std::string setName, ReleaseStoreCalls calls,
                                                     QObject* parent)
    : QObject(parent),
      bundle_(std::move(bundle)),
      setName_(std::move(setName)),
      calls_(std::move(calls)),
      work_(this) {}

// Trimmed as the store trims it, so a name of no-break spaces can't be saved.
bool SaveReleaseReferenceModel::canSave() const { return !isSaving_ && !trimmedReleaseName(name_).empty(); }

// The saved reference's id is the name of its folder in the store's directory, so the path is of
// use only after a save.
std::filesystem::path SaveReleaseReferenceModel::savedFolder() const {
    return ReleaseReferenceStore(bundle_).directory() / (saved_ ? saved_->id : std::string());
}

std::string SaveReleaseReferenceModel::explanation() const {
    return "Save all raw captures in " + setName_ +
           " before your next release. Each configured capture must be successful. This saves images, not templates "
           "or app state.";
}

std::string SaveReleaseReferenceModel::summary() const {
    if (!saved_) return {};
    return "\u201C" + saved_->name + "\u201D keeps a separate copy of " + std::to_string(saved_->entries.size()) +
           " captures. Future runs leave it intact.";
}

void SaveReleaseReferenceModel::setName(std::string name) {
    assign(this, name_, std::move(name), &SaveReleaseReferenceModel::nameChanged);
}

// `isSaving_` goes up before the task starts, which makes `canSave` refuse a second call. The name
// is passed on as typed; trimming here only decides whether it is blank.
void SaveReleaseReferenceModel::save() {
    if (!canSave()) return;
    assign(this, isSaving_, true, &SaveReleaseReferenceModel::isSavingChanged);
    assign(this, error_, std::optional<std::string>(), &SaveReleaseReferenceModel::errorChanged);
    work_.start(
        [bundle = bundle_, set = setName_, name = name_, calls = calls_](const Cancellation& cancellation) {
            Outcome outcome;
            try {
                // The last point where a cancel can stop the save: the store call gets no
                // cancellation and runs to its end.
                cancellation.check();
                outcome.saved = calls.save(bundle, set, name);
            } catch (...) {
                outcome.error = std::current_exception();
            }
            return outcome;
        },
        [this](Outcome outcome) {
            // Without a saved reference the outcome holds an exception, as `releaseFailure` needs.
            // A cancelled save leaves no sentence.
            if (outcome.saved) {
                saved_ = std::move(outcome.saved);
                emit savedChanged();
            } else {
                assign(this, error_, releaseFailure(outcome.error), &SaveReleaseReferenceModel::errorChanged);
            }
            assign(this, isSaving_, false, &SaveReleaseReferenceModel::isSavingChanged);
        });
}

bool SaveReleaseReferenceModel::cancel() {
    if (!isSaving_) return true;
    // `isSaving_` stays on until the task lands, so the sheet remains busy for now; a cancel after
    // that returns true.
    work_.interrupt();
    return false;
}

}  // namespace veltrix::ui
