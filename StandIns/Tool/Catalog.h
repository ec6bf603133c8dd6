#pragma once
// The runtimes and device types the stand-in simulator offers: current
// iPhones and iPads with their real screens.

#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

namespace standin {

struct DeviceType {
    QString identifier;
    QString name;
    QString family;  // "iPhone" or "iPad"
    QSize points;
    int scale;
    int minRuntimeVersion;  // major << 16 | minor << 8, larger is newer

    QSize pixels() const { return points * scale; }
    QString pointSizeText() const { return QStringLiteral("%1x%2").arg(points.width()).arg(points.height()); }
};

struct Runtime {
    QString identifier;
    QString version;
    QString build;
    int encodedVersion;

    // "com.apple.CoreSimulator.SimRuntime.iOS-18-2" reads "iOS 18.2".
    QString name() const;
    bool supports(const DeviceType& type) const { return type.minRuntimeVersion <= encodedVersion; }
};

struct SystemApp {
    QString bundleId;
    QString folder;  // inside the runtime root's Applications
    QString name;
};

const std::vector<DeviceType>& deviceTypes();
const std::vector<Runtime>& runtimes();  // oldest first
const Runtime& newestRuntime();
const std::vector<SystemApp>& systemApps();

// By identifier or by name, as the real tool accepts either.
const DeviceType* findDeviceType(const QString& key);
const Runtime* findRuntime(const QString& key);

inline constexpr const char* safariBundleId = "com.apple.mobilesafari";

}  // namespace standin
