#pragma once
// Runs the preflight checks over the saved captures of one capture set. Reads
// only what capture runs left in the output folder; never a simulator.

#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Preflight/PreflightReport.h"
#include "VeltrixKit/Preflight/ScreenText.h"
#include "VeltrixKit/Project/PreflightSettings.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Project/StatusBar.h"
#include "VeltrixKit/Records/CellRecord.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

// The checks' rules are in PreflightRules.h.
struct PreflightRun;
namespace PreflightRules {
std::vector<PreflightProblem> statusBar(const PreflightRun& run);
}

struct Preflight {
    ProjectBundle bundle{};

    // Reads the set's run manifest (a missing one has no records) and checks
    // its records. Throws VeltrixError for an unknown set, the manifest's read
    // errors, and Cancelled.
    PreflightReport check(std::string_view set, const Cancellation& cancellation = {}) const;
    // Checks the captured and unsettled records of the set's cells, in matrix
    // order. A tree that cannot be read makes its capture unchecked, never an error.
    PreflightReport check(std::string_view set, const std::vector<CellRecord>& records,
                          const Cancellation& cancellation = {}) const;
    // The problems of the records `ids` names, reading only their files and
    // the base-locale trees their translations are compared with: overrides
    // are weighed over every record, strips within what was read.
    PreflightReport check(std::string_view set, const std::vector<CellRecord>& records,
                          const std::set<std::string>& ids, const Cancellation& cancellation = {}) const;

    // The placeholder, number and date findings of one capture, one per
    // check and text item, each reported on the innermost element that shows it.
    static std::vector<PreflightProblem> textProblems(const CellRecord& record, const ScreenText& screen,
                                                      const PreflightSettings& settings);
    // Screens of other locales that still show the base locale's texts.
    static std::vector<PreflightProblem> translationProblems(const std::vector<CellRecord>& records,
                                                             const std::map<std::string, ScreenText>& screens,
                                                             const std::optional<std::string>& baseLocale);
    // Overrides unlike the rest of the set, then strips unlike the others of
    // their device and appearance. Throws only Cancelled.
    std::vector<PreflightProblem> statusBarProblems(const std::vector<CellRecord>& records,
                                                    const Cancellation& cancellation = {}) const;
    // Overrides weighed over `records`, strips compared within `stripped`.
    std::vector<PreflightProblem> statusBarProblems(const std::vector<CellRecord>& records,
                                                    const std::vector<CellRecord>& stripped,
                                                    const Cancellation& cancellation = {}) const;

    // The status-bar override as compact JSON with sorted keys; "" for none
    // or one that does not encode.
    static std::string key(const std::optional<StatusBar>& statusBar);

private:
    // The status-bar rule reads through the run's cache.
    friend std::vector<PreflightProblem> PreflightRules::statusBar(const PreflightRun& run);

    std::vector<PreflightProblem> statusBarProblems(const std::vector<const CellRecord*>& records,
                                                    const std::vector<const CellRecord*>& stripped,
                                                    const Cancellation& cancellation,
                                                    class PreflightCache* cache) const;
    PreflightReport checkAmong(std::string_view set, const std::vector<CellRecord>& records,
                               const std::set<std::string>* ids, const Cancellation& cancellation) const;
};

}  // namespace veltrix
