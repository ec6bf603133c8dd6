#pragma once
// What the system's screens are made of, shared by the screen reads and the
// drawing of those screens.

#include "StandIns/DeviceAgent/AgentClient.h"
#include "StandIns/Tool/DeviceSet.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRectF>

namespace standin::screen {

extern const QString springboardId;
extern const QString safariId;

// The "Open in" prompt (and an alert), in points, centred on the screen.
struct PromptLayout {
    QRectF sheet, title, cancel, open;
};
PromptLayout promptLayout(const Device& d);

QRectF screenRect(const Device& d);
QJsonObject node(const char* type, const QString& label, const QRectF& r, const QJsonArray& children = {});
QJsonObject promptState(const DeviceState& state);
QString promptTitle(const Device& device, const QJsonObject& prompt);
QJsonArray homeIcons(const Device& device);
// The status bar's time as the screen shows it.
QString statusTime(const DeviceState& state);

// axe's sentence for a device that is not booted.
inline QString axeNotBooted(const Device& d) {
    return QStringLiteral("Error: Simulator %1 is not booted.").arg(d.udid);
}

AgentRecord requireAgent(const Device& device, DeviceState& state, const QString& bundleId);
QByteArray askAgent(const Device& device, const AgentRecord& agent, const QJsonObject& request);

}  // namespace standin::screen

namespace standin {

// The pictures the tool draws itself: the system's screens and the prompt or
// alert over an app. The program without the GUI library hands the whole
// command over to its drawing twin for these.
QByteArray drawnScreenshot(const Device& device, DeviceState& state);
// Motion JPEG frames on standard output until the reader goes away.
int streamVideo(const Device& device, double fps, double quality, double scale);

}  // namespace standin
