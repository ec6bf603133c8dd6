#pragma once
// The stand-in simulator's device set on disk, in Xcode's layout under the
// user's home folder, with the tool's own live state beside each device.

#include "StandIns/Tool/Catalog.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <stdexcept>
#include <vector>

namespace standin {

// A failure the tool reports with a sentence on standard error and a
// non-zero exit status.
class ToolError : public std::runtime_error {
public:
    ToolError(int status, const QString& message) : std::runtime_error(message.toStdString()), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};
[[noreturn]] void fail(const QString& message, int status = 1);

QString homeFolder();
QString coreSimulatorFolder();
QString devicesFolder();
QString standInFolder();  // the tool's own files: runtimes, device-type bundles
QString runtimeRoot(const Runtime& runtime);
QString deviceTypeBundle(const DeviceType& type);

// Lays down the runtimes, device types and the default simulators the first
// time any command needs them.
void ensureDeviceSet();

struct Device {
    QString udid;
    QString name;
    const DeviceType* type = nullptr;
    const Runtime* runtime = nullptr;
    QString dir;

    QString dataDir() const { return dir + QStringLiteral("/data"); }
};

std::vector<Device> listDevices();
// Fails with "Invalid device: <udid>" for anything that names no device.
Device findDevice(const QString& udid);
Device createDevice(const QString& name, const DeviceType& type, const Runtime& runtime);
// Xcode's own record of the device (device.plist), with its boot state.
void writeDeviceRecord(const Device& device, bool booted);

// An exclusive flock held for the lifetime of the object.
class FileLock {
public:
    explicit FileLock(const QString& path);
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    int fd_ = -1;
};

// The live state of one device (standin/state.json), read at construction
// and written atomically by save(). Hold the device lock around both.
class DeviceState {
public:
    explicit DeviceState(const Device& device);
    void save();

    QJsonObject& json() { return obj_; }
    const QJsonObject& json() const { return obj_; }
    QString string(const char* key) const { return obj_.value(QLatin1String(key)).toString(); }
    void set(const char* key, const QJsonValue& value) { obj_.insert(QLatin1String(key), value); }
    void remove(const char* key) { obj_.remove(QLatin1String(key)); }

    bool booted() const { return string("state") == QLatin1String("Booted"); }
    QString front() const { return string("front"); }

private:
    QString path_;
    QJsonObject obj_;
    QByteArray onDisk_;  // what the file held when read, so an unchanged state is not written again
};

// Serialises every call on one device.
class DeviceLock : public FileLock {
public:
    explicit DeviceLock(const Device& device);
};

// Runs fn under the device lock when the device is booted (else fails with
// the given sentence and status), and saves the state fn changed, also when
// fn fails part-way.
void withBootedDevice(const Device& device, const QString& notBooted, int status,
                      const std::function<void(const Device&, DeviceState&)>& fn);

}  // namespace standin
