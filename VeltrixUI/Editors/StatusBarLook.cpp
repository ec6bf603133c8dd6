/*
 * Turns a profile's status bar settings into the texts and fractions a preview draws; the
 * fractions become whole bars and arcs only when the count methods are called.
 */
#include "VeltrixUI/Editors/StatusBarLook.h"

#include <algorithm>
#include <cmath>

namespace veltrix::ui {
namespace {

std::optional<QString> shownText(const std::optional<std::string>& value) {
    if (!value || value->empty()) return std::nullopt;
    return QString::fromStdString(*value);
}

// Rounds to the nearest whole bar, so 0.75 of 4 bars gives 3 and a third of 3 arcs gives 1; the
// clamp keeps a value outside 0 to 1 from asking for bars the symbol lacks.
int filled(double value, int count) { return std::clamp(static_cast<int>(std::lround(value * count)), 0, count); }

}  // namespace

StatusBarLook StatusBarLook::of(const StatusBar& bar) {
    StatusBarLook look;
    look.time = bar.time ? QString::fromStdString(*bar.time) : QStringLiteral("--:--");
    look.date = shownText(bar.date);
    look.carrier = shownText(bar.operatorName);
    // Not clamped here: 5 bars are kept as 1.25 and drawn as 4.
    look.cellular = bar.cellularBars ? *bar.cellularBars * 0.25 : 1.0;
    look.wifi = bar.wifiBars ? *bar.wifiBars / 3.0 : 1.0;
    look.battery = bar.batteryState == "charging" ? QStringLiteral("battery.100percent.bolt")
                                                  : QStringLiteral("battery.100percent");
    if (bar.batteryLevel) look.level = QString::number(*bar.batteryLevel);
    look.accessibleName =
        "Status bar preview: " + (bar.time ? QString::fromStdString(*bar.time) : QStringLiteral("the real time")) +
        ", battery " + look.level.value_or(QStringLiteral("as is"));
    return look;
}

int StatusBarLook::cellularBars() const { return filled(cellular, cellularBarCount); }
int StatusBarLook::wifiArcs() const { return filled(wifi, wifiArcCount); }

}  // namespace veltrix::ui
