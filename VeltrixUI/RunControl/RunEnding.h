#pragma once
// What the user is told about runs: how one run ended, the reward after an
// all-green run, and the one-line standing of a set. Plain values, computed
// once in their initialisers. Fragments of a line join with " · ".

#include "VeltrixUI/RunControl/CaptureCounts.h"
#include "VeltrixUI/RunControl/CellState.h"
#include "VeltrixUI/RunControl/RunPhase.h"

#include <QDateTime>
#include <QUuid>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace veltrix {
struct Cell;
}

namespace veltrix::ui {

// " · ": a space, U+00B7 and a space.
inline constexpr const char* fragmentSeparator = " \u00B7 ";

namespace RunPill {
// "1 min 5 s" from 60 seconds on, else "59 s"; no hours, no leading zeros.
std::string elapsed(int seconds);
}  // namespace RunPill

struct RunPillSummary {
    std::optional<CellState::Status> status;  // the symbol that leads the text; none: no symbol
    std::string text;

    // `errorOutranksCaptures` lets the run error win even when every capture succeeded.
    // `partlyChecked`: captures whose text the last check could not read, as
    // `veltrix preflight` tells them.
    RunPillSummary(const RunPhase& phase, const CaptureCounts& counts, const std::optional<QDateTime>& lastCapture,
                   const std::optional<std::string>& runError, bool errorOutranksCaptures, int partlyChecked = 0);

    // "1 needs review", "2 need review"; nothing below 1.
    static std::vector<std::string> review(int needsReview);
    // "1 partly checked"; nothing below 1.
    static std::vector<std::string> partlyChecked(int count);
    // The set's results cannot be read where they were: "Results unknown · <why>", without a symbol.
    static RunPillSummary unknown(const std::string& why);

    bool operator==(const RunPillSummary&) const = default;

private:
    RunPillSummary() = default;
};

struct RunEnding {
    struct AllGreen {
        bool operator==(const AllGreen&) const = default;
    };
    struct Problems {
        bool operator==(const Problems&) const = default;
    };
    struct Stopped {
        bool operator==(const Stopped&) const = default;
    };
    using Outcome = std::variant<RunProblem, AllGreen, Problems, Stopped>;

    std::string set;
    Outcome outcome;
    std::string summary;
    int seconds = 0;
    std::optional<std::string> firstProblem;  // the first cell of the run that wants a look

    // `problem` only when the run ended with a run error; `states` in the run's order.
    RunEnding(std::string set, const RunPhase& phase, std::optional<RunProblem> problem,
              const std::vector<std::pair<std::string, CellState>>& states, int capturedThisRun, int target,
              int seconds);

    // A stopped run is announced but neither notifies nor asks for attention.
    bool tellsSomeoneAway() const { return !std::holds_alternative<Stopped>(outcome); }

    // Unsettled, failed, signed out.
    static const std::set<CellState::Status>& problemStatuses();
    // Those and needs review.
    static const std::set<CellState::Status>& lookStatuses();

    bool operator==(const RunEnding&) const = default;
};

struct RunReward {
    QUuid id;  // new for every reward, so two rewards are never equal
    int total = 0;
    int frames = 0;
    int devices = 0;
    int languages = 0;
    int seconds = 0;
    std::optional<std::string> statusBarTime;
    std::vector<std::filesystem::path> captures;  // at most three, for the fan
    std::optional<std::string> listing;

    using Picture = std::function<std::optional<std::filesystem::path>(const Cell&)>;
    // `ran` in matrix order; `picture` gives a cell's screenshot file, if any.
    RunReward(int total, const std::vector<Cell>& ran, int seconds, std::optional<std::string> statusBarTime,
              std::optional<std::string> listing, const Picture& picture);

    // "All 24 captured".
    std::string title() const;
    // "3 frames on 2 devices in 1 language, in 1 min 5 s." with no-break spaces
    // in the duration, then the status bar's time when the profile fixes one.
    std::string detail() const;

    bool operator==(const RunReward&) const = default;
};

}  // namespace veltrix::ui
