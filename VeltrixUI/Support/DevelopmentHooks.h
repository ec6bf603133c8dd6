#pragma once
// Switches for development and for pictures of the application itself, read
// from the environment when asked (the pretended notification permission
// once). Values are compared exactly; any other value counts as unset.

#include "VeltrixUI/Values/NotificationPermission.h"
#include "VeltrixUI/Values/WindowRouting.h"

#include <QRect>
#include <QString>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix::ui {

class PretendNotifications {
public:
    explicit PretendNotifications(bool denied) : denied_(denied) {}
    bool denied() const { return denied_; }
    bool asked() const { return asked_.load(); }
    void markAsked() { asked_.store(true); }
    NotificationPermission permission() const;

private:
    const bool denied_;
    std::atomic<bool> asked_{false};
};

struct ScreenInfo {
    QString name;
    QRect visible;
};

namespace DevelopmentHooks {

std::optional<std::filesystem::path> clockCache();     // LUMENO_CACHE
std::optional<std::filesystem::path> projectToOpen();  // LUMENO_OPEN
bool placeOnBuiltInDisplay();                          // LUMENO_SCREEN=builtin
bool restoresWindows();                                // LUMENO_RESTORE=1 when placed
bool reducesMotion();                                  // LUMENO_REDUCE_MOTION=1
std::optional<ContentRoute> initialSelection();        // LUMENO_SELECT
std::optional<std::string> initialCell();              // LUMENO_CELL
std::optional<std::string> initialFrame();             // LUMENO_FRAME
PretendNotifications* pretendNotifications();          // LUMENO_NOTIFICATIONS
// The application quits once a capture grid has painted with its pictures loaded.
bool quitsOncePainted();  // LUMENO_QUIT_PAINTED=1

// A pretended permission's `denied`: "not-asked" false, "denied" true; else none.
std::optional<bool> pretendsDenied(std::string_view value);

// "<kind>:<name>" or "states".
std::optional<ContentRoute> parseSelection(std::string_view value);
// A leading "~" is the home folder.
std::filesystem::path expandedPath(std::string_view value);
// The first built-in panel ("eDP…", "LVDS…", "DSI…") among the screens.
std::optional<ScreenInfo> builtInDisplay(const std::vector<ScreenInfo>& screens);
// This application's screens, in the platform's order.
std::vector<ScreenInfo> currentScreens();

inline constexpr const char* noBuiltInDisplay = "no built-in display: refusing to show a window";

}  // namespace DevelopmentHooks
}  // namespace veltrix::ui
