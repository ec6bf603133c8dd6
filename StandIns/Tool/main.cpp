// One program for every stand-in tool: the name it was started by decides
// which tool it is.

#include "StandIns/Tool/Commands.h"
#include "StandIns/Tool/DeviceSet.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageLogContext>

#include <cstdio>
#include <memory>
#include <utility>

namespace {

int appArgc = 1;
char* appArgv[] = {nullptr, nullptr};
std::unique_ptr<QCoreApplication> app;

// Qt's own warnings (a missing runtime folder and the like) are no part of
// what the tools print.
void quietQt(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

namespace standin {

// Most commands pass pictures through untouched; only drawing needs the GUI
// application, whose start-up costs more than the rest of such a call.
void needGui() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    app.reset();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(appArgc, appArgv);
}

}  // namespace standin

namespace {

int run(int argc, char** argv) {
    const QString tool = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    qInstallMessageHandler(quietQt);
    appArgv[0] = argv[0];
    app = std::make_unique<QCoreApplication>(appArgc, appArgv);

    try {
        using Entry = int (*)(const QStringList&);
        static const std::pair<const char*, Entry> tools[] = {
            {"xcrun", standin::xcrun},       {"simctl", standin::simctl},     {"xcode-select", standin::xcodeSelect},
            {"ditto", standin::ditto},       {"codesign", standin::codesign}, {"axe", standin::axe},
        };
        for (const auto& [name, entry] : tools)
            if (tool == QLatin1String(name))
                return entry(args);
        standin::writeErr(QStringLiteral("%1: started under a name that is none of xcrun, xcode-select, ditto, "
                                         "codesign or axe.\n").arg(tool).toUtf8());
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

int main(int argc, char** argv) {
    const int status = run(argc, argv);
    // The application object goes before the library's own statics do.
    app.reset();
    return status;
}
