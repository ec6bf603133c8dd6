#pragma once
// The capture-state editor's model, one per project window: the device slot
// chosen as the simulator, whether a copy is under way, the last outcome's
// message, the state whose save sheet is open and the demo-data
// confirmation. Save and restore claim the simulator in the app-wide
// register, copy off the main thread, and report in `message`; the job is
// held by the register itself, so its claim is released and `working`
// cleared when it ends, even after the window has closed.

#include "VeltrixKit/Project/DeviceSlot.h"
#include "VeltrixKit/Simulator/Simctl.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>

namespace veltrix::ui {

class FilesStore;
class RunsStore;

class StatesModel : public QObject {
    Q_OBJECT
public:
    static constexpr const char* holder = "A capture state is being copied";

    using QObject::QObject;

    const std::string& device() const { return device_; }
    void setDevice(std::string device);
    bool working() const { return working_; }
    void setWorking(bool working);
    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message);
    const std::optional<std::string>& saving() const { return saving_; }
    void setSaving(std::optional<std::string> saving);
    bool confirmed() const { return confirmed_; }
    void setConfirmed(bool confirmed);

    // The simulator tool the copies go through: the system's, unless a test scripts it.
    Simctl simctl{std::make_shared<SystemProcessRunner>()};

    // The app's files on the chosen simulator into the state's folder; closes
    // the save sheet. Nothing without a project or a chosen slot.
    void save(const std::string& name, FilesStore& files, RunsStore& runs);
    // The state's folder onto the chosen simulator.
    void restore(const std::string& name, FilesStore& files, RunsStore& runs);

signals:
    void deviceChanged();
    void workingChanged();
    void messageChanged();
    void savingChanged();
    void confirmedChanged();

private:
    struct Outcome {
        std::string message;
        bool refreshes = false;  // the environment facts are read again
    };
    // Claims the slot's simulator, runs `copy` off the main thread and then,
    // back on it, reports, releases the claim and clears `working`. `copy`
    // catches its own failures.
    void withSimulator(const DeviceSlot& slot, RunsStore& runs, std::function<Outcome()> copy);

    std::string device_;
    bool working_ = false;
    std::optional<std::string> message_;
    std::optional<std::string> saving_;
    bool confirmed_ = false;
};

}  // namespace veltrix::ui
