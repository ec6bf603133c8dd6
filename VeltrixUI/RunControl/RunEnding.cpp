/*
 * Turns the counts and phase of a run into what the user reads: the one-line standing of a set,
 * the ending of one run, and a reward with its figures and pictures. RunPillSummary's constructor
 * is a ladder of cases whose order decides which message wins. RunEnding tallies the run's cell
 * states, chooses an outcome and, when there are problems but no run error, borrows the pill's
 * text and adds the duration. The small helpers at the top are shared, so that a count is worded
 * alike in both.
 */
#include "VeltrixUI/RunControl/RunEnding.h"

#include "VeltrixKit/Core/Text.h"
#include "VeltrixUI/Support/Formats.h"
#include "VeltrixUI/Values/Variant.h"

#include "VeltrixKit/Project/CaptureMatrix.h"

#include <unordered_set>

namespace veltrix::ui {

namespace {

using S = CellState::Status;

std::string ofTotal(int captured, int total) {
    return std::to_string(captured) + " of " + std::to_string(total) + " captured";
}

std::string stoppedSummary(int captured, int total) {
    return "Stopped" + std::string(fragmentSeparator) + ofTotal(captured, total) + " this run";
}

// Takes `more` by value so that its strings can be moved out. An empty list adds nothing, which
// lets callers pass the result of review() or partlyChecked() without testing the count first.
void append(std::vector<std::string>& to, std::vector<std::string> more) {
    for (std::string& fragment : more) to.push_back(std::move(fragment));
}

std::optional<std::string> outOfDateFragment(int outOfDate) {
    if (outOfDate < 1) return std::nullopt;
    return std::to_string(outOfDate) + " out of date";
}

}  // namespace

// Minutes run on past the hour: 59 gives "59 s", 60 gives "1 min 0 s" and 3725 gives "62 min 5 s".
std::string RunPill::elapsed(int seconds) {
    if (seconds < 60) return std::to_string(seconds) + " s";
    return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
}

RunPillSummary RunPillSummary::unknown(const std::string& why) {
    // The private default constructor leaves `status` empty and needs no counts, which are not
    // known here.
    RunPillSummary summary;
    summary.text = std::string("Results unknown") + fragmentSeparator + why;
    return summary;
}

std::vector<std::string> RunPillSummary::review(int needsReview) {
    if (needsReview < 1) return {};
    return {std::to_string(needsReview) + (needsReview == 1 ? " needs review" : " need review")};
}

std::vector<std::string> RunPillSummary::partlyChecked(int count) {
    if (count < 1) return {};
    return {std::to_string(count) + " partly checked"};
}

RunPillSummary::RunPillSummary(const RunPhase& phase, const CaptureCounts& counts,
                               const std::optional<QDateTime>& lastCapture, const std::optional<std::string>& runError,
                               bool errorOutranksCaptures, int partlyCheckedCount) {
    const int T = counts.total, C = counts.captured, F = counts.failed, U = counts.unsettled, S_ = counts.signedOut,
              O = counts.outOfDate, R = counts.needsReview;
    // Without the test for at least one cell, an empty set (0 of 0) would pass as fully captured.
    const bool allCaptured = T >= 1 && C == T;
    const std::optional<std::string> outOfDate = outOfDateFragment(O);

    // Comes before the run error, so a stopped run reads as stopped whatever else is passed. The
    // figures are those of the phase, not of `counts`, and `status` stays empty.
    if (const auto* stopped = phase.as<RunPhase::Stopped>()) {
        text = stoppedSummary(stopped->captured, stopped->total);
        return;
    }
    // With 24 of 24 captured and `errorOutranksCaptures` false, the error is passed over and the
    // cases below describe the captures instead.
    if (runError && (!allCaptured || errorOutranksCaptures)) {
        status = S::failed;
        text = *runError;
        return;
    }
    // The cells hold their earlier pictures, so only the run can tell that its own went unwritten.
    if (const auto* finished = phase.as<RunPhase::Finished>(); finished && finished->unwritten >= 1) {
        status = S::failed;
        // The first two figures belong to the run that just finished, while the failures after
        // them come from the set's counts.
        std::vector<std::string> fragments{ofTotal(finished->captured, finished->total) + " this run",
                                           std::to_string(finished->unwritten) + " couldn't be written"};
        if (F >= 1) fragments.push_back(std::to_string(F) + " failed");
        text = text::joined(fragments, fragmentSeparator);
        return;
    }
    if (F == 0 && U == 0 && S_ == 0) {
        // A capture whose text went unchecked wants a look as one with problems does.
        if (R >= 1 || partlyCheckedCount >= 1) {
            status = S::needsReview;
            // Review outranks out of date for the symbol, but both are told: 24 of 24 with R = 2
            // and O = 1 reads "24 captured · 2 need review · 1 out of date".
            std::vector<std::string> fragments{allCaptured ? std::to_string(T) + " captured" : ofTotal(C, T)};
            append(fragments, review(R));
            append(fragments, partlyChecked(partlyCheckedCount));
            if (outOfDate) fragments.push_back(*outOfDate);
            text = text::joined(fragments, fragmentSeparator);
        } else if (allCaptured && outOfDate) {
            status = S::outOfDate;
            text = text::joined({std::to_string(T) + " captured", *outOfDate}, fragmentSeparator);
        } else if (allCaptured) {
            status = S::captured;
            // A finished phase carries a duration and shows it. In the other phases that get here
            // the time of the last capture stands in, if there is one.
            if (const auto* finished = phase.as<RunPhase::Finished>()) {
                text = text::joined({"All " + std::to_string(T) + " captured", RunPill::elapsed(finished->seconds)},
                                    fragmentSeparator);
            } else {
                text = std::to_string(T) + " captured";
                if (lastCapture) {
                    text += fragmentSeparator + Formats::time(*lastCapture);
                }
            }
        } else if (C < 1) {
            // Also reached by a set without cells, as `allCaptured` is false for it. `status`
            // stays empty here and in the partly captured case below.
            text = "Not captured yet";
        } else {
            text = ofTotal(C, T);
            if (outOfDate) text += fragmentSeparator + *outOfDate;
        }
        return;
    }
    // One symbol has to stand for several problems, so the order here ranks them, while the
    // fragments below list each kind. With C = 20, T = 24, S_ = 1 and U = 2 the symbol is
    // signedOut and the text "20 of 24 captured · 1 signed out · 2 never settled".
    status = F >= 1 ? S::failed : S_ >= 1 ? S::signedOut : S::unsettled;
    std::vector<std::string> fragments{ofTotal(C, T)};
    if (F >= 1) fragments.push_back(std::to_string(F) + " failed");
    if (S_ >= 1) fragments.push_back(std::to_string(S_) + " signed out");
    if (U >= 1) fragments.push_back(std::to_string(U) + " never settled");
    append(fragments, review(R));
    append(fragments, partlyChecked(partlyCheckedCount));
    if (outOfDate) fragments.push_back(*outOfDate);
    text = text::joined(fragments, fragmentSeparator);
}

// The set is built on the first call and shared from then on, so the returned reference stays
// valid. RunLog::Group::hasProblem() reads it too, so a status added here also changes the log's
// Problems filter.
const std::set<CellState::Status>& RunEnding::problemStatuses() {
    static const std::set<S> statuses{S::unsettled, S::failed, S::signedOut};
    return statuses;
}

const std::set<CellState::Status>& RunEnding::lookStatuses() {
    static const std::set<S> statuses{S::unsettled, S::failed, S::signedOut, S::needsReview};
    return statuses;
}

// `outcome` starts as Problems, and the branch for a run that has problems but no error relies on
// that. Each other branch replaces it.
RunEnding::RunEnding(std::string set, const RunPhase& phase, std::optional<RunProblem> problem,
                     const std::vector<std::pair<std::string, CellState>>& states, int capturedThisRun, int target,
                     int seconds)
    : set(std::move(set)), outcome(Problems{}), seconds(seconds) {
    CaptureCounts counts;
    for (const auto& [id, state] : states) {
        counts.add(state);
        // The first match in the order of `states` is kept. Review counts as well, so a run
        // without failures can still name a cell.
        if (!firstProblem && lookStatuses().contains(state.status())) firstProblem = id;
    }
    const std::string duration = RunPill::elapsed(seconds);
    // Cells whose new picture could not be written hold their earlier one, which counts as captured.
    const RunPhase::Finished* finished = phase.as<RunPhase::Finished>();
    const int unwritten = finished ? finished->unwritten : 0;

    if (phase.is<RunPhase::Stopped>()) {
        outcome = Stopped{};
        summary = stoppedSummary(capturedThisRun, target);
    } else if (!problem && counts.total >= 1 && counts.captured == counts.total && counts.exceptions == 0 &&
               unwritten == 0) {
        outcome = AllGreen{};
        summary = text::joined({"All " + std::to_string(counts.total) + " captured", duration}, fragmentSeparator);
    } else if (!problem) {
        // The pill gets a finished phase and no run error, which rules out its first two cases.
        // With 22 of 24 captured, 2 failed and 65 seconds, the summary becomes "22 of 24 captured
        // · 2 failed · 1 min 5 s".
        const RunPillSummary pill(RunPhase{RunPhase::Finished{capturedThisRun, target, seconds, unwritten}}, counts,
                                  std::nullopt, std::nullopt, false);
        summary = text::joined({pill.text, duration}, fragmentSeparator);
    } else if (*problem == RunProblem::didNotStart) {
        outcome = *problem;
        // The title stands alone here; the other run errors below also tell how far the run came.
        summary = std::string(title(*problem));
    } else {
        outcome = *problem;
        std::vector<std::string> fragments{std::string(title(*problem)), ofTotal(capturedThisRun, target)};
        append(fragments, RunPillSummary::review(counts.needsReview));
        summary = text::joined(fragments, fragmentSeparator);
    }
}

RunReward::RunReward(int total, const std::vector<Cell>& ran, int seconds, std::optional<std::string> statusBarTime,
                     std::optional<std::string> listing, const Picture& picture)
    : id(QUuid::createUuid()),
      total(total),
      seconds(seconds),
      statusBarTime(std::move(statusBarTime)),
      listing(std::move(listing)) {
    // The sets count distinct values: 12 cells made of 3 frames, 2 devices and 2 locales give 3, 2
    // and 2.
    std::unordered_set<std::string> frameNames, deviceKeys, locales;
    for (const Cell& cell : ran) {
        frameNames.insert(cell.frame.name);
        deviceKeys.insert(cell.deviceKey);
        locales.insert(cell.locale);
    }
    frames = int(frameNames.size());
    devices = int(deviceKeys.size());
    languages = int(locales.size());

    // The first frames of the first column before any other column.
    for (const Variant& column : Variant::ordered(ran)) {
        for (const Cell& cell : ran) {
            // Tested before `picture` is called, so no file is asked for once three are found. A
            // cell without a picture takes no place, and the next one in the column is tried. The
            // return ends the constructor, so anything that must run each time belongs above the
            // loops.
            if (captures.size() == 3) return;
            if (Variant::of(cell) != column) continue;
            if (std::optional<std::filesystem::path> file = picture(cell)) captures.push_back(std::move(*file));
        }
    }
}

std::string RunReward::title() const { return "All " + std::to_string(total) + " captured"; }

std::string RunReward::detail() const {
    std::string duration;
    // No-break spaces keep a duration such as "1 min 5 s" from being split at the end of a line.
    for (char c : RunPill::elapsed(seconds)) {
        if (c == ' ')
            duration += "\u00A0";
        else
            duration += c;
    }
    std::string text = text::counted(frames, "frame") + " on " + text::counted(devices, "device") + " in " +
                       text::counted(languages, "language") + ", in " + duration + ".";
    if (statusBarTime) text += " Every status bar shows " + *statusBarTime + ".";
    return text;
}

}  // namespace veltrix::ui
