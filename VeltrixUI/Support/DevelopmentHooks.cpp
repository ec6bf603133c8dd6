/*
 * Reads `LUMENO_` environment variables and turns them into choices for a development run: paths,
 * what is selected first, screen placement, motion and pretended notification permission. Small
 * helpers separate unset, empty and exact values, and the public functions build on them. Most
 * read the environment at each call, but the pretended notifications are fixed at the first.
 */
#include "VeltrixUI/Support/DevelopmentHooks.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace veltrix::ui {
namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

// An unset variable equals nothing, and the match is exact: where "1" is accepted, "true" or "01"
// does not count.
bool is(const char* name, std::string_view accepted) { return variable(name) == accepted; }

std::optional<std::string> nonEmpty(const char* name) {
    auto value = variable(name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

}  // namespace

NotificationPermission PretendNotifications::permission() const {
    // A denial wins whether or not permission was asked for.
    if (denied_) return NotificationPermission::denied;
    return asked() ? NotificationPermission::allowed : NotificationPermission::notAsked;
}

namespace DevelopmentHooks {

std::filesystem::path expandedPath(std::string_view value) {
    if (value == "~") return QDir::homePath().toStdString();
    // Both characters are dropped because joining a path that starts with "/" would discard the
    // home folder. Other forms, such as "~name/x", stay as written.
    if (value.starts_with("~/")) return std::filesystem::path(QDir::homePath().toStdString()) / value.substr(2);
    return std::filesystem::path(value);
}

std::optional<std::filesystem::path> clockCache() {
    const auto value = nonEmpty("LUMENO_CACHE");
    if (!value) return std::nullopt;
    return expandedPath(*value);
}

std::optional<std::filesystem::path> projectToOpen() {
    const auto value = nonEmpty("LUMENO_OPEN");
    if (!value) return std::nullopt;
    return expandedPath(*value);
}

bool placeOnBuiltInDisplay() { return is("LUMENO_SCREEN", "builtin"); }

// Windows are restored by default; placing them on the built-in display turns that off unless
// `LUMENO_RESTORE` is "1".
bool restoresWindows() { return !placeOnBuiltInDisplay() || is("LUMENO_RESTORE", "1"); }

bool reducesMotion() { return is("LUMENO_REDUCE_MOTION", "1"); }

bool quitsOncePainted() { return is("LUMENO_QUIT_PAINTED", "1"); }

// Splits at the first colon, so "set:a:b" is the set named "a:b". Kinds are matched exactly, and
// an unknown one gives no route.
std::optional<ContentRoute> parseSelection(std::string_view value) {
    std::string_view first = value;
    std::string_view second;
    if (const auto colon = value.find(':'); colon != std::string_view::npos) {
        first = value.substr(0, colon);
        second = value.substr(colon + 1);
    }
    // Empty pieces are dropped: ":x" is the one piece "x", "set:" the one piece "set".
    if (first.empty()) {
        first = second;
        second = {};
    }
    // Covers both an empty value and a lone ":".
    if (first.empty()) return std::nullopt;
    const std::string name(second);
    // "states" is the one kind that works without a name; "set" or "set:" gives nothing.
    if (second.empty()) {
        if (first == "states") return ContentRoute::state("");
        return std::nullopt;
    }
    if (first == "set") return ContentRoute::set(name);
    if (first == "template") return ContentRoute::templateNamed(name);
    if (first == "flow") return ContentRoute::flow(name);
    if (first == "profile") return ContentRoute::profile(name);
    // Whatever follows "states:" is ignored.
    if (first == "states") return ContentRoute::state("");
    if (first == "state") return ContentRoute::state(name);
    if (first == "device") return ContentRoute::devices(name);
    if (first == "export") return ContentRoute::exportNamed(name);
    return std::nullopt;
}

std::optional<ContentRoute> initialSelection() {
    const auto value = variable("LUMENO_SELECT");
    // An empty variable needs no check here, as `parseSelection` gives no route for it.
    return value ? parseSelection(*value) : std::nullopt;
}

std::optional<std::string> initialCell() { return nonEmpty("LUMENO_CELL"); }
std::optional<std::string> initialFrame() { return nonEmpty("LUMENO_FRAME"); }

// The result is the denied flag, so "not-asked" is false rather than empty; empty means the value
// was not recognised.
std::optional<bool> pretendsDenied(std::string_view value) {
    if (value == "denied") return true;
    if (value == "not-asked") return false;
    return std::nullopt;
}

// Null when the variable is unset or not recognised. The static keeps ownership, so callers must
// not delete the result, and `call_once` lets several threads make the first call.
PretendNotifications* pretendNotifications() {
    static std::once_flag once;
    static std::unique_ptr<PretendNotifications> pretence;
    std::call_once(once, [] {
        const auto value = variable("LUMENO_NOTIFICATIONS");
        if (const auto denied = value ? pretendsDenied(*value) : std::nullopt)
            pretence = std::make_unique<PretendNotifications>(*denied);
    });
    return pretence.get();
}

// Goes by the start of the connector name: "eDP-1" matches, "DP-1" and "HDMI-1" do not. The first
// match in list order wins.
std::optional<ScreenInfo> builtInDisplay(const std::vector<ScreenInfo>& screens) {
    for (const ScreenInfo& screen : screens)
        for (const char* prefix : {"eDP", "LVDS", "DSI"})
            if (screen.name.startsWith(QLatin1String(prefix))) return screen;
    return std::nullopt;
}

std::vector<ScreenInfo> currentScreens() {
    std::vector<ScreenInfo> screens;
    // The available geometry leaves out space the desktop reserves, such as panels.
    for (QScreen* screen : QGuiApplication::screens()) screens.push_back({screen->name(), screen->availableGeometry()});
    return screens;
}

}  // namespace DevelopmentHooks
}  // namespace veltrix::ui
