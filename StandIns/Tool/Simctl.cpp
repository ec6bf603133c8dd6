// The simulator tool: device set, app and screen commands.

#include "StandIns/DeviceAgent/AgentProtocol.h"
#include "StandIns/Tool/Apps.h"
#include "StandIns/Tool/Commands.h"
#include "StandIns/Tool/DeviceSet.h"
#include "StandIns/Tool/System.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QThread>

#include <charconv>
#include <cstdio>
#include <functional>
#include <map>

namespace standin {

void writeOut(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void writeErr(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

namespace {

constexpr int usageStatus = 64;

[[noreturn]] void usage(const QString& message) {
    fail(message + QStringLiteral(" Run \"xcrun simctl help\" for the commands and their arguments."), usageStatus);
}

void requireCount(const QStringList& args, qsizetype count, const char* form) {
    if (args.size() != count) usage(QStringLiteral("Usage: simctl %1").arg(QLatin1String(form)));
}

QByteArray json(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Indented); }

QJsonObject deviceTypeJson(const DeviceType& t) {
    return {{"identifier", t.identifier},
            {"name", t.name},
            {"productFamily", t.family},
            {"bundlePath", deviceTypeBundle(t)},
            {"minRuntimeVersion", t.minRuntimeVersion},
            {"minRuntimeVersionString",
             QStringLiteral("%1.%2.0").arg(t.minRuntimeVersion >> 16).arg((t.minRuntimeVersion >> 8) & 0xff)},
            {"maxRuntimeVersion", 0x7fffffff},
            {"maxRuntimeVersionString", QStringLiteral("65535.255.255")}};
}

QJsonObject runtimeJson(const Runtime& r) {
    QJsonArray supported;
    for (const DeviceType& t : deviceTypes())
        if (r.supports(t))
            supported.append(QJsonObject{{"identifier", t.identifier},
                                         {"name", t.name},
                                         {"productFamily", t.family},
                                         {"bundlePath", deviceTypeBundle(t)}});
    const QString root = runtimeRoot(r);
    return {{"identifier", r.identifier},
            {"name", r.name()},
            {"version", r.version},
            {"buildversion", r.build},
            {"platform", QStringLiteral("iOS")},
            {"isAvailable", true},
            {"isInternal", false},
            {"bundlePath", root.section(QStringLiteral("/Contents/"), 0, 0)},
            {"runtimeRoot", root},
            {"supportedDeviceTypes", supported}};
}

int list(QStringList args) {
    bool asJson = false;
    for (const char* flag : {"-j", "--json"}) asJson = args.removeAll(QLatin1String(flag)) > 0 || asJson;
    args.removeAll(QStringLiteral("available"));  // every listed thing is available
    const QString what = args.isEmpty() ? QStringLiteral("all") : args.takeFirst();
    if (!args.isEmpty()) usage(QStringLiteral("Usage: simctl list [devices|devicetypes|runtimes] [available] [-j]"));
    const bool all = what == QLatin1String("all");
    if (!all && what != QLatin1String("devices") && what != QLatin1String("devicetypes") &&
        what != QLatin1String("runtimes"))
        usage(QStringLiteral("Unknown list \"%1\".").arg(what));

    ensureDeviceSet();  // the listings point into its files
    QJsonObject out;
    QString text;
    if (all || what == QLatin1String("devicetypes")) {
        QJsonArray types;
        text += QStringLiteral("== Device Types ==\n");
        for (const DeviceType& t : deviceTypes()) {
            types.append(deviceTypeJson(t));
            text += QStringLiteral("%1 (%2)\n").arg(t.name, t.identifier);
        }
        out.insert(QStringLiteral("devicetypes"), types);
    }
    if (all || what == QLatin1String("runtimes")) {
        QJsonArray list;
        text += QStringLiteral("== Runtimes ==\n");
        for (const Runtime& r : runtimes()) {
            list.append(runtimeJson(r));
            text += QStringLiteral("%1 (%2 - %3) - %4\n").arg(r.name(), r.version, r.build, r.identifier);
        }
        out.insert(QStringLiteral("runtimes"), list);
    }
    if (all || what == QLatin1String("devices")) {
        std::map<QString, QJsonArray> byRuntime;
        for (const Runtime& r : runtimes()) byRuntime[r.identifier];
        text += QStringLiteral("== Devices ==\n");
        const std::vector<Device> devices = listDevices();
        for (const Device& d : devices) {
            const DeviceState state(d);
            byRuntime[d.runtime->identifier].append(QJsonObject{{"udid", d.udid},
                                                                {"name", d.name},
                                                                {"state", state.string("state")},
                                                                {"isAvailable", true},
                                                                {"deviceTypeIdentifier", d.type->identifier},
                                                                {"dataPath", d.dataDir()},
                                                                {"logPath", d.dir + QStringLiteral("/standin/logs")}});
        }
        QJsonObject grouped;
        for (const Runtime& r : runtimes()) {
            text += QStringLiteral("-- %1 --\n").arg(r.name());
            for (const Device& d : devices)
                if (d.runtime == &r)
                    text += QStringLiteral("    %1 (%2) (%3)\n").arg(d.name, d.udid, DeviceState(d).string("state"));
        }
        for (auto& [runtime, array] : byRuntime) grouped.insert(runtime, array);
        out.insert(QStringLiteral("devices"), grouped);
    }
    writeOut(asJson ? json(out) : text.toUtf8());
    return 0;
}

int create(const QStringList& args) {
    if (args.size() < 2 || args.size() > 3)
        usage(QStringLiteral("Usage: simctl create <name> <device type> [<runtime>]"));
    const DeviceType* type = findDeviceType(args[1]);
    if (!type) fail(QStringLiteral("Invalid device type: %1").arg(args[1]), 162);
    const Runtime* runtime = args.size() == 3 ? findRuntime(args[2]) : &newestRuntime();
    if (!runtime) fail(QStringLiteral("Invalid runtime: %1").arg(args[2]), 163);
    if (!runtime->supports(*type))
        fail(QStringLiteral("Incompatible device: %1 does not run on %2.").arg(type->name, runtime->name()), 163);
    if (args[0].trimmed().isEmpty()) fail(QStringLiteral("Invalid device name: a name must not be empty."), 163);
    ensureDeviceSet();
    writeOut(createDevice(args[0], *type, *runtime).udid + u'\n');
    return 0;
}

// A boot finishes at once, unless a test asked it to take a while.
void boot(const Device& d, DeviceState& state) {
    state.set("state", QStringLiteral("Booted"));
    state.set("front", QString::fromLatin1(protocol::springboard));
    const double slow = qEnvironmentVariable("LUMENO_STANDIN_SLOW_BOOT").toDouble();
    state.set("readyAt", QDateTime::currentMSecsSinceEpoch() + static_cast<qint64>(slow > 0 ? slow * 1000 : 0));
    state.save();
    writeDeviceRecord(d, true);
}

int bootCommand(const QStringList& args) {
    if (args.isEmpty()) usage(QStringLiteral("Usage: simctl boot <device>"));
    const Device d = findDevice(args[0]);
    DeviceLock lock(d);
    DeviceState state(d);
    if (state.booted()) fail(QStringLiteral("Unable to boot device in current state: Booted"), 149);
    boot(d, state);
    return 0;
}

int bootstatus(const QStringList& args) {
    if (args.isEmpty() || args.size() > 2 || (args.size() == 2 && args[1] != QLatin1String("-b")))
        usage(QStringLiteral("Usage: simctl bootstatus <device> [-b]"));
    const bool bootIt = args.size() == 2;
    const Device d = findDevice(args[0]);
    for (;;) {
        qint64 readyAt = 0;
        {
            DeviceLock lock(d);
            DeviceState state(d);
            if (!state.booted() && bootIt) boot(d, state);
            if (state.booted()) readyAt = state.json().value(QLatin1String("readyAt")).toInteger();
        }
        // Waiting happens without the lock, so the device stays usable. A boot
        // takes the time the device was given (LUMENO_STANDIN_SLOW_BOOT): time
        // itself is what is stood in for; the pause orders nothing.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (readyAt > 0 && now >= readyAt) return 0;
        QThread::msleep(readyAt > now ? static_cast<unsigned long>(std::min<qint64>(readyAt - now, 200)) : 200);
    }
}

int shutdown(const QStringList& args) {
    requireCount(args, 1, "shutdown <device>");
    const Device d = findDevice(args[0]);
    DeviceLock lock(d);
    DeviceState state(d);
    if (!state.booted()) fail(QStringLiteral("Unable to shutdown device in current state: Shutdown"), 149);
    terminateAll(state);
    closeSafari(state);
    for (const char* key : {"prompt", "alert", "front", "readyAt"}) state.remove(key);
    state.set("state", QStringLiteral("Shutdown"));
    state.save();
    writeDeviceRecord(d, false);
    return 0;
}

// Runs fn on a booted device under its lock and saves what it changed.
int onBooted(const QString& udid, const QString& what, const std::function<void(const Device&, DeviceState&)>& fn) {
    withBootedDevice(findDevice(udid), QStringLiteral("Unable to %1 in current state: Shutdown").arg(what), 149, fn);
    return 0;
}

AppInfo requireApp(const Device& d, const QString& bundleId) {
    auto app = findApp(d, bundleId);
    if (!app) fail(QStringLiteral("The app %1 is not installed on %2.").arg(bundleId, d.udid), 2);
    return *app;
}

int install(const QStringList& args) {
    requireCount(args, 2, "install <device> <path of app>");
    return onBooted(args[0], QStringLiteral("install applications"),
                    [&](const Device& d, DeviceState& s) { installApp(d, s, args[1]); });
}

int launch(QStringList args) {
    bool terminateRunning = false;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--terminate-running-process"))
            terminateRunning = true;
        else
            usage(QStringLiteral("Unknown option %1 for launch.").arg(option));
    }
    if (args.size() < 2)
        usage(
            QStringLiteral("Usage: simctl launch [--terminate-running-process] <device> <bundle id> [<argument> ...]"));
    return onBooted(args[0], QStringLiteral("launch applications"), [&](const Device& d, DeviceState& s) {
        const AppInfo app = requireApp(d, args[1]);
        LaunchRequest request;
        request.arguments = args.mid(2);
        request.callerEnvironment = QProcessEnvironment::systemEnvironment();
        request.terminateRunning = terminateRunning;
        const qint64 pid = launchApp(d, s, app, request);
        writeOut(QStringLiteral("%1: %2\n").arg(app.bundleId).arg(pid));
    });
}

int terminate(const QStringList& args) {
    requireCount(args, 2, "terminate <device> <bundle id>");
    return onBooted(args[0], QStringLiteral("terminate applications"), [&](const Device&, DeviceState& s) {
        bool ended = false;
        if (args[1] == QLatin1String(safariBundleId)) {
            ended = safariOpen(s);
            closeSafari(s);
        } else {
            ended = terminateApp(s, args[1]);
        }
        if (!ended) fail(QStringLiteral("Could not terminate %1: found nothing to terminate").arg(args[1]), 3);
    });
}

int openurl(const QStringList& args) {
    requireCount(args, 2, "openurl <device> <URL>");
    return onBooted(args[0], QStringLiteral("open URLs"), [&](const Device& d, DeviceState& s) {
        openUrl(d, s, args[1], QProcessEnvironment::systemEnvironment());
    });
}

int getAppContainer(const QStringList& args) {
    if (args.size() < 2 || args.size() > 3)
        usage(QStringLiteral("Usage: simctl get_app_container <device> <bundle id> [app|data|groups|<group id>]"));
    const QString kind = args.size() == 3 ? args[2] : QStringLiteral("app");
    return onBooted(args[0], QStringLiteral("look up containers"), [&](const Device& d, DeviceState&) {
        const AppInfo app = requireApp(d, args[1]);
        if (kind == QLatin1String("app")) {
            writeOut(app.bundlePath + u'\n');
            return;
        }
        if (app.system) fail(QStringLiteral("%1 has no %2 container on this device.").arg(app.bundleId, kind), 2);
        if (kind == QLatin1String("data")) {
            writeOut(dataContainer(d, app.bundleId, true) + u'\n');
            return;
        }
        if (kind == QLatin1String("groups")) {
            QString out;
            for (const QString& group : app.groups) out += group + u'\t' + groupContainer(d, group, true) + u'\n';
            writeOut(out);
            return;
        }
        if (!app.groups.contains(kind)) fail(QStringLiteral("%1 has no container \"%2\".").arg(app.bundleId, kind), 2);
        writeOut(groupContainer(d, kind, true) + u'\n');
    });
}

int spawn(const QStringList& args) {
    if (args.size() != 3 || args[1] != QLatin1String("launchctl") || args[2] != QLatin1String("list"))
        usage(QStringLiteral("Usage: simctl spawn <device> launchctl list (the only program this device runs)"));
    return onBooted(args[0], QStringLiteral("spawn processes"),
                    [&](const Device& d, DeviceState& s) { writeOut(processList(d, s)); });
}

int io(QStringList args) {
    if (args.size() < 2 || args[1] != QLatin1String("screenshot"))
        usage(QStringLiteral("Usage: simctl io <device> screenshot [--type=png] <file>"));
    const QString udid = args.takeFirst();
    args.removeFirst();
    QString type = QStringLiteral("png");
    QString path;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a.startsWith(QLatin1String("--type=")))
            type = a.mid(7);
        else if (a == QLatin1String("--type") && !args.isEmpty())
            type = args.takeFirst();
        else if (a.startsWith(QLatin1String("-")) && a != QLatin1String("-"))
            usage(QStringLiteral("Unknown option %1 for screenshot.").arg(a));
        else if (path.isEmpty())
            path = a;
        else
            usage(QStringLiteral("screenshot takes one file."));
    }
    if (type.toLower() != QLatin1String("png"))
        fail(QStringLiteral("Unsupported screenshot type \"%1\": this device writes png.").arg(type), usageStatus);
    if (path.isEmpty() || path == QLatin1String("-")) usage(QStringLiteral("screenshot needs a file to write."));
    return onBooted(udid, QStringLiteral("take screenshots"), [&](const Device& d, DeviceState& s) {
        const QByteArray png = screenshotPng(d, s);
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(png) != png.size() || !f.commit())
            fail(QStringLiteral("Could not write the screenshot to %1: %2").arg(path, f.errorString()));
    });
}

