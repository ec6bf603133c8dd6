#include "StandIns/Tool/DeviceSet.h"

#include "StandIns/DeviceAgent/AgentProtocol.h"
#include "StandIns/Tool/Plist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

namespace standin {

namespace {

// Device state numbers of Xcode's device.plist.
constexpr std::int64_t plistShutdown = 1;
constexpr std::int64_t plistBooted = 3;

bool isUdid(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return re.match(text).hasMatch();
}

void mkpath(const QString& path) {
    if (!QDir().mkpath(path)) fail(QStringLiteral("Could not create the folder %1.").arg(path));
}

void writeSystemApp(const QString& root, const SystemApp& app) {
    const QString dir = root + QStringLiteral("/Applications/") + app.folder;
    mkpath(dir);
    Plist info = Plist::dict();
    info.set("CFBundleIdentifier", app.bundleId);
    info.set("CFBundleDisplayName", app.name);
    info.set("CFBundleName", app.name);
    info.set("CFBundleShortVersionString", QStringLiteral("18.2"));
    info.set("CFBundleVersion", QStringLiteral("8620.1.16.10.11"));
    info.setNode("CFBundleSupportedPlatforms", plistStringArray({QStringLiteral("iPhoneSimulator")}));
    info.writeFile(dir + QStringLiteral("/Info.plist"));
}

void writeDeviceTypeBundle(const DeviceType& type) {
    const QString resources = deviceTypeBundle(type) + QStringLiteral("/Contents/Resources");
    mkpath(resources);
    plist_t display = plist_new_dict();
    plist_dict_set_item(display, "width", plist_new_uint(static_cast<uint64_t>(type.pixels().width())));
    plist_dict_set_item(display, "height", plist_new_uint(static_cast<uint64_t>(type.pixels().height())));
    plist_dict_set_item(display, "scale", plist_new_uint(static_cast<uint64_t>(type.scale)));
    plist_t displays = plist_new_array();
    plist_array_append_item(displays, display);
    plist_t capabilities = plist_new_dict();
    plist_dict_set_item(capabilities, "displays", displays);
    Plist top = Plist::dict();
    top.setNode("capabilities", capabilities);
    top.writeFile(resources + QStringLiteral("/capabilities.plist"));
}

std::optional<Device> readDevice(const QString& dir) {
    const Plist record = Plist::readFile(dir + QStringLiteral("/device.plist"));
    if (!record.isDict()) return std::nullopt;
    Device d;
    d.udid = plistString(record.get(), "UDID").value_or(QString());
    d.name = plistString(record.get(), "name").value_or(QString());
    d.type = findDeviceType(plistString(record.get(), "deviceType").value_or(QString()));
    d.runtime = findRuntime(plistString(record.get(), "runtime").value_or(QString()));
    d.dir = dir;
    if (!isUdid(d.udid) || d.name.isEmpty() || !d.type || !d.runtime) return std::nullopt;
    return d;
}

}  // namespace

void fail(const QString& message, int status) { throw ToolError(status, message); }

void writeDeviceRecord(const Device& d, bool booted) {
    Plist record = Plist::dict();
    record.set("UDID", d.udid);
    record.set("name", d.name);
    record.set("deviceType", d.type->identifier);
    record.set("runtime", d.runtime->identifier);
    record.set("state", booted ? plistBooted : plistShutdown);
    record.set("isDeleted", false);
    if (!record.writeFile(d.dir + QStringLiteral("/device.plist")))
        fail(QStringLiteral("Could not write the record of device %1.").arg(d.udid));
}

QString homeFolder() {
    const QByteArray env = qgetenv("HOME");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return QString::fromLocal8Bit(pw->pw_dir);
    fail(QStringLiteral("Cannot find the home folder: HOME is not set and the user has no entry."));
}

QString coreSimulatorFolder() { return homeFolder() + QStringLiteral("/Library/Developer/CoreSimulator"); }
QString devicesFolder() { return coreSimulatorFolder() + QStringLiteral("/Devices"); }
QString standInFolder() { return coreSimulatorFolder() + QStringLiteral("/StandIn"); }

QString runtimeRoot(const Runtime& runtime) {
    return standInFolder() + QStringLiteral("/Runtimes/") + runtime.identifier.section(u'.', -1) +
           QStringLiteral(".simruntime/Contents/Resources/RuntimeRoot");
}

QString deviceTypeBundle(const DeviceType& type) {
    return standInFolder() + QStringLiteral("/DeviceTypes/") + type.name + QStringLiteral(".simdevicetype");
}

void ensureDeviceSet() {
    const QString marker = standInFolder() + QStringLiteral("/catalog-ready");
    if (QFileInfo::exists(marker)) return;
    mkpath(standInFolder());
    mkpath(devicesFolder());
    FileLock lock(standInFolder() + QStringLiteral("/set.lock"));
    if (QFileInfo::exists(marker)) return;  // another process laid it down while this one waited
    for (const Runtime& r : runtimes())
        for (const SystemApp& app : systemApps()) writeSystemApp(runtimeRoot(r), app);
    for (const DeviceType& t : deviceTypes()) writeDeviceTypeBundle(t);
    // A fresh set holds what a fresh Xcode installation holds: one shut-down
    // simulator per device type on the newest runtime.
    if (QDir(devicesFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
        for (const DeviceType& t : deviceTypes()) createDevice(t.name, t, newestRuntime());
    QSaveFile f(marker);
    if (!f.open(QIODevice::WriteOnly) || f.write("1\n") < 0 || !f.commit())
        fail(QStringLiteral("Could not write %1.").arg(marker));
}

std::vector<Device> listDevices() {
    ensureDeviceSet();
    std::vector<Device> out;
    const QDir dir(devicesFolder());
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!isUdid(name)) continue;
        if (auto d = readDevice(dir.filePath(name)); d && d->udid == name) out.push_back(*d);
    }
    return out;
}

Device findDevice(const QString& udid) {
    if (isUdid(udid)) {
        ensureDeviceSet();
        const QString dir = devicesFolder() + u'/' + udid.toUpper();
        if (auto d = readDevice(dir); d && d->udid.compare(udid, Qt::CaseInsensitive) == 0) return *d;
    }
    fail(QStringLiteral("Invalid device: %1").arg(udid), 148);
}

Device createDevice(const QString& name, const DeviceType& type, const Runtime& runtime) {
    Device d;
    d.udid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    d.name = name;
    d.type = &type;
    d.runtime = &runtime;
    d.dir = devicesFolder() + u'/' + d.udid;
    mkpath(d.dir + QStringLiteral("/standin"));
    mkpath(d.dataDir() + QStringLiteral("/Containers/Bundle/Application"));
    mkpath(d.dataDir() + QStringLiteral("/Containers/Data/Application"));
    mkpath(d.dataDir() + QStringLiteral("/Containers/Shared/AppGroup"));
    writeDeviceRecord(d, false);
    DeviceState state(d);
    state.save();
    return d;
}

FileLock::FileLock(const QString& path) {
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0) fail(QStringLiteral("Could not open the lock file %1.").arg(path));
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) fail(QStringLiteral("Could not lock %1.").arg(path));
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);
}

