// One program for every stand-in tool: the name it was started by decides
// which tool it is.

#include "StandIns/Tool/Commands.h"
#include "StandIns/Tool/DeviceSet.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#ifdef STANDIN_DRAWS
#include <QGuiApplication>
#endif
#include <QMessageLogContext>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include <signal.h>
#include <unistd.h>

namespace {

int appArgc = 1;
char* appArgv[] = {nullptr, nullptr};
std::unique_ptr<QCoreApplication> app;
char** fullArgv = nullptr;

// Qt's own warnings (a missing runtime folder and the like) are no part of
// what the tools print.
void quietQt(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

namespace {

int run(int argc, char** argv) {
    const QString tool = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    // A hung tool, for the callers' bounds: stopped until it is continued or ended.
    if (const QString word = qEnvironmentVariable("LUMENO_STANDIN_STOP_AT"); !word.isEmpty() && args.contains(word))
        ::raise(SIGSTOP);

    qInstallMessageHandler(quietQt);
    appArgv[0] = argv[0];
    fullArgv = argv;
#ifdef STANDIN_DRAWS
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(appArgc, appArgv);
#else
    app = std::make_unique<QCoreApplication>(appArgc, appArgv);
#endif

    try {
        using Entry = int (*)(const QStringList&);
        static const std::pair<const char*, Entry> tools[] = {
            {"xcrun", standin::xcrun}, {"simctl", standin::simctl},     {"xcode-select", standin::xcodeSelect},
            {"ditto", standin::ditto}, {"codesign", standin::codesign}, {"axe", standin::axe},
        };
        for (const auto& [name, entry] : tools)
            if (tool == QLatin1String(name)) return entry(args);
        standin::writeErr(QStringLiteral("%1: started under a name that is none of xcrun, xcode-select, ditto, "
                                         "codesign or axe.\n")
                              .arg(tool)
                              .toUtf8());
        return 64;
    } catch (const standin::ToolError& e) {
        standin::writeErr(QByteArray(e.what()) + '\n');
        return e.status();
    } catch (const std::exception& e) {
        standin::writeErr(QByteArray(e.what()) + '\n');
        return 1;
    }
}

}  // namespace

namespace standin {

void handOverToDrawing() {
#ifdef STANDIN_DRAWS
    fail(QStringLiteral("The drawing build was asked to hand over to itself."));
#else
    // The same name in argv[0], so the twin runs the same tool.
    const QByteArray twin =
        QFile::encodeName(QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath() +
                          QStringLiteral("/standin-tool-draw"));
    std::fflush(stdout);
    ::execv(twin.constData(), fullArgv);
    fail(QStringLiteral("Could not start %1 to draw the screen: %2")
             .arg(QFile::decodeName(twin), QString::fromLocal8Bit(std::strerror(errno))));
#endif
}

}  // namespace standin

int main(int argc, char** argv) {
    const int status = run(argc, argv);
    // The application object goes before the library's own statics do.
    app.reset();
    return status;
}
