// Medians of 20 screenshots of a 1320 x 2868 device and of 20 screen reads,
// each a separate run of the stand-in tool as the engine makes it, against
// the test app on a device set of its own.

#include "../Median.h"
#include "bench/StandInHome.h"
#include "tests/support/BuildPaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// main fills this in before its first runTool call, and each tool process is then started with it,
// so separate runs share one HOME.
QProcessEnvironment environment;

// Runs one tool to its end and returns what it printed. A failure ends the whole bench with status
// 2, which keeps it apart from the 1 that main returns when a limit is missed.
QByteArray runTool(const char* tool, const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(QString::fromStdString(veltrix::testing::buildPath("/standins/bin/")) + QLatin1String(tool), args);
    // With its input closed, a tool that reads standard input gets end of file at once instead of
    // waiting until the timeout.
    p.closeWriteChannel();
    // A false waitForFinished covers both a tool that did not start and one still running after 60
    // seconds. The exit status comes before the exit code because the code means nothing after a
    // crash.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s %s failed: %s\n", tool, args.join(u' ').toLocal8Bit().constData(),
                     p.readAllStandardError().constData());
        std::exit(2);
    }
    return p.readAllStandardOutput();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::StandInHome home;
    environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());

    // The tool's whole output serves as the device's identifier in the calls below, so the line
    // break around it has to go.
    const QString udid =
        QString::fromUtf8(runTool("xcrun", {"simctl", "create", "Bench", "iPhone 16 Pro Max", "iOS 18.2"})).trimmed();
    runTool("xcrun", {"simctl", "boot", udid});
    runTool("xcrun", {"simctl", "install", udid,
                      QString::fromStdString(veltrix::testing::buildPath("/tests/apps/TestApp.app"))});
    runTool("xcrun", {"simctl", "launch", "--terminate-running-process", udid, "dev.veltrix.testapp"});
    runTool("xcrun", {"simctl", "status_bar", udid, "override", "--time", "9:41"});

    const QString png = home.path() + QStringLiteral("/shot.png");
    // Each sample includes starting the process, not just the work inside it. The same path is
    // passed each time, so the size read below comes from what is left there after the last run.
    const double shot = bench::medianMs(20, [&] {
        runTool("xcrun", {"simctl", "io", udid, "screenshot", "--type=png", png});
    });
    // An unreadable picture gives an invalid size, which fails the comparison below.
    const QSize size = QImageReader(png).size();
    const double read = bench::medianMs(20, [&] { runTool("axe", {"describe-ui", "--udid", udid}); });
    runTool("xcrun", {"simctl", "shutdown", udid});

    const bool sized = size == QSize(1320, 2868);
    const bool fast = shot < 150 && read < 50;
    std::printf("screenshot %dx%d: median %.1f ms (limit 150)\n", size.width(), size.height(), shot);
    std::printf("describe-ui: median %.1f ms (limit 50)\n", read);
    std::printf("%s\n", sized && fast ? "within limits" : "over a limit");
    return sized && fast ? 0 : 1;
}
