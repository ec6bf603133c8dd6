#pragma once
// The status bar the device draws over the top of the app's screen, from the
// accumulated overrides of state.json.

#include <QDateTime>
#include <QJsonObject>
#include <QSizeF>
#include <QString>

class QPainter;

namespace standin {

struct StatusBarContent {
    QString time;          // shown as given
    bool cellular = true;  // "notSupported" hides the bars
    int cellularBars = 4;
    QString dataNetwork;  // empty or "wifi": Wi-Fi arcs; "hide": nothing; else its name
    bool wifiActive = true;
    int wifiBars = 3;
    QString operatorName;
    QString batteryState;  // "charging", "charged", "discharging" or empty
    int batteryLevel = 100;
    bool operator==(const StatusBarContent&) const = default;
};

// The overrides on top of the defaults; now gives the time when none is set
// (and the local time of an ISO 8601 override).
StatusBarContent statusBarContent(const QJsonObject& overrides, const QDateTime& now);

// The strip's height in points for a screen in points: tall phones have a
// taller strip than tablets.
double statusBarHeight(QSizeF screen);

// Draws into the top strip, in point coordinates; the middle of the strip
// (where the camera housing sits) stays clear.
void paintStatusBar(QPainter& painter, QSizeF screen, const StatusBarContent& content, bool dark);

}  // namespace standin
