// The facts outside the project that make captures stale, the setup report,
// and the small operations built on them.

#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectStore/ProjectStoreFaces.h"

#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/Observed.h"

#include <future>
#include <utility>

namespace veltrix::ui {

namespace {

// What a refresh's background work hands back to the main thread in one piece.
struct Environment {
    EnvironmentFacts facts;
    SetupReport report;
};

}  // namespace

// Works on a copy of the bundle and the checker taken here, so edits made while it runs don't
// reach it. The clock note is loaded before the background work starts; the facts and the report
// land together when it ends.
void ProjectStore::refreshEnvironment() {
    const std::optional<ProjectBundle> current = bundle();
    if (!current) return;
    assign(&faces_->runs.events(), clockNote_, ClockNote::load(ClockNote::file(current->outputRoot())),
           &RunsEvents::clockNoteChanged);
    for (const auto& [set, controller] : runs_) watchManifest(set);

    // Starting anew cancels the refresh under way; a report stored meanwhile
    // by a run start is newer than this one's.
    ++refreshRevision_;
    const int looks = setupLooks_;
    refreshTask_.start(
        [bundle = *current, checker = setupChecker](const Cancellation& cancellation) {
            // Reads the facts beside the setup check. The lambda borrows locals by reference,
            // which holds even if the check throws: a future from std::async waits for its thread
            // when destroyed.
            auto facts = std::async(std::launch::async, [&] {
                return EnvironmentFacts::read(bundle, checker.simctl, checker.apps, cancellation);
            });
            SetupReport report = checker.check(bundle.project, cancellation);
            return Environment{facts.get(), std::move(report)};
        },
        [this, bundle = *current, looks](Environment environment) {
            assign(&faces_->runs.events(), facts_, std::move(environment.facts), &RunsEvents::factsChanged);
            reloadShownRuns(bundle, pending_);
            refreshOutOfDate();
            // If the count was 3 at the start and a run's check has since stored a report, it is
            // now 4: this report is dropped, while the facts above are still taken.
            if (setupLooks_ == looks) storeSetupReport(std::move(environment.report));
            emit faces_->runs.events().environmentRefreshed();
        });
}

void ProjectStore::storeSetupReport(SetupReport report) {
    assign(&faces_->runs.events(), setupReport_, std::optional<SetupReport>(std::move(report)),
           &RunsEvents::setupReportChanged);
    ++setupLooks_;
}

void ProjectStore::reviewSetup(const std::string& set) {
    if (!working_.project || !makeSetupModel) return;
    std::vector<Cell> cells;
    try {
        cells = working_.project->cells(set, MatrixFilter{});
    } catch (const std::exception&) {
        return;
    }
    // Has to come before the cells are moved into the request below. With no report stored yet,
    // the checklist opens on an empty one.
    SetupReport report = setupProblems(cells).value_or(SetupReport{});
    setSheet(ProjectSheet{
        ProjectSheet::Setup{makeSetupModel({set, std::move(cells), std::move(report), false, std::nullopt, true})}});
}

std::optional<SetupReport> ProjectStore::setupProblems(const std::vector<Cell>& cells) const {
    if (!working_.project || !setupReport_) return std::nullopt;
    return setupReport_->scoped(cells, *working_.project);
}

void ProjectStore::point(const std::string& slot, const SimulatorDevice& device,
                         const std::vector<SimulatorDevice>& among) {
    if (!working_.project || !working_.project->devices.contains(slot)) return;
    Project project = *working_.project;
    DeviceSlot& pointed = project.devices.at(slot);
    pointed.simulator = device.name;
    // Both counts include the device itself when it is listed. Two of one name on different
    // runtimes give 2 and 1, so the runtime is pinned and the udid cleared; two on the same
    // runtime give 2 and 2, pinning both; a unique name clears both.
    int sameName = 0;
    int sameRuntime = 0;
    for (const SimulatorDevice& listed : among) {
        if (listed.name != device.name) continue;
        ++sameName;
        if (listed.runtime == device.runtime) ++sameRuntime;
    }
    pointed.runtime = sameName >= 2 ? std::optional(device.runtime) : std::nullopt;
    pointed.udid = sameRuntime >= 2 ? std::optional(device.udid) : std::nullopt;
    setProject(std::move(project));
    // Follows the edit because the refresh copies the working project as it starts.
    refreshEnvironment();
}

std::string ProjectStore::appName() const {
    // The first installed app with a name wins over the project's own; without either the answer
    // is empty.
    for (const auto& [slot, app] : facts_.installed)
        if (app.name) return *app.name;
    return working_.project ? working_.project->app.displayName() : std::string();
}

// As bundle()->outputRoot(), without copying the project: tiles ask on every paint.
std::optional<std::filesystem::path> ProjectStore::outputRoot() const {
    if (!saved_ || !working_.project) return std::nullopt;
    // The root is the saved one but the output is the working copy's, so an unsaved change of
    // output folder already counts.
    return ProjectBundle::resolve(saved_->root, working_.project->output);
}

}  // namespace veltrix::ui
