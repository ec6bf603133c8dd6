#pragma once
// The capture setup guide's model: one project to check (the sample as the
// application carries it, or a held-back run's), the cells the report is
// narrowed to and the last report, from which the guide's four steps read
// their results. A newer check always wins: a check that was superseded or
// interrupted publishes nothing. Main thread only.

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/Project.h"
#include "VeltrixKit/Simulator/Setup.h"
#include "VeltrixKit/Simulator/SetupChecker.h"
#include "VeltrixUI/Support/Task.h"

#include <QObject>

#include <optional>
#include <vector>

namespace veltrix::ui {

class CaptureSetupModel : public QObject {
    Q_OBJECT
public:
    // What opens the guide's window, and the window's scene.
    static constexpr const char* openerTitle = "Set Up Capture…";
    static constexpr const char* scene = "capture-setup";

    // Without `cells`: the sample's first capture in the project, when it has one.
    CaptureSetupModel(std::optional<Project> project, std::optional<std::vector<Cell>> cells, SetupChecker checker,
                      QObject* parent = nullptr);
    ~CaptureSetupModel() override;
    // A checker over the simulator tool and the user's simulators.
    static SetupChecker standardChecker();

    const std::optional<Project>& project() const { return project_; }
    const std::vector<Cell>& cells() const { return cells_; }
    const SetupReport& report() const { return report_; }
    bool isChecking() const { return isChecking_; }

    // Starts a check, superseding the one under way (the task slot's newest
    // task alone lands); nothing without a project.
    void check();
    // The check under way publishes nothing; it still ends `isChecking`.
    void interrupt();

    // ---- The guide's steps, read from the report

    std::optional<SetupCheck> xcode() const { return xcode(report_); }
    std::vector<SetupCheck> components() const { return components(report_); }
    std::vector<SetupCheck> inspectionFailures() const { return inspectionFailures(report_); }
    SetupCheck::Result componentsResult() const { return componentsResult(report_); }
    SetupCheck::Result simulatorResult() const { return simulatorResult(report_); }
    // No check running, cells to capture, Xcode passed and its components ready.
    bool canContinue() const;

    static std::optional<SetupCheck> xcode(const SetupReport& report);
    // The runtime and licence checks.
    static std::vector<SetupCheck> components(const SetupReport& report);
    static std::vector<SetupCheck> inspectionFailures(const SetupReport& report);
    static SetupCheck::Result componentsResult(const SetupReport& report);
    // Passed only when there are simulator and app checks and all passed; never failed.
    static SetupCheck::Result simulatorResult(const SetupReport& report);

signals:
    void reportChanged();
    void isCheckingChanged();

private:
    const std::optional<Project> project_;
    const std::vector<Cell> cells_;
    const SetupChecker checker_;
    SetupReport report_;
    bool isChecking_ = false;
    TaskSlot task_{this};
};

}  // namespace veltrix::ui
