#include "StandIns/Tool/Apps.h"

#include "StandIns/DeviceAgent/AgentClient.h"
#include "StandIns/DeviceAgent/AgentProtocol.h"
#include "StandIns/Tool/Files.h"
#include "StandIns/Tool/Plist.h"
#include "StandIns/Tool/System.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QThread>
#include <QUuid>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace standin {

namespace {

const QString metadataName = QStringLiteral(".com.apple.mobile_container_manager.metadata.plist");
constexpr int agentWaitMs = 10000;

QString bundleContainers(const Device& d) { return d.dataDir() + QStringLiteral("/Containers/Bundle/Application"); }
QString dataContainers(const Device& d) { return d.dataDir() + QStringLiteral("/Containers/Data/Application"); }
QString groupContainers(const Device& d) { return d.dataDir() + QStringLiteral("/Containers/Shared/AppGroup"); }

QString containerIdentifier(const QString& container) {
    const Plist meta = Plist::readFile(container + u'/' + metadataName);
    return plistString(meta.get(), "MCMMetadataIdentifier").value_or(QString());
}

// The container under root whose metadata names identifier.
QString findContainer(const QString& root, const QString& identifier) {
    const QDir dir(root);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (containerIdentifier(dir.filePath(name)) == identifier) return dir.filePath(name);
    return {};
}

QString newContainer(const QString& root, const QString& identifier, const char* kind) {
    const QString path = root + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!QDir().mkpath(path)) fail(QStringLiteral("Could not create the container %1.").arg(path));
    Plist meta = Plist::dict();
    meta.set("MCMMetadataIdentifier", identifier);
    meta.set("MCMMetadataContentClass", QString::fromLatin1(kind));
    meta.set("MCMMetadataUUID", QFileInfo(path).fileName());
    meta.set("MCMMetadataSchemaVersion", std::int64_t{1});
    meta.setNode("MCMMetadataInfo", plist_new_dict());
    if (!meta.writeFile(path + u'/' + metadataName))
        fail(QStringLiteral("Could not write the metadata of %1.").arg(path));
    return path;
}

QString firstAppIn(const QString& container) {
    const QStringList apps = QDir(container).entryList({QStringLiteral("*.app")}, QDir::Dirs, QDir::Name);
    return apps.isEmpty() ? QString() : container + u'/' + apps.first();
}

QStringList urlSchemes(plist_t info) {
    QStringList out;
    plist_t types = info ? plist_dict_get_item(info, "CFBundleURLTypes") : nullptr;
    if (!types || plist_get_node_type(types) != PLIST_ARRAY) return out;
    for (uint32_t i = 0; i < plist_array_get_size(types); ++i)
        out += plistStrings(plist_array_get_item(types, i), "CFBundleURLSchemes");
    return out;
}

// A bundle's executable name must stay inside the bundle.
bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && !name.contains(u'/') && name != QLatin1String(".") && name != QLatin1String("..");
}

bool processRunsExecutable(qint64 pid, const QString& executable) {
    if (!processAlive(pid)) return false;
    QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    // A bundle replaced by a re-install leaves the old file "(deleted)".
    exe.remove(QStringLiteral(" (deleted)"));
    return !exe.isEmpty() && exe == QFileInfo(executable).canonicalFilePath();
}

bool waitGone(qint64 pid, int ms) {
    QElapsedTimer t;
    t.start();
    while (processAlive(pid)) {
        if (t.elapsed() > ms) return false;
        // An app told to end is gone within milliseconds; every call that
        // replaces an app waits here.
        QThread::msleep(1);
    }
    return true;
}

QJsonObject runningTable(DeviceState& state) { return state.json().value(QLatin1String("running")).toObject(); }

// The process list keeps naming an app that ran, with "-" for its pid.
void forgetProcess(DeviceState& state, const QString& bundleId) {
    QJsonObject running = runningTable(state);
    running.remove(bundleId);
    state.set("running", running);
    QJsonObject ended = state.json().value(QLatin1String("ended")).toObject();
    ended.insert(bundleId, true);
    state.set("ended", ended);
    if (state.front() == bundleId) state.set("front", QString::fromLatin1(protocol::springboard));
}

