#pragma once
// The runs, recordings and simulators the feature areas ask the window for.
// The window model implements it.

#include <QUuid>

#include <optional>
#include <string>

namespace veltrix::ui {

class RecorderModel;
class RunController;

class RunRequests {
public:
    virtual ~RunRequests() = default;

    // The routed set's run.
    virtual RunController* run() = 0;
    // Shows that set and runs all of it, through `canRun`.
    virtual void run(const std::string& set) = 0;
    // The run whose log the run-log pane shows.
    virtual RunController* logRun() = 0;
    // Commits typing first; false while anything runs or records, a rename
    // blocks the routed set, or the project has problems.
    virtual bool canRun() = 0;
    // Why the routed set cannot run now; none: it can.
    virtual std::optional<std::string> runBlocked() const = 0;
    virtual void runSignedOut() = 0;
    virtual void runOutOfDate() = 0;
    virtual void openSimulator(const std::string& deviceKey, const std::optional<std::string>& udid = std::nullopt) = 0;
    // The window's folder is the installed sample's.
    virtual bool showsSample() const = 0;
    virtual void startRecording(const std::string& flow) = 0;
    virtual std::optional<std::string> recordBlocked(const std::string& flow) = 0;
    virtual void record(const std::string& flow, const QUuid& fromStep) = 0;
    // The store's recorder when it records the routed flow.
    virtual RecorderModel* recordingHere() const = 0;
};

}  // namespace veltrix::ui
