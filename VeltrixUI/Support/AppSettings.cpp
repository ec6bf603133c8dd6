/*
 * Turns stored preferences into typed values, falling back to a default whenever a value is
 * missing or unusable. `LaunchPlan` builds on this: it reads the launch choice and the folders
 * noted at the last quit, and settles once per process what to open.
 */
#include "VeltrixUI/Support/AppSettings.h"

#include "VeltrixUI/Support/DevelopmentHooks.h"
#include "VeltrixUI/Support/UserDefaults.h"

#include <cmath>
#include <system_error>

namespace veltrix::ui {

AppSettings::AtLaunch AppSettings::atLaunch() const {
    // A missing or unknown string counts as reopening the projects.
    return defaults_.string(atLaunchKey) == "showWelcome" ? AtLaunch::showWelcome : AtLaunch::reopenProjects;
}

// A switch that was never stored reads as on.
bool AppSettings::flag(const char* key) const { return defaults_.boolean(key).value_or(true); }

SettleDefaults AppSettings::newProjectSettle() const {
    SettleDefaults settle;
    // NaN already fails the comparison with 0; `isfinite` is there to turn away infinity.
    if (const auto timeout = defaults_.number(settleTimeoutKey); timeout && *timeout > 0 && std::isfinite(*timeout))
        settle.timeout = *timeout;
    // Stored numbers are doubles, so 3.0 gives 3 while 2.5 keeps the default. The upper bound
    // keeps the cast within the range of `int`.
    if (const auto frames = defaults_.number(settleFramesKey);
        frames && *frames >= 1 && *frames <= 1e9 && std::floor(*frames) == *frames)
        settle.stableFrames = static_cast<int>(*frames);
    // Both ends are allowed, and NaN fails the comparisons and keeps the default.
    if (const auto threshold = defaults_.number(settleThresholdKey); threshold && *threshold >= 0 && *threshold <= 1)
        settle.threshold = *threshold;
    return settle;
}

AppSettings::Pane AppSettings::pane() const {
    const auto raw = defaults_.string(paneKey);
    return raw ? pane(*raw).value_or(Pane::general) : Pane::general;
}

void AppSettings::noteOpenAtQuit(const std::vector<std::filesystem::path>& folders) {
    DefaultsList paths;
    for (const auto& folder : folders) paths.push_back(folder.string());
    // Replaces the whole earlier list, so an empty `folders` leaves nothing to reopen.
    defaults_.set(openAtQuitKey, paths);
}

std::vector<std::filesystem::path> AppSettings::openAtQuit() const {
    std::vector<std::filesystem::path> folders;
    for (const std::string& path : defaults_.list(openAtQuitKey).value_or(DefaultsList{})) folders.emplace_back(path);
    return folders;
}

std::string_view AppSettings::rawValue(AtLaunch value) {
    return value == AtLaunch::showWelcome ? "showWelcome" : "reopenProjects";
}

std::string_view AppSettings::rawValue(Pane pane) {
    switch (pane) {
    case Pane::general: return "general";
    case Pane::capture: return "capture";
    case Pane::tools: return "tools";
    case Pane::updates: return "updates";
    }
    return "general";
}

std::optional<AppSettings::Pane> AppSettings::pane(std::string_view raw) {
    // Matching through `rawValue` keeps both directions in step, but a new pane must join this
    // list too, or its stored name will not be recognised.
    for (Pane pane : {Pane::general, Pane::capture, Pane::tools, Pane::updates})
        if (rawValue(pane) == raw) return pane;
    return std::nullopt;
}

LaunchPlan LaunchPlan::make(const AppSettings& settings, bool restoresWindows) {
    LaunchPlan plan;
    if (restoresWindows && settings.atLaunch() == AppSettings::AtLaunch::reopenProjects)
        for (const auto& folder : settings.openAtQuit()) {
            std::error_code error;
            // The overload with an error code does not throw, so a folder that cannot be reached
            // is simply left out.
            if (std::filesystem::is_regular_file(folder / "project.json", error)) plan.projects.push_back(folder);
        }
    // The welcome window also appears when projects were to reopen but none of them is left.
    plan.showsWelcome = plan.projects.empty();
    return plan;
}

const LaunchPlan& LaunchPlan::atLaunch() {
    static const LaunchPlan plan = make(AppSettings(UserDefaults::standard()), DevelopmentHooks::restoresWindows());
    return plan;
}

}  // namespace veltrix::ui
