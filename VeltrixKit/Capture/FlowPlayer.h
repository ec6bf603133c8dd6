#pragma once
// Plays the steps of a flow on one simulator, one step per call: launches with
// the locale and capture environment, links the app must claim, element waits
// by polling the accessibility tree, taps, pauses and scrolls.

#include "VeltrixKit/Capture/AccessibilityDriver.h"
#include "VeltrixKit/Capture/CaptureFailure.h"
#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Project/FlowStep.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/FailureReason.h"
#include "VeltrixKit/Simulator/Simctl.h"

#include <QByteArray>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace veltrix {

// A wait, tap or scroll that gave up before its element was there.
class ElementWaitTimeout : public std::exception {
public:
    ElementWaitTimeout(VeltrixError error, QByteArray tree, ElementWaitFailure failure,
                       std::optional<std::int64_t> swipes = std::nullopt);

    VeltrixError error;
    QByteArray tree;  // the last tree read, byte for byte; empty when none was
    ElementWaitFailure failure;

    // Scrolls count swipes, not seconds, so they say so.
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::string description_;
};

// Where the player's time comes from; tests replace it to run long waits at once.
class FlowClock {
public:
    virtual ~FlowClock() = default;
    // Seconds on the wall clock, for the time-outs.
    virtual double now() const = 0;
    // A cancellable pause; throws Cancelled.
    virtual void sleep(double seconds, const Cancellation& cancellation) const = 0;

    static std::shared_ptr<FlowClock> system();
};

namespace WaitForFramesExperiment {
// LUMENO_EXPERIMENT_WAITFOR_FRAMES of this process, read once.
const std::optional<std::string>& setting();
bool isOn();         // exactly "1"
bool isMeasuring();  // set at all
// Takes a screenshot into a temporary file and deletes it; never throws.
void takeFrame(const Simctl& simctl, const std::string& udid, const Cancellation& cancellation);
}  // namespace WaitForFramesExperiment

struct FlowPlayer {
    using Note = std::function<void(const std::string&)>;
    using LaunchEnvironment = std::function<std::map<std::string, std::string>(const LaunchStep&)>;

    static constexpr double readPause = 0.5;
    static constexpr double linkCheckPause = 1.5;
    static constexpr double firstLinkRetryPause = 2;
    static constexpr double longestLinkRetryPause = 16;
    static constexpr double swipePause = 0.8;
    // How often an element wait asks whether the app still runs.
    static constexpr double appCheckPause = 2;

    FlowPlayer(Simctl simctl, std::shared_ptr<AccessibilityDriver> accessibility, std::string bundleID);

    Simctl simctl;
    std::shared_ptr<AccessibilityDriver> accessibility;
    std::string bundleID;
    double linkClaimTimeout = 60;  // seconds
    Note note = [](const std::string&) {};
    Note log = [](const std::string&) {};
    std::string udid;
    std::shared_ptr<FlowClock> clock = FlowClock::system();

    // Plays one step; `environment` is asked only for a launch step.
    void perform(const FlowStep& step, const std::string& locale, const LaunchEnvironment& environment,
                 const Cancellation& cancellation = {}) const;
    // Opens a link and returns once the app, not the browser, has it.
    void openClaimed(const std::string& url, const Cancellation& cancellation = {}) const;
    // The first matching element; nothing for an absence query.
    std::optional<AccessibilityElement> waitFor(const ElementQuery& query, bool isTap,
                                                const Cancellation& cancellation = {}) const;
    void scroll(const ScrollTarget& target, const Cancellation& cancellation = {}) const;

private:
    void launch(const LaunchStep& step, const std::string& locale, const LaunchEnvironment& environment,
                const Cancellation& cancellation) const;
    std::optional<AccessibilitySnapshot> readable(const Cancellation& cancellation) const;
};

}  // namespace veltrix
