#pragma once
// The application launched once under strace on a project folder, in a
// session of its own (fresh config, data, runtime and cache folders, the
// stand-in tools), quitting once its grid has painted: every openat of the
// process and its threads, and how it ended.

#include "tests/support/BuildPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>
#include <map>

namespace veltrix::ui::testing {

struct TracedLaunch {
    QByteArray opened;  // the openat lines
    QString output;
    bool finished = false;
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
};

// `switches` are further development switches (LUMENO_SELECT, LUMENO_CELL).
inline TracedLaunch tracedLaunch(const QString& strace, const std::filesystem::path& project,
                                 const std::map<QString, QString>& switches) {
    QTemporaryDir session;
    const QString home = session.path();
    for (const char* sub : {"/config", "/data", "/runtime", "/cache"}) QDir().mkpath(home + sub);
    QFile::setPermissions(home + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/config");
    environment.insert("XDG_DATA_HOME", home + "/data");
    environment.insert("XDG_RUNTIME_DIR", home + "/runtime");
    environment.insert("LUMENO_CACHE", home + "/cache");
    environment.insert("LUMENO_TOOLS", QString::fromStdString(veltrix::testing::buildPath("/standins/bin")));
    environment.insert("LUMENO_OPEN", QString::fromStdString(project.string()));
    environment.insert("LUMENO_REDUCE_MOTION", "1");
    environment.insert("LUMENO_QUIT_PAINTED", "1");
    for (const auto& [name, value] : switches) environment.insert(name, value);

    const QString trace = home + "/openat.log";
    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::MergedChannels);
    // Long strings whole, so a path is never cut before its file name.
    app.start(strace, QStringList{"-f", "-s", "4096", "-e", "trace=openat", "-o", trace,
                                  QString::fromStdString(veltrix::testing::buildPath("/bin/Veltrix"))});
    TracedLaunch launch;
    if (!app.waitForStarted(10'000)) return launch;
    launch.finished = app.waitForFinished(60'000);
    if (!launch.finished) {
        app.kill();
        app.waitForFinished();
    }
    launch.output = QString::fromUtf8(app.readAll());
    launch.exitCode = app.exitCode();
    launch.exitStatus = app.exitStatus();
    QFile log(trace);
    if (log.open(QIODevice::ReadOnly)) launch.opened = log.readAll();
    return launch;
}

}  // namespace veltrix::ui::testing
