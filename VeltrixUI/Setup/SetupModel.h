#pragma once
// The pre-run setup checklist of one capture set's cells: the report narrowed
// to them, the checks run again on request, the fixes that need work
// (creating a simulator, installing a build) with each fix's failure, and the
// held-back run, started by itself once a check finds its cells ready. The
// store makes one through the factory the window installs and shows it as its
// setup sheet; the checklist, its fix buttons and the capture setup guide
// show and drive it. Main thread only; the engine's calls run in one task
// slot, whose newest task alone lands.

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Simulator/Setup.h"
#include "VeltrixKit/Simulator/Simctl.h"
#include "VeltrixUI/ProjectStore/StoreRuns.h"
#include "VeltrixUI/Support/Task.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

class FilesStore;
class RunsStore;

class SetupModel : public QObject, public std::enable_shared_from_this<SetupModel> {
    Q_OBJECT
public:
    struct FixFailure {
        std::string message;
        std::optional<std::string> details;
        bool operator==(const FixFailure&) const = default;
    };
    // Where a build chosen in the build picker goes.
    struct InstallTarget {
        std::string check;
        std::string udid;
        bool operator==(const InstallTarget&) const = default;
    };
    struct InstallChoices {
        std::optional<std::filesystem::path> projectBuild;
        bool choose = false;
        bool operator==(const InstallChoices&) const = default;
    };

    static constexpr const char* installHolder = "A build is being installed";

    // `projectBuild` starts as the store bundle's build.
    SetupModel(FilesStore& files, RunsStore& runs, SetupRequest request, QObject* parent = nullptr);
    ~SetupModel() override;
    // The factory the window installs on its store; a review's model checks at once.
    static std::function<std::shared_ptr<SetupModel>(SetupRequest)> factory(FilesStore& files, RunsStore& runs);

    // ---- Observed

    const SetupReport& report() const { return report_; }
    bool isChecking() const { return isChecking_; }
    // The id of the check whose fix runs.
    const std::optional<std::string>& working() const { return working_; }
    const std::optional<std::filesystem::path>& projectBuild() const { return projectBuild_; }
    const std::map<std::string, FixFailure>& errors() const { return errors_; }
    const std::optional<InstallTarget>& installTarget() const { return installTarget_; }
    void setInstallTarget(std::optional<InstallTarget> target);
    bool isPickingBuild() const { return isPickingBuild_; }
    void setPickingBuild(bool picking);
    // Closed: results that arrive later are dropped.
    bool isOver() const { return isOver_; }
    const std::vector<SimulatorDevice>& simulators() const { return simulators_; }
    void setSimulators(std::vector<SimulatorDevice> simulators);

    // ---- Fixed at creation

    FilesStore& files() const { return files_; }
    RunsStore& runs() const { return runs_; }
    const std::string& set() const { return set_; }
    const std::vector<Cell>& cells() const { return cells_; }
    bool runsWhenReady() const { return runsWhenReady_; }
    const std::optional<ProjectBundle>& bundle() const { return bundle_; }

    // ---- Operations

    // Refused while checking, while a fix works, once over, or without a run bundle.
    void checkAgain();
    void createSimulator(const std::string& check, const std::string& device, const std::string& name,
                         const DeviceTypeChoice& deviceType, const RuntimeChoice& runtime);
    InstallChoices installChoices(const std::string& check) const;
    static InstallChoices installChoices(const std::optional<std::filesystem::path>& projectBuild, bool failed);
    void install(const std::filesystem::path& build, const InstallTarget& target);
    // A fix that did its work outside the model failed; its row says why.
    void noteFailure(const std::string& check, const std::string& message);
    // Ends the checklist: late results are dropped and the sheet goes.
    void finish();
    // What a finished check does on the main thread: the full report goes to
    // the store, narrowed to the cells here, with the simulators it listed.
    void landCheck(SetupReport full, const Project& project,
                   std::optional<std::vector<SimulatorDevice>> simulators = std::nullopt);

    // ---- Derived

    // The failed checks with the passed Xcode, runtime and screen reader
    // checks, in report order, then those not checked yet.
    std::vector<SetupCheck> rows() const;
    // The cells no problem blocks; none when nothing is in the way.
    std::vector<Cell> runnableCells() const;
    // The held-back run's bundle with the working copy's device slots, else the store's.
    std::optional<ProjectBundle> runBundle() const;
    // "3 things to fix before app-store can run".
    static std::string title(int problems, const std::string& set);

signals:
    void reportChanged();
    void isCheckingChanged();
    void workingChanged();
    void projectBuildChanged();
    void errorsChanged();
    void isPickingBuildChanged();
    // For tests: the simulators were listed anew.
    void simulatorsChanged();

private:
    void continueIfReady();
    void fixFailed(const std::string& check, const std::string& message, const std::optional<std::string>& details);
    void setWorking(std::optional<std::string> working);
    void setErrors(std::map<std::string, FixFailure> errors);
    void forget(const std::string& check);
    // Clears the store's sheet while it is this checklist.
    void dismiss();

    FilesStore& files_;
    RunsStore& runs_;
    const std::string set_;
    const std::vector<Cell> cells_;
    const bool runsWhenReady_;
    const std::optional<ProjectBundle> bundle_;
    SetupReport report_;
    bool isChecking_ = false;
    std::optional<std::string> working_;
    std::optional<std::filesystem::path> projectBuild_;
    std::map<std::string, FixFailure> errors_;
    std::optional<InstallTarget> installTarget_;
    bool isPickingBuild_ = false;
    bool isOver_ = false;
    std::vector<SimulatorDevice> simulators_;
    TaskSlot task_{this};
};

}  // namespace veltrix::ui
