#pragma once
// The devices screen's state: the simulators of this Mac, listed once per
// showing off the main thread (only when full developer tools are
// selected), the rows over the live working copy, the status line, and the
// selection, which is the route. Main thread only.

#include "VeltrixUI/Exports/DeviceRows.h"
#include "VeltrixUI/Support/Task.h"

#include <QObject>
#include <QPointer>

#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

class FilesStore;
class RunsStore;
class WindowState;

class DevicesModel : public QObject {
    Q_OBJECT
public:
    DevicesModel(WindowState& model, FilesStore& files, RunsStore& runs, QObject* parent = nullptr);

    // Lists the simulators; the screen's going away cancels it.
    void load();
    void cancel() { loading_.cancel(); }
    bool isLoading() const { return loading_.isRunning(); }

    const std::vector<SimulatorDevice>& simulators() const { return simulators_; }
    const std::optional<std::string>& loadError() const { return loadError_; }
    std::vector<DeviceRow> rows() const;
    std::string summary() const;

    // The route's slot on the devices route.
    std::optional<std::string> selection() const;
    // Choosing a row routes to it; clearing the selection does nothing.
    void choose(const std::string& name);

signals:
    void simulatorsChanged();

private:
    // The window may go first: `model_` tells, and the faces go with it.
    QPointer<WindowState> model_;
    FilesStore& files_;
    RunsStore& runs_;
    std::vector<SimulatorDevice> simulators_;
    std::optional<std::string> loadError_;
    TaskSlot loading_{this};
};

}  // namespace veltrix::ui
