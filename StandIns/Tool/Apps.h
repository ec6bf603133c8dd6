#pragma once
// Apps on a stand-in device: the bundles installed in Xcode's container
// layout, their data and app-group containers, and their processes.

#include "StandIns/Tool/DeviceSet.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace standin {

struct AppInfo {
    QString bundleId;
    QString bundlePath;  // the <Name>.app folder
    QString executable;  // absolute path; empty for the system's own apps
    QString displayName;
    QStringList urlSchemes;
    QStringList linkDomains;  // from applinks: entries of the entitlements
    QStringList groups;       // app groups from the entitlements
    bool system = false;
};

// Reads a bundle folder; fails with a sentence when it is not an app.
AppInfo readBundle(const QString& bundlePath);

std::vector<AppInfo> userApps(const Device& device);
// A user app, or one of the runtime's own apps.
std::optional<AppInfo> findApp(const Device& device, const QString& bundleId);

QString entitlementsFile(const QString& bundlePath);

void installApp(const Device& device, DeviceState& state, const QString& bundlePath);

// Container folders; empty when there is none (and create is false).
QString dataContainer(const Device& device, const QString& bundleId, bool create);
QString groupContainer(const Device& device, const QString& groupId, bool create);

// The pid of the app's live process, pruning the record of one that ended.
std::optional<qint64> runningPid(DeviceState& state, const QString& bundleId);

struct LaunchRequest {
    QStringList arguments;
    QProcessEnvironment callerEnvironment;
    bool terminateRunning = false;
};
// Starts the app detached and waits (bounded) for its agent. Returns the pid.
qint64 launchApp(const Device& device, DeviceState& state, const AppInfo& app, const LaunchRequest& request);

// SIGTERM, then SIGKILL. False when the app was not running.
bool terminateApp(DeviceState& state, const QString& bundleId);
void terminateAll(DeviceState& state);

// The lines of "launchctl list" for the device.
QString processList(const Device& device, DeviceState& state);

}  // namespace standin