struct StatusFlag {
    const char* name;
    QStringList choices;     // empty: any text
    int low = 0, high = -1;  // a range for numbers when high >= low
};

const std::vector<StatusFlag>& statusFlags() {
    static const std::vector<StatusFlag> flags = {
        {"time", {}},
        {"dataNetwork", {"hide", "wifi", "3g", "4g", "lte", "lte-a", "lte+", "5g", "5g+", "5g-uwb", "5g-uc"}},
        {"wifiMode", {"searching", "failed", "active"}},
        {"wifiBars", {}, 0, 3},
        {"cellularMode", {"notSupported", "searching", "failed", "active"}},
        {"cellularBars", {}, 0, 4},
        {"operatorName", {}},
        {"batteryState", {"charging", "charged", "discharging"}},
        {"batteryLevel", {}, 0, 100},
    };
    return flags;
}

bool wholeNumberIn(const QString& text, int low, int high) {
    const QByteArray bytes = text.toLatin1();
    int value = 0;
    const auto [end, ec] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    return ec == std::errc() && end == bytes.constData() + bytes.size() && !bytes.isEmpty() && value >= low &&
           value <= high;
}

int statusBar(QStringList args) {
    if (args.size() < 2) usage(QStringLiteral("Usage: simctl status_bar <device> clear|list|override <flags>"));
    const QString udid = args.takeFirst();
    const QString action = args.takeFirst();
    QJsonObject overrides;
    if (action == QLatin1String("override")) {
        if (args.isEmpty()) usage(QStringLiteral("status_bar override needs at least one flag."));
        while (!args.isEmpty()) {
            const QString flag = args.takeFirst();
            const auto it = std::find_if(statusFlags().begin(), statusFlags().end(), [&](const StatusFlag& f) {
                return flag == QStringLiteral("--") + QLatin1String(f.name);
            });
            if (it == statusFlags().end()) usage(QStringLiteral("Unknown status bar flag %1.").arg(flag));
            if (args.isEmpty()) usage(QStringLiteral("%1 needs a value.").arg(flag));
            const QString value = args.takeFirst();
            if (!it->choices.isEmpty() && !it->choices.contains(value))
                fail(QStringLiteral("Invalid value for %1: \"%2\" is not one of %3.")
                         .arg(flag, value, it->choices.join(QStringLiteral(", "))),
                     usageStatus);
            if (it->high >= it->low && !wholeNumberIn(value, it->low, it->high))
                fail(QStringLiteral("Invalid value for %1: \"%2\" is not a whole number from %3 to %4.")
                         .arg(flag, value)
                         .arg(it->low)
                         .arg(it->high),
                     usageStatus);
            overrides.insert(QLatin1String(it->name), value);
        }
    } else if (action != QLatin1String("clear") && action != QLatin1String("list")) {
        usage(QStringLiteral("Unknown status_bar action \"%1\".").arg(action));
    } else if (!args.isEmpty()) {
        usage(QStringLiteral("status_bar %1 takes no further arguments.").arg(action));
    }
    onBooted(udid, QStringLiteral("override the status bar"), [&](const Device&, DeviceState& s) {
        QJsonObject current = s.json().value(QLatin1String("statusBar")).toObject();
        if (action == QLatin1String("list")) {
            writeOut(QJsonDocument(current).toJson(QJsonDocument::Indented));
            return;
        }
        if (action == QLatin1String("clear")) current = {};
        for (auto it = overrides.begin(); it != overrides.end(); ++it) current.insert(it.key(), it.value());
        s.set("statusBar", current);
    });
    if (action != QLatin1String("list")) refreshAgents(findDevice(udid));
    return 0;
}