DeviceLock::DeviceLock(const Device& device) : FileLock(device.dir + QStringLiteral("/standin/lock")) {}

DeviceState::DeviceState(const Device& device) : path_(protocol::stateFile(device.dir)) {
    QFile f(path_);
    if (f.open(QIODevice::ReadOnly)) {
        onDisk_ = f.readAll();
        obj_ = QJsonDocument::fromJson(onDisk_).object();
    }
    // A missing or damaged file reads as a freshly created device.
    if (obj_.value(QLatin1String("state")).toString() != QLatin1String("Booted"))
        obj_.insert(QStringLiteral("state"), QStringLiteral("Shutdown"));
    if (!obj_.contains(QLatin1String("appearance"))) obj_.insert(QStringLiteral("appearance"), QStringLiteral("light"));
    if (!obj_.contains(QLatin1String("contentSize")))
        obj_.insert(QStringLiteral("contentSize"), QStringLiteral("large"));
    if (!obj_.value(QLatin1String("statusBar")).isObject()) obj_.insert(QStringLiteral("statusBar"), QJsonObject());
}

void DeviceState::save() {
    // Most calls only read the state; rewriting the same bytes would cost
    // each of them a flush to disk.
    const QByteArray bytes = QJsonDocument(obj_).toJson(QJsonDocument::Compact);
    if (bytes == onDisk_) return;
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) < 0 || !f.commit())
        fail(QStringLiteral("Could not write the device state %1.").arg(path_));
    onDisk_ = bytes;
}

void withBootedDevice(const Device& device, const QString& notBooted, int status,
                      const std::function<void(const Device&, DeviceState&)>& fn) {
    DeviceLock lock(device);
    DeviceState state(device);
    if (!state.booted()) fail(notBooted, status);
    try {
        fn(device, state);
    } catch (...) {
        state.save();
        throw;
    }
    state.save();
}

}  // namespace standin
