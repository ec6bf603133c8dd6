// One program for every stand-in tool: the name it was started by decides
// which tool it is.

#include "StandIns/Tool/Commands.h"
#include "StandIns/Tool/DeviceSet.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    const QString tool = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    std::unique_ptr<QCoreApplication> app;
    if (standin::drawsPictures(tool, args)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }

    try {
        if (tool == QLatin1String("xcrun"))
            return standin::xcrun(args);
        if (tool == QLatin1String("simctl"))
            return standin::simctl(args);
        if (tool == QLatin1String("xcode-select"))
            return standin::xcodeSelect(args);
        if (tool == QLatin1String("ditto"))
            return standin::ditto(args);
        if (tool == QLatin1String("codesign"))
            return standin::codesign(args);
        if (tool == QLatin1String("axe"))
            return standin::axe(args);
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