const QStringList contentSizes = {"extra-small",
                                  "small",
                                  "medium",
                                  "large",
                                  "extra-large",
                                  "extra-extra-large",
                                  "extra-extra-extra-large",
                                  "accessibility-medium",
                                  "accessibility-large",
                                  "accessibility-extra-large",
                                  "accessibility-extra-extra-large",
                                  "accessibility-extra-extra-extra-large"};

int ui(const QStringList& args) {
    if (args.size() < 2 || args.size() > 3)
        usage(QStringLiteral("Usage: simctl ui <device> appearance [light|dark] | content_size [<size>]"));
    const QString option = args[1];
    QStringList allowed;
    const char* key = nullptr;
    if (option == QLatin1String("appearance")) {
        allowed = {QStringLiteral("light"), QStringLiteral("dark")};
        key = "appearance";
    } else if (option == QLatin1String("content_size")) {
        allowed = contentSizes;
        key = "contentSize";
    } else {
        usage(QStringLiteral("Unknown ui option \"%1\".").arg(option));
    }
    if (args.size() == 3 && !allowed.contains(args[2]))
        fail(QStringLiteral("Invalid %1 \"%2\": use one of %3.")
                 .arg(option, args[2], allowed.join(QStringLiteral(", "))),
             usageStatus);
    onBooted(args[0], QStringLiteral("change the appearance"), [&](const Device&, DeviceState& s) {
        if (args.size() == 2)
            writeOut(s.string(key) + u'\n');
        else
            s.set(key, args[2]);
    });
    if (args.size() == 3) refreshAgents(findDevice(args[0]));
    return 0;
}