std::vector<QByteArray> childEnvironment(const Device& device, const AppInfo& app, const QString& home,
                                         const QProcessEnvironment& caller) {
    QProcessEnvironment env;
    for (const char* name : {"PATH", "XDG_RUNTIME_DIR", "LD_LIBRARY_PATH"})
        if (caller.contains(QLatin1String(name))) env.insert(QLatin1String(name), caller.value(QLatin1String(name)));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("STANDIN_UDID"), device.udid);
    env.insert(QStringLiteral("STANDIN_DEVICE_DIR"), device.dir);
    env.insert(QStringLiteral("STANDIN_BUNDLE_ID"), app.bundleId);
    env.insert(QStringLiteral("STANDIN_POINT_SIZE"), device.type->pointSizeText());
    env.insert(QStringLiteral("STANDIN_SCALE"), QString::number(device.type->scale));
    env.insert(QStringLiteral("STANDIN_FAMILY"), device.type->family);
    for (const QString& key : caller.keys()) {
        if (key.startsWith(QLatin1String("LUMENO_STANDIN_")))
            env.insert(key, caller.value(key));
        else if (key.startsWith(QLatin1String("SIMCTL_CHILD_")) && key.size() > 13)
            env.insert(key.mid(13), caller.value(key));
    }
    // The platform's library insertion, in the form the Linux loader reads.
    if (env.contains(QStringLiteral("DYLD_INSERT_LIBRARIES")))
        env.insert(QStringLiteral("LD_PRELOAD"), env.value(QStringLiteral("DYLD_INSERT_LIBRARIES")));
    std::vector<QByteArray> out;
    for (const QString& key : env.keys()) out.push_back((key + u'=' + env.value(key)).toLocal8Bit());
    return out;
}

qint64 spawnDetached(const QString& executable, const QStringList& arguments, const std::vector<QByteArray>& env,
                     const QString& workDir, const QString& logFile) {
    std::vector<QByteArray> args{QFile::encodeName(executable)};
    for (const QString& a : arguments) args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envCopy = env;
    std::vector<char*> envp;
    for (QByteArray& e : envCopy) envp.push_back(e.data());
    envp.push_back(nullptr);

    const QByteArray log = QFile::encodeName(logFile);
    const QByteArray dir = QFile::encodeName(workDir);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A session of its own: the caller's terminal and signals never reach it.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        fail(QStringLiteral("The request to open \"%1\" failed: %2.")
                 .arg(QFileInfo(executable).fileName(), QString::fromLocal8Bit(strerror(rc))));
    return pid;
}

}  // namespace

QString entitlementsFile(const QString& bundlePath) { return bundlePath + QStringLiteral("/standin.entitlements"); }

AppInfo readBundle(const QString& bundlePath) {
    const Plist info = Plist::readFile(bundlePath + QStringLiteral("/Info.plist"));
    if (!info.isDict()) fail(QStringLiteral("%1 is not an app bundle: it has no readable Info.plist.").arg(bundlePath));
    AppInfo app;
    app.bundlePath = bundlePath;
    app.bundleId = plistString(info.get(), "CFBundleIdentifier").value_or(QString());
    if (!protocol::isSafeBundleId(app.bundleId))
        fail(QStringLiteral("%1 has no usable CFBundleIdentifier in its Info.plist.").arg(bundlePath));
    const QString exe = plistString(info.get(), "CFBundleExecutable").value_or(QString());
    if (isPlainFileName(exe)) app.executable = bundlePath + u'/' + exe;
    app.displayName =
        plistString(info.get(), "CFBundleDisplayName").value_or(plistString(info.get(), "CFBundleName").value_or(exe));
    app.urlSchemes = urlSchemes(info.get());
    const Plist ent = Plist::readFile(entitlementsFile(bundlePath));
    app.groups = plistStrings(ent.get(), "com.apple.security.application-groups");
    for (const QString& entry : plistStrings(ent.get(), "com.apple.developer.associated-domains"))
        if (entry.startsWith(QLatin1String("applinks:"))) app.linkDomains << entry.mid(9).section(u'?', 0, 0);
    return app;
}

