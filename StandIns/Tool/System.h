#pragma once
// The system side of a stand-in device: what stands in front (an app, the
// home screen, the browser, the "Open in" prompt), how links are routed, and
// the screen reads and touches that go to the app in front through its agent.

#include "StandIns/Tool/DeviceSet.h"

#include <QByteArray>
#include <QProcessEnvironment>

namespace standin {

// Process ids for the system's own screens: above any pid the kernel hands
// out, so they never equal an app's.
inline constexpr qint64 springBoardPid = 4194400;
inline constexpr qint64 safariPid = 4194401;

bool safariOpen(const DeviceState& state);
void closeSafari(DeviceState& state);

// The bundle identifier in front, after noticing apps that have ended.
QString frontmost(const Device& device, DeviceState& state);

QByteArray describeScreen(const Device& device, DeviceState& state);
QByteArray screenshotPng(const Device& device, DeviceState& state);

void touchScreen(const Device& device, DeviceState& state, double x, double y, bool down, bool up,
                 const QProcessEnvironment& env);
void swipeScreen(const Device& device, DeviceState& state, double startX, double startY, double endX, double endY,
                 double duration);

void openUrl(const Device& device, DeviceState& state, const QString& url, const QProcessEnvironment& env);

// Tells every running app that appearance, text size or status bar changed.
void refreshAgents(const Device& device);

}  // namespace standin