const char* helpText =
    "usage: simctl <subcommand> ...\n"
    "Subcommands:\n"
    "\tboot               Boot a device.\n"
    "\tbootstatus         Wait for a device to finish booting (-b boots it first).\n"
    "\tcreate             Create a new device.\n"
    "\tget_app_container  Print the path of an installed app's container.\n"
    "\thelp               Print this text.\n"
    "\tinstall            Install an app on a device.\n"
    "\tio                 Take a screenshot of a device.\n"
    "\tlaunch             Launch an application by identifier on a device.\n"
    "\tlist               List available devices, device types and runtimes.\n"
    "\topenurl            Open a URL in a device.\n"
    "\tshutdown           Shut a device down.\n"
    "\tspawn              Run launchctl list on a device.\n"
    "\tstatus_bar         Set or clear status bar overrides.\n"
    "\tterminate          Terminate an application by identifier on a device.\n"
    "\tui                 Get or set the appearance and text size of a device.\n";

}  // namespace

int simctl(const QStringList& all) {
    if (all.isEmpty()) {
        writeErr(helpText);
        return usageStatus;
    }
    const QString command = all.first();
    const QStringList args = all.mid(1);
    static const std::map<QString, std::function<int(const QStringList&)>> commands = {
        {"list", list},
        {"create", create},
        {"boot", bootCommand},
        {"bootstatus", bootstatus},
        {"shutdown", shutdown},
        {"install", install},
        {"launch", launch},
        {"terminate", terminate},
        {"openurl", openurl},
        {"get_app_container", getAppContainer},
        {"spawn", spawn},
        {"io", io},
        {"status_bar", statusBar},
        {"ui", ui},
        {"help",
         [](const QStringList&) {
             writeOut(QByteArray(helpText));
             return 0;
         }},
    };
    const auto it = commands.find(command);
    if (it == commands.end())
        fail(QStringLiteral("Unknown subcommand \"%1\". Run \"xcrun simctl help\" for the list of subcommands.")
                 .arg(command),
             usageStatus);
    return it->second(args);
}

}  // namespace standin
