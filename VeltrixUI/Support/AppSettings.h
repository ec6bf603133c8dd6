#pragma once
// The typed view of the application's preferences, and the launch plan made
// from them once per process. Values outside their range, or of another
// type, read as the default; reading never writes.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix::ui {

class UserDefaults;

struct SettleDefaults {
    double timeout = 15;
    double minimumWait = 1.0;
    int stableFrames = 3;
    double threshold = 0.0002;
    double pollInterval = 0.2;
    bool operator==(const SettleDefaults&) const = default;
};

class AppSettings {
public:
    enum class AtLaunch { reopenProjects, showWelcome };
    enum class Pane { general, capture, tools, updates };

    static constexpr const char* atLaunchKey = "AtLaunch";
    static constexpr const char* notifyKey = "NotifyWhenRunsFinish";
    static constexpr const char* dockBadgeKey = "ShowDockBadge";
    static constexpr const char* keepBootedKey = "KeepSimulatorsBooted";
    static constexpr const char* keepAwakeKey = "KeepMacAwake";
    static constexpr const char* settleTimeoutKey = "NewProjectSettleTimeout";
    static constexpr const char* settleFramesKey = "NewProjectSettleStableFrames";
    static constexpr const char* settleThresholdKey = "NewProjectSettleThreshold";
    static constexpr const char* openAtQuitKey = "ProjectsOpenAtQuit";
    static constexpr const char* paneKey = "settingsPane";

    explicit AppSettings(UserDefaults& defaults) : defaults_(defaults) {}

    AtLaunch atLaunch() const;
    bool notifiesWhenRunsFinish() const { return flag(notifyKey); }
    bool showsDockBadge() const { return flag(dockBadgeKey); }
    bool keepsSimulatorsBooted() const { return flag(keepBootedKey); }
    bool keepsMacAwake() const { return flag(keepAwakeKey); }
    SettleDefaults newProjectSettle() const;
    Pane pane() const;

    void noteOpenAtQuit(const std::vector<std::filesystem::path>& folders);
    std::vector<std::filesystem::path> openAtQuit() const;

    static std::string_view rawValue(AtLaunch value);
    static std::string_view rawValue(Pane pane);
    static std::optional<Pane> pane(std::string_view raw);

private:
    bool flag(const char* key) const;
    UserDefaults& defaults_;
};

struct LaunchPlan {
    std::vector<std::filesystem::path> projects;
    bool showsWelcome = true;

    // Remembered folders that still hold a project.json, unless windows are
    // not restored or the user starts with the welcome window.
    static LaunchPlan make(const AppSettings& settings, bool restoresWindows);
    // This process's plan, fixed on first use.
    static const LaunchPlan& atLaunch();
    bool operator==(const LaunchPlan&) const = default;
};

}  // namespace veltrix::ui
