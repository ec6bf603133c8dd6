#pragma once
// The engine behind recording a flow on a live simulator, bound to one cell:
// prepares its simulator, plays flow steps from a fresh start, taps and
// swipes, and reads each settled screen back. Link finding and the link probe
// run on the same object. Operations run one at a time.

#include "VeltrixKit/Capture/AccessibilityDriver.h"
#include "VeltrixKit/Capture/ClockPlan.h"
#include "VeltrixKit/Capture/FlowPlayer.h"
#include "VeltrixKit/Capture/ScreenGeometry.h"
#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/PackageSettings.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Recording/FlowRecording.h"
#include "VeltrixKit/Recording/LinkCheckOutcome.h"
#include "VeltrixKit/Recording/LinkGuesser.h"
#include "VeltrixKit/Recording/ScreenIdentity.h"
#include "VeltrixKit/Simulator/Simctl.h"
#include "VeltrixKit/Simulator/SimulatorLock.h"

#include <QPointF>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veltrix {

struct RecordedScreen {
    Screen elements{};
    // The app in front when it is not the app under capture ("" when it has no name).
    std::optional<std::string> otherApp = std::nullopt;

    ScreenGeometry geometry() const { return ScreenGeometry(elements); }
    bool operator==(const RecordedScreen&) const = default;
};

struct LinkFinding {
    std::optional<std::string> link = std::nullopt;
    std::optional<std::vector<FlowStep>> steps = std::nullopt;
    bool wholeWay = true;
    std::vector<std::pair<std::string, LinkCheckOutcome>> tried{};
    bool remembersScreen = false;

    bool metOpenPrompt() const;
    bool operator==(const LinkFinding&) const = default;
};

struct ProbeResult {
    LinkCheckOutcome outcome{};
    std::optional<Screen> tree = std::nullopt;
    bool operator==(const ProbeResult&) const = default;
};

class FlowRecorder {
public:
    using Log = std::function<void(const std::string&)>;
    // (attempt, total, link), just before each link is tried.
    using Progress = std::function<void(int, int, const std::string&)>;

    struct Screens {
        std::optional<Screen> destination = std::nullopt;
        std::optional<Screen> beforeLastTap = std::nullopt;
    };

    // The recorder's own settle parameters; the project's are not used.
    static constexpr SettleOptions settle{8.0, 0.4, 2, 0.0002, 0.15};
    static constexpr double swipePause = 0.5;
    static constexpr double readPause = 0.4;
    static constexpr double flowLinkClaimTimeout = 60;
    static constexpr double webLinkClaimTimeout = 20;
    static constexpr double longestProbeWait = 12;
    static constexpr double probePollInterval = 0.5;
    static constexpr double unchangedScreenAfter = 2.5;

    // Without a driver, AXe is located on first use and run through the simulator tool's runner.
    FlowRecorder(ProjectBundle bundle, Cell cell, Simctl simctl,
                 std::shared_ptr<AccessibilityDriver> accessibility = nullptr, Log log = {});
    virtual ~FlowRecorder() = default;
    FlowRecorder(const FlowRecorder&) = delete;
    FlowRecorder& operator=(const FlowRecorder&) = delete;

    ProjectBundle bundle;
    Cell cell;
    Simctl simctl;
    std::shared_ptr<AccessibilityDriver> accessibility;
    Log log;
    std::optional<SimulatorDevice> device = std::nullopt;
    std::optional<ClockPlan> clock = std::nullopt;
    PackageSettings package{};
    std::optional<Screen> bareLaunch = std::nullopt;
    // Time for the player, the probe and the pauses; tests run the long waits at once.
    std::shared_ptr<FlowClock> flowClock = FlowClock::system();
    // Where the app-clock library is built; the default cache when absent.
    std::optional<std::filesystem::path> clockLibraryCache = std::nullopt;

    const Project& project() const { return bundle.project; }
    const std::string& bundleID() const { return bundle.project.app.bundleID; }
    std::string udid() const { return device ? device->udid : std::string(); }

    // Takes the simulator's cross-process lock before anything on it changes
    // and keeps it until `releaseSimulator`: SimulatorBusy while another
    // Veltrix process (or another recording) holds it.
    virtual SimulatorDevice prepare(const Cancellation& cancellation = {});
    // Lets the simulator go; the recording's last call is over.
    void releaseSimulator();
    virtual FlowPlayer::LaunchEnvironment environment() const;
    virtual void freshStart(const Cancellation& cancellation = {});
    virtual FlowPlayer player(double linkClaimTimeout) const;
    virtual RecordedScreen play(const std::vector<FlowStep>& steps, const Cancellation& cancellation = {});
    virtual RecordedScreen tap(QPointF point, const Cancellation& cancellation = {});
    virtual RecordedScreen swipe(QPointF from, QPointF to, const Cancellation& cancellation = {});
    virtual RecordedScreen settledScreen(const Cancellation& cancellation = {});

    // Links: sources, the probe and the search.
    virtual LinkGuesser::Sources linkSources(const Cancellation& cancellation = {});
    virtual std::optional<std::string> launchArgument() const;
    virtual LinkCheckOutcome check(const std::string& link, const LaunchStep& launch, const std::vector<FlowStep>& then,
                                   const ElementQuery& destination, const std::optional<Screen>& screen,
                                   const Cancellation& cancellation = {});
    virtual ProbeResult probe(const std::optional<std::string>& link, const LaunchStep& launch,
                              const std::vector<FlowStep>& then, const ElementQuery& destination,
                              const std::optional<Screen>& screen, const Cancellation& cancellation = {});
    virtual LinkFinding findLink(const std::vector<FlowStep>& steps, const std::optional<std::string>& heading,
                                 const Screens& screens, const Progress& onProgress = {},
                                 const Cancellation& cancellation = {});

    static bool sameScreen(const Screen& a, const Screen& b) { return ScreenIdentity::sameScreen(a, b); }
    static bool sameContent(const Screen& a, const Screen& b) { return ScreenIdentity::sameContent(a, b); }
    // The cancel button of the "Open in …?" sheet: the first of exactly two buttons inside the first sheet.
    static std::optional<QPointF> openPromptCancel(const Screen& elements);

protected:
    void say(const std::string& line) const {
        if (log) log(line);
    }
    std::recursive_mutex mutex_;
    std::optional<SimulatorLock> simulatorLock_;

private:
    ProbeResult poll(const std::optional<std::string>& link, const ElementQuery& destination,
                     const std::optional<Screen>& screen, const Cancellation& cancellation);
};

}  // namespace veltrix
