#pragma once
// The simulators a device slot can be pointed at, listed by the store's
// simulator tool off the main thread each time the menu's button shows
// (nothing without Xcode's developer tools, nothing when listing fails), and
// the choice of one as an ordinary edit of the slot.

#include "VeltrixKit/Simulator/Simctl.h"
#include "VeltrixUI/Support/Task.h"

#include <QObject>

#include <string>
#include <vector>

namespace veltrix::ui {

class RunsStore;

class SimulatorMenuModel : public QObject {
    Q_OBJECT
public:
    SimulatorMenuModel(RunsStore& store, std::string device, QObject* parent = nullptr);

    const std::string& device() const { return device_; }
    const std::vector<SimulatorDevice>& simulators() const { return simulators_; }
    // The button came on screen: lists again; the list stays as it was until the listing ends.
    void load();
    // The button left the screen.
    void cancel() { slot_.cancel(); }
    bool isLoading() const { return slot_.isRunning(); }
    // Points the slot at the simulator of that id, among the listed ones.
    void choose(const std::string& udid);
    // "iPhone 16 Pro · iOS 18.2".
    static std::string label(const SimulatorDevice& device);

signals:
    void simulatorsChanged();

private:
    RunsStore& store_;
    const std::string device_;
    std::vector<SimulatorDevice> simulators_;
    TaskSlot slot_{this};
};

}  // namespace veltrix::ui