std::vector<AppInfo> userApps(const Device& device) {
    std::vector<AppInfo> out;
    const QDir dir(bundleContainers(device));
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString bundle = firstAppIn(dir.filePath(name));
        if (bundle.isEmpty()) continue;
        try {
            out.push_back(readBundle(bundle));
        } catch (const ToolError&) {
            // A damaged bundle is not an app the device can offer.
        }
    }
    return out;
}

std::optional<AppInfo> findApp(const Device& device, const QString& bundleId) {
    for (const SystemApp& s : systemApps()) {
        if (s.bundleId != bundleId) continue;
        AppInfo app;
        app.bundleId = s.bundleId;
        app.bundlePath = runtimeRoot(*device.runtime) + QStringLiteral("/Applications/") + s.folder;
        app.displayName = s.name;
        app.system = true;
        if (s.bundleId == QLatin1String(safariBundleId))
            app.urlSchemes = {QStringLiteral("http"), QStringLiteral("https")};
        return app;
    }
    const QString container = findContainer(bundleContainers(device), bundleId);
    const QString bundle = container.isEmpty() ? QString() : firstAppIn(container);
    if (bundle.isEmpty()) return std::nullopt;
    try {
        return readBundle(bundle);
    } catch (const ToolError&) {
        return std::nullopt;
    }
}

QString dataContainer(const Device& device, const QString& bundleId, bool create) {
    QString path = findContainer(dataContainers(device), bundleId);
    if (path.isEmpty() && create) {
        path = newContainer(dataContainers(device), bundleId, "Data");
        for (const char* sub : {"Documents", "Library/Caches", "Library/Preferences", "tmp"})
            QDir(path).mkpath(QLatin1String(sub));
    }
    return path;
}

QString groupContainer(const Device& device, const QString& groupId, bool create) {
    QString path = findContainer(groupContainers(device), groupId);
    if (path.isEmpty() && create) path = newContainer(groupContainers(device), groupId, "AppGroup");
    return path;
}

void installApp(const Device& device, DeviceState& state, const QString& bundlePath) {
    const QFileInfo source(bundlePath);
    if (!source.isDir()) fail(QStringLiteral("Failed to install the app: %1 is not a folder.").arg(bundlePath));
    const QString folderName = source.fileName();
    if (!folderName.endsWith(QLatin1String(".app")) || folderName == QLatin1String(".app"))
        fail(QStringLiteral("Failed to install the app: %1 is not a .app bundle.").arg(bundlePath));
    const AppInfo app = readBundle(source.absoluteFilePath());
    if (app.executable.isEmpty() || !QFileInfo(app.executable).isExecutable())
        fail(QStringLiteral("Failed to install the app: %1 has no executable named by CFBundleExecutable.")
                 .arg(bundlePath));

    terminateApp(state, app.bundleId);
    QString container = findContainer(bundleContainers(device), app.bundleId);
    if (container.isEmpty()) container = newContainer(bundleContainers(device), app.bundleId, "Bundle");
    // Copy beside the old bundle first, so a failed copy leaves it installed.
    const QString staging = container + QStringLiteral("/.installing-") + folderName;
    QDir(staging).removeRecursively();
    if (const QString error = copyTree(source.absoluteFilePath(), staging); !error.isEmpty()) {
        QDir(staging).removeRecursively();
        fail(QStringLiteral("Failed to install the app: %1.").arg(error));
    }
    for (const QString& old : QDir(container).entryList({QStringLiteral("*.app")}, QDir::Dirs))
        QDir(container + u'/' + old).removeRecursively();
    if (!QDir().rename(staging, container + u'/' + folderName))
        fail(QStringLiteral("Failed to install the app: could not move it into %1.").arg(container));

    dataContainer(device, app.bundleId, true);
    for (const QString& group : app.groups) groupContainer(device, group, true);
}

std::optional<qint64> runningPid(DeviceState& state, const QString& bundleId) {
    const QJsonObject entry = runningTable(state).value(bundleId).toObject();
    if (entry.isEmpty()) return std::nullopt;
    const qint64 pid = entry.value(QLatin1String("pid")).toInteger();
    if (pid > 0 && processRunsExecutable(pid, entry.value(QLatin1String("executable")).toString())) return pid;
    forgetProcess(state, bundleId);
    return std::nullopt;
}

