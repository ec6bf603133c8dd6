#pragma once
// What the status bar preview draws for a status bar: values left absent
// ("as is") as neutral placeholders, a dashed time, full bars and a full
// battery. The bars are drawn by count, since the icon set has no symbols
// with a variable value.

#include "VeltrixKit/Project/StatusBar.h"

#include <QString>

#include <optional>

namespace veltrix::ui {

struct StatusBarLook {
    static constexpr int cellularBarCount = 4;
    static constexpr int wifiArcCount = 3;

    QString time;
    std::optional<QString> date;     // none: not drawn
    std::optional<QString> carrier;  // none: not drawn
    // The symbols' values, 0 to 1 as the profile gives them (cellularBars × 0.25, wifiBars ÷ 3).
    double cellular = 1;
    double wifi = 1;
    QString battery;               // "battery.100percent" or "battery.100percent.bolt"
    std::optional<QString> level;  // the battery level, no percent sign
    QString accessibleName;

    static StatusBarLook of(const StatusBar& bar);
    // Bars and arcs to fill, the value clamped to the symbol.
    int cellularBars() const;
    int wifiArcs() const;

    bool operator==(const StatusBarLook&) const = default;
};

}  // namespace veltrix::ui
