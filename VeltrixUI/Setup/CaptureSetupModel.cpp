/*
 * Checks one fixed project in a task and reads the guide's step results from the last report.
 * check() raises isChecking, the task narrows the checker's report to the cells, and its landing
 * stores that report before it lowers the flag. The step results are computed afresh from a report
 * at each call, so no second copy can fall out of step with it.
 */
#include "VeltrixUI/Setup/CaptureSetupModel.h"

#include "VeltrixKit/Simulator/ProcessRunner.h"
#include "VeltrixKit/Simulator/Simctl.h"
#include "VeltrixKit/Simulator/SimulatorApps.h"
#include "VeltrixPlatform/SampleProject.h"
#include "VeltrixUI/Support/Observed.h"

#include <algorithm>

namespace veltrix::ui {

namespace {

using Result = SetupCheck::Result;

template <class Kind>
bool is(const SetupCheck& check) {
    return std::holds_alternative<Kind>(check.kind);
}

// A list that was passed in wins even when it is empty, and canContinue() then stays false. Only a
// missing list falls back to the sample's first capture, which gives one cell or none.
std::vector<Cell> cellsToCheck(const std::optional<Project>& project, std::optional<std::vector<Cell>> cells) {
    if (cells) return std::move(*cells);
    if (!project) return {};
    if (auto first = SampleProject::firstCapture(*project)) return {*first};
    return {};
}

}  // namespace

// The cells are worked out from project_, because the argument has been moved from by then. This
// needs project_ to stay declared ahead of cells_ in the class.
CaptureSetupModel::CaptureSetupModel(std::optional<Project> project, std::optional<std::vector<Cell>> cells,
                                     SetupChecker checker, QObject* parent)
    : QObject(parent),
      project_(std::move(project)),
      cells_(cellsToCheck(project_, std::move(cells))),
      checker_(std::move(checker)) {}

CaptureSetupModel::~CaptureSetupModel() = default;

SetupChecker CaptureSetupModel::standardChecker() {
    return SetupChecker(Simctl(std::make_shared<SystemProcessRunner>()), SimulatorApps::forUser());
}

void CaptureSetupModel::check() {
    if (!project_) return;
    assign(this, isChecking_, true, &CaptureSetupModel::isCheckingChanged);
    // The work gets copies of the checker, project and cells, so it reads nothing of the model
    // while it runs.
    task_.start(
        [checker = checker_, project = *project_, cells = cells_](const Cancellation& cancellation) {
            std::optional<SetupReport> scoped;
            try {
                SetupReport report = checker.check(project, cancellation);
                // The checker can also return normally after a cancellation; its report is dropped
                // then and `scoped` stays empty.
                if (!cancellation.isCancelled()) scoped = report.scoped(cells, project);
            } catch (const Cancelled&) {
                // An interrupted check lands all the same, to end `isChecking`.
            }
            return scoped;
        },
        [this](std::optional<SetupReport> scoped) {
            // The report goes in first, so whoever hears that checking has ended already reads the
            // new one.
            if (scoped) assign(this, report_, std::move(*scoped), &CaptureSetupModel::reportChanged);
            assign(this, isChecking_, false, &CaptureSetupModel::isCheckingChanged);
        });
}

void CaptureSetupModel::interrupt() { task_.interrupt(); }

// The previous report stays in place during a new check, so the isChecking_ test is what keeps old
// passes from letting the guide go on.
bool CaptureSetupModel::canContinue() const {
    const auto found = xcode();
    return !isChecking_ && !cells_.empty() && found && found->result == Result::passed &&
           componentsResult() == Result::passed;
}

std::optional<SetupCheck> CaptureSetupModel::xcode(const SetupReport& report) {
    for (const SetupCheck& check : report.checks)
        if (is<SetupCheck::Xcode>(check)) return check;
    return std::nullopt;
}

std::vector<SetupCheck> CaptureSetupModel::components(const SetupReport& report) {
    std::vector<SetupCheck> found;
    for (const SetupCheck& check : report.checks)
        if (is<SetupCheck::Runtime>(check) || is<SetupCheck::Licence>(check)) found.push_back(check);
    return found;
}

std::vector<SetupCheck> CaptureSetupModel::inspectionFailures(const SetupReport& report) {
    std::vector<SetupCheck> found;
    for (const SetupCheck& check : report.checks)
        if (is<SetupCheck::InspectionFailed>(check)) found.push_back(check);
    return found;
}

// The order of the tests decides. Nothing counts until Xcode has passed, then an inspection
// failure outweighs whatever the components say. One passed runtime and one licence not checked
// give passed; a single failed one among them gives failed.
Result CaptureSetupModel::componentsResult(const SetupReport& report) {
    const auto found = xcode(report);
    if (!found || found->result != Result::passed) return Result::notChecked;
    if (!inspectionFailures(report).empty()) return Result::failed;
    const auto all = components(report);
    if (all.empty()) return Result::notChecked;
    // A component not checked yet counts as ready here.
    const bool failed =
        std::any_of(all.begin(), all.end(), [](const SetupCheck& c) { return c.result == Result::failed; });
    return failed ? Result::failed : Result::passed;
}

// The first simulator or app check that hasn't passed settles the result: a passed simulator with
// a failed app gives notChecked. `any` keeps a report without such checks from counting as passed.
Result CaptureSetupModel::simulatorResult(const SetupReport& report) {
    bool any = false;
    for (const SetupCheck& check : report.checks) {
        if (!is<SetupCheck::Simulator>(check) && !is<SetupCheck::App>(check)) continue;
        any = true;
        if (check.result != Result::passed) return Result::notChecked;
    }
    return any ? Result::passed : Result::notChecked;
}

}  // namespace veltrix::ui