qint64 launchApp(const Device& device, DeviceState& state, const AppInfo& app, const LaunchRequest& request) {
    if (app.system || app.executable.isEmpty())
        fail(QStringLiteral("The request to open \"%1\" failed: the stand-in runs only installed apps.")
                 .arg(app.bundleId));
    if (auto pid = runningPid(state, app.bundleId)) {
        if (!request.terminateRunning) {
            state.set("front", app.bundleId);
            return *pid;
        }
        terminateApp(state, app.bundleId);
    }
    const QString home = dataContainer(device, app.bundleId, true);
    QDir(home).mkpath(QStringLiteral("tmp"));
    const QString logDir = device.dir + QStringLiteral("/standin/logs");
    QDir().mkpath(logDir);
    const qint64 pid =
        spawnDetached(app.executable, request.arguments, childEnvironment(device, app, home, request.callerEnvironment),
                      home, logDir + u'/' + app.bundleId + QStringLiteral(".log"));

    QJsonObject running = runningTable(state);
    running.insert(app.bundleId,
                   QJsonObject{{"pid", pid}, {"executable", QFileInfo(app.executable).canonicalFilePath()}});
    state.set("running", running);
    const QString alert = request.callerEnvironment.value(QStringLiteral("LUMENO_STANDIN_ALERT"));
    if (alert.isEmpty()) {
        state.set("front", app.bundleId);
        state.remove("alert");
    } else {
        state.set("front", QString::fromLatin1(protocol::springboard));
        state.set("alert", alert);
    }
    state.save();

    // The app is ready once its agent answers. A crash at launch is not the
    // launcher's failure: the pid is still reported and the home screen
    // comes back, as on a device.
    AgentClient client(device.dir, 1000);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < agentWaitMs) {
        int status = 0;
        if (waitpid(static_cast<pid_t>(pid), &status, WNOHANG) == pid) {
            runningPid(state, app.bundleId);
            break;
        }
        if (auto agent = client.agent(app.bundleId); agent && agent->pid == pid && client.ping(*agent).ok) break;
        // Until the agent has recorded itself; from then on the ping waits.
        QThread::msleep(3);
    }
    return pid;
}

bool terminateApp(DeviceState& state, const QString& bundleId) {
    const auto pid = runningPid(state, bundleId);
    if (!pid) return false;
    // The app leads its own session, so its helpers end with it.
    if (::kill(static_cast<pid_t>(-*pid), SIGTERM) != 0) ::kill(static_cast<pid_t>(*pid), SIGTERM);
    if (!waitGone(*pid, 3000)) {
        ::kill(static_cast<pid_t>(-*pid), SIGKILL);
        ::kill(static_cast<pid_t>(*pid), SIGKILL);
        waitGone(*pid, 2000);
    }
    forgetProcess(state, bundleId);
    return true;
}

void terminateAll(DeviceState& state) {
    for (const QString& id : runningTable(state).keys()) terminateApp(state, id);
}

QString processList(const Device& device, DeviceState& state) {
    QString out = QStringLiteral("PID\tStatus\tLabel\n");
    const auto line = [&out](const QString& pid, const QString& label) {
        out += pid + QStringLiteral("\t0\t") + label + u'\n';
    };
    line(QString::number(springBoardPid), QStringLiteral("com.apple.SpringBoard"));
    const auto appLabel = [](const QString& id, qint64 tag) {
        return QStringLiteral("UIKitApplication:%1[%2][rb-legacy]").arg(id).arg(tag & 0xffff, 4, 16, QChar(u'0'));
    };
    if (safariOpen(state)) line(QString::number(safariPid), appLabel(QString::fromLatin1(safariBundleId), safariPid));
    const QJsonObject ended = state.json().value(QLatin1String("ended")).toObject();
    for (const AppInfo& app : userApps(device)) {
        if (auto pid = runningPid(state, app.bundleId))
            line(QString::number(*pid), appLabel(app.bundleId, *pid));
        else if (ended.contains(app.bundleId))
            line(QStringLiteral("-"), appLabel(app.bundleId, 0));
    }
    return out;
}

}  // namespace standin
