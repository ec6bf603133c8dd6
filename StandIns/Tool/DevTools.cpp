// xcrun's other tools, xcode-select, codesign and ditto.

#include "StandIns/Tool/Apps.h"
#include "StandIns/Tool/Commands.h"
#include "StandIns/Tool/DeviceSet.h"
#include "StandIns/Tool/Files.h"
#include "StandIns/Tool/Plist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace standin {

namespace {

const char* xcodeVersion = "Xcode 16.2\nBuild version 16C5032a\n";

// LUMENO_STANDIN_XCODE plays a Mac whose Xcode is not ready: "missing" (no
// developer folder selected), "command-line-tools" (only the command-line
// tools selected) or "unlicensed" (the licence not yet accepted).
QByteArray xcodeState() { return qgetenv("LUMENO_STANDIN_XCODE"); }

int xcodebuild(const QStringList& args) {
    if (args == QStringList{QStringLiteral("-version")}) {
        writeOut(QByteArray(xcodeVersion));
        return 0;
    }
    if (args == QStringList{QStringLiteral("-license"), QStringLiteral("check")}) {
        if (xcodeState() != "unlicensed") return 0;  // the agreement counts as accepted
        writeErr(
            QByteArrayLiteral("You have not agreed to the Xcode license agreements. Please run "
                              "'sudo xcodebuild -license' from within a Terminal window to review and agree "
                              "to the Xcode and Apple SDKs license.\n"));
        return 1;
    }
    fail(QStringLiteral("xcodebuild: only -version and -license check are available here."), 64);
}

// The folder of this program's real file, through any link it was started by.
QString executableDir() { return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath(); }

// Compiles with the system's C compiler what the simulator SDK's compiler
// would: a shared library at the -o path from the given sources.
int clang(const QStringList& args) {
    QStringList out{QStringLiteral("-fPIC")};
    bool library = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool takesValue = a == QLatin1String("-arch") || a == QLatin1String("-framework") ||
                                a == QLatin1String("-isysroot") || a == QLatin1String("-target");
        if (takesValue) {
            if (++i == args.size()) fail(QStringLiteral("clang: %1 needs a value.").arg(a), 1);
            continue;  // one architecture, no frameworks on Linux
        }
        if (a.startsWith(QLatin1String("-mios-simulator-version-min=")) ||
            a.startsWith(QLatin1String("-miphoneos-version-min=")))
            continue;
        if (a == QLatin1String("-dynamiclib")) {
            library = true;
            out << QStringLiteral("-shared");
            continue;
        }
        out << a;
    }
    if (!library) fail(QStringLiteral("clang: only -dynamiclib builds are available here."), 1);
    const QString sdkHeaders = QDir::cleanPath(executableDir() + QStringLiteral("/../sdk/include"));
    if (QFileInfo(sdkHeaders).isDir()) out.prepend(QStringLiteral("-I") + sdkHeaders);
    out << QStringLiteral("-ldl");

    const QString cc = QStandardPaths::findExecutable(QStringLiteral("cc"));
    if (cc.isEmpty()) fail(QStringLiteral("clang: no C compiler (cc) is installed."), 1);
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(cc, out);
    if (!p.waitForStarted(-1)) fail(QStringLiteral("clang: could not start %1: %2").arg(cc, p.errorString()), 1);
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit) fail(QStringLiteral("clang: the compiler was ended by a signal."), 1);
    return p.exitCode();
}

}  // namespace

int xcrun(const QStringList& all) {
    QStringList args = all;
    while (!args.isEmpty() && args.first().startsWith(u'-')) {
        const QString option = args.takeFirst();
        if ((option == QLatin1String("-sdk") || option == QLatin1String("--sdk")) && !args.isEmpty())
            args.removeFirst();  // one SDK: the simulator's
        else
            fail(QStringLiteral("xcrun: error: unknown option %1").arg(option), 64);
    }
    if (args.isEmpty()) fail(QStringLiteral("xcrun: error: no developer tool named"), 64);
    const QString tool = args.takeFirst();
    if (tool == QLatin1String("simctl")) return simctl(args);
    if (tool == QLatin1String("xcodebuild")) return xcodebuild(args);
    if (tool == QLatin1String("clang") || tool == QLatin1String("cc")) return clang(args);
    fail(QStringLiteral("xcrun: error: unable to find utility \"%1\", not a developer tool or in PATH").arg(tool), 72);
}

int xcodeSelect(const QStringList& args) {
    if (args == QStringList{QStringLiteral("-p")} || args == QStringList{QStringLiteral("--print-path")}) {
        const QByteArray state = xcodeState();
        if (state == "missing")
            fail(QStringLiteral("xcode-select: error: unable to get active developer directory, use `sudo "
                                "xcode-select --switch path/to/Xcode.app` to set one (or see `man xcode-select`)"),
                 2);
        writeOut(state == "command-line-tools" ? QByteArrayLiteral("/Library/Developer/CommandLineTools\n")
                                               : QByteArrayLiteral("/Applications/Xcode.app/Contents/Developer\n"));
        return 0;
    }
    fail(QStringLiteral("xcode-select: error: only -p is available here."), 1);
}

int ditto(const QStringList& args) {
    if (args.size() != 2 || args[0].startsWith(u'-')) fail(QStringLiteral("usage: ditto <source> <destination>"), 1);
    if (const QString error = copyTree(args[0], args[1]); !error.isEmpty())
        fail(QStringLiteral("ditto: %1").arg(error), 1);
    return 0;
}

int codesign(const QStringList& args) {
    if (args.size() != 4 || args[0] != QLatin1String("-d") || args[1] != QLatin1String("--entitlements") ||
        args[2] != QLatin1String(":-"))
        fail(QStringLiteral("usage: codesign -d --entitlements :- <app>"), 1);
    const QString bundle = args[3];
    if (!QFileInfo(bundle).isDir()) fail(QStringLiteral("%1: No such file or directory").arg(bundle), 1);
    const QString file = entitlementsFile(bundle);
    if (!QFileInfo::exists(file)) return 0;  // signed without entitlements: nothing to print
    const Plist entitlements = Plist::readFile(file);
    if (!entitlements.isDict()) fail(QStringLiteral("%1: the entitlements are not a property list.").arg(bundle), 1);
    writeOut(entitlements.toXml());
    return 0;
}

}  // namespace standin
