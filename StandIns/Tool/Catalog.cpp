#include "StandIns/Tool/Catalog.h"

namespace standin {

namespace {
constexpr int v(int major, int minor) { return major << 16 | minor << 8; }
const QString typePrefix = QStringLiteral("com.apple.CoreSimulator.SimDeviceType.");
const QString runtimePrefix = QStringLiteral("com.apple.CoreSimulator.SimRuntime.");
}  // namespace

QString Runtime::name() const {
    const QStringList parts = identifier.split(u'.', Qt::SkipEmptyParts);
    const QString last = parts.isEmpty() ? identifier : parts.last();
    const QStringList pieces = last.split(u'-', Qt::SkipEmptyParts);
    if (pieces.size() < 2) return last;
    return pieces.first() + u' ' + pieces.mid(1).join(u'.');
}

const std::vector<DeviceType>& deviceTypes() {
    static const std::vector<DeviceType> types = {
        {typePrefix + "iPhone-SE-3rd-generation", "iPhone SE (3rd generation)", "iPhone", {375, 667}, 2, v(15, 4)},
        {typePrefix + "iPhone-15", "iPhone 15", "iPhone", {393, 852}, 3, v(17, 0)},
        {typePrefix + "iPhone-15-Pro-Max", "iPhone 15 Pro Max", "iPhone", {430, 932}, 3, v(17, 0)},
        {typePrefix + "iPhone-16", "iPhone 16", "iPhone", {393, 852}, 3, v(18, 0)},
        {typePrefix + "iPhone-16-Plus", "iPhone 16 Plus", "iPhone", {430, 932}, 3, v(18, 0)},
        {typePrefix + "iPhone-16-Pro", "iPhone 16 Pro", "iPhone", {402, 874}, 3, v(18, 0)},
        {typePrefix + "iPhone-16-Pro-Max", "iPhone 16 Pro Max", "iPhone", {440, 956}, 3, v(18, 0)},
        {typePrefix + "iPad-10th-generation", "iPad (10th generation)", "iPad", {820, 1180}, 2, v(16, 1)},
        {typePrefix + "iPad-Air-11-inch-M2", "iPad Air 11-inch (M2)", "iPad", {820, 1180}, 2, v(17, 4)},
        {typePrefix + "iPad-Air-13-inch-M2", "iPad Air 13-inch (M2)", "iPad", {1024, 1366}, 2, v(17, 4)},
        {typePrefix + "iPad-Pro-11-inch-M4-8GB", "iPad Pro 11-inch (M4)", "iPad", {834, 1210}, 2, v(17, 5)},
        {typePrefix + "iPad-Pro-13-inch-M4-8GB", "iPad Pro 13-inch (M4)", "iPad", {1032, 1376}, 2, v(17, 5)},
        {typePrefix + "iPad-mini-A17-Pro", "iPad mini (A17 Pro)", "iPad", {744, 1133}, 2, v(18, 0)},
    };
    return types;
}

const std::vector<Runtime>& runtimes() {
    static const std::vector<Runtime> list = {
        {runtimePrefix + "iOS-17-5", "17.5", "21F79", v(17, 5)},
        {runtimePrefix + "iOS-18-2", "18.2", "22C150", v(18, 2)},
    };
    return list;
}

const Runtime& newestRuntime() { return runtimes().back(); }

const std::vector<SystemApp>& systemApps() {
    static const std::vector<SystemApp> apps = {
        {safariBundleId, "MobileSafari.app", "Safari"},
        {"com.apple.Preferences", "Preferences.app", "Settings"},
        {"com.apple.mobileslideshow", "MobileSlideShow.app", "Photos"},
    };
    return apps;
}

const DeviceType* findDeviceType(const QString& key) {
    for (const DeviceType& t : deviceTypes())
        if (t.identifier == key || t.name == key) return &t;
    return nullptr;
}

const Runtime* findRuntime(const QString& key) {
    for (const Runtime& r : runtimes())
        if (r.identifier == key || r.name() == key) return &r;
    return nullptr;
}

}  // namespace standin
