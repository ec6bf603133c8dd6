// Launch-to-screen time of Mossgate on a stand-in iPhone: for each screen of
// the sample project, launch with its link (and the journal entry's tap),
// read the screen until its identifier shows, and report the median.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointF>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include "bench/StandInHome.h"
#include "tests/support/BuildPaths.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

QProcessEnvironment environment;

QByteArray run(const QString& tool, const QStringList& args, int* code = nullptr) {
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(QString::fromStdString(veltrix::testing::buildPath("/standins/bin/")) + tool, args);
    p.waitForFinished(30000);
    if (code) *code = p.exitCode();
    return p.readAllStandardOutput();
}

// The centre of the element with this identifier, if the screen shows it.
std::optional<QPointF> find(const QJsonArray& nodes, const QString& identifier) {
    // Depth first, a node before its children, so the first match in tree order wins. A frame with
    // x 20 and width 100 gives a centre x of 70.
    for (const QJsonValue& v : nodes) {
        const QJsonObject n = v.toObject();
        if (n.value("AXUniqueId").toString() == identifier) {
            const QJsonObject f = n.value("frame").toObject();
            return QPointF(f.value("x").toDouble() + f.value("width").toDouble() / 2,
                           f.value("y").toDouble() + f.value("height").toDouble() / 2);
        }
        if (auto hit = find(n.value("children").toArray(), identifier)) return hit;
    }
    return std::nullopt;
}

std::optional<QPointF> waitFor(const QString& udid, const QString& identifier) {
    QElapsedTimer timer;
    timer.start();
    // The limit is checked between reads, so a slow read can overrun it. Output that is not a JSON
    // array parses to an empty one and simply counts as not showing the element yet.
    while (timer.elapsed() < 20000) {
        const QJsonArray tree = QJsonDocument::fromJson(run("axe", {"describe-ui", "--udid", udid})).array();
        if (auto hit = find(tree, identifier)) return hit;
        QThread::msleep(20);
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::StandInHome home;
    environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());

    QString udid;
    const QJsonObject devices = QJsonDocument::fromJson(run("xcrun", {"simctl", "list", "devices", "available", "-j"}))
                                    .object()["devices"]
                                    .toObject();
    // simctl groups the devices by runtime, hence the two loops. If several runtimes have this
    // phone, the last one listed is used.
    for (const QJsonValue& runtime : devices)
        for (const QJsonValue& device : runtime.toArray())
            if (device.toObject().value("name").toString() == "iPhone 16 Pro Max")
                udid = device.toObject().value("udid").toString();
    int code = 0;
    if (udid.isEmpty()) {
        std::fprintf(stderr, "The stand-in has no iPhone 16 Pro Max.\n");
        return 1;
    }
    // With -b this boots the device if needed and waits until it is up. Installing needs a booted
    // device, so it runs only after success, and code then holds the result of the last step that
    // ran.
    run("xcrun", {"simctl", "bootstatus", udid, "-b"}, &code);
    if (code == 0)
        run("xcrun", {"simctl", "install", udid, QString::fromStdString(veltrix::testing::buildPath("/Mossgate.app"))},
            &code);
    if (code != 0) {
        std::fprintf(stderr, "Booting the stand-in iPhone or installing Mossgate failed.\n");
        return 1;
    }

    struct Screen {
        const char* name;
        const char* link;
        const char* tap;  // tapped before the wait, or null
        const char* identifier;
    };
    const Screen screens[] = {
        {"today", "mossgate://today", nullptr, "today"},
        {"garden", "mossgate://garden", nullptr, "garden-grid"},
        {"plant", "mossgate://plant/monty", nullptr, "plant-monty"},
        {"schedule", "mossgate://schedule", nullptr, "schedule"},
        {"journal-entry", "mossgate://journal", "journal-monty-leaf", "journal-entry"},
        {"shop", "mossgate://shop", nullptr, "shop"},
    };
    // Text that is not a number becomes 0 and is raised to 1, so the median below always has a
    // value to pick.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    for (const Screen& screen : screens) {
        std::vector<qint64> times;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            // Started before the launch, so the figure includes the launch command and the polling
            // as well as the app's own time.
            timer.start();
            run("xcrun", {"simctl", "launch", udid, MOSSGATE_BUNDLE_ID, "-link", screen.link});
            bool reached = true;
            // The tap needs its target on screen first, so this wait and the touch are part of the
            // measured time. If the target never shows, the second wait is skipped.
            if (screen.tap) {
                auto at = waitFor(udid, screen.tap);
                if (at)
                    run("axe",
                        {"touch", "-x", QString::number(at->x()), "-y", QString::number(at->y()), "--udid", udid});
                reached = at.has_value();
            }
            reached = reached && waitFor(udid, screen.identifier).has_value();
            // Read before terminating, which is therefore not measured. Ending the app each time
            // makes the next launch start a new process.
            const qint64 elapsed = timer.elapsed();
            run("xcrun", {"simctl", "terminate", udid, MOSSGATE_BUNDLE_ID});
            if (!reached) {
                std::fprintf(stderr, "%s: the screen did not show.\n", screen.name);
                return 1;
            }
            times.push_back(elapsed);
        }
        std::sort(times.begin(), times.end());
        // With 5 runs this is the third smallest time; with an even count it is the upper of the
        // two middle ones, index 2 of 4.
        std::printf("%-14s median %5lld ms over %d launches\n", screen.name,
                    static_cast<long long>(times[times.size() / 2]), runs);
    }
    return 0;
}
