/*
 * Launches the tools as child processes, collects their exit status and output, and helps a test
 * read the JSON they print. Every launch goes through run(), which sets up the environment;
 * simctl() and ok() are thin layers over it, and the device helpers build on ok(). A test can go
 * from bootedDevice() to describe() to tap(), passing the udid along, with findNode() and rectOf()
 * turning the tree into a point to touch. The fixture holds two pieces of state, the home folder
 * and the list of booted udids, and TearDown() needs both, so it runs while the folder still
 * exists.
 */
#pragma once
// Runs the built stand-in tools as the engine does: separate processes, with
// HOME pointing at a fresh folder so every test has its own device set.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include "tests/support/BuildPaths.h"

#include <gtest/gtest.h>

#include <functional>

namespace standin::test {

struct ToolRun {
    // Stays -1 if the process never started, with the reason in err, and is -1 again after a
    // crash, so neither can pass for exit code 0.
    int status = -1;
    QByteArray out;
    QByteArray err;
    QString outText() const { return QString::fromUtf8(out); }
    QString errText() const { return QString::fromUtf8(err); }
};

inline QString toolPath(const QString& name) {
    // The name is appended bare, so the trailing slash in the folder path has to stay.
    return QString::fromStdString(veltrix::testing::buildPath("/standins/bin/")) + name;
}

inline QJsonObject frameOf(const QJsonObject& node) { return node.value(QLatin1String("frame")).toObject(); }

inline QRectF rectOf(const QJsonObject& node) {
    const QJsonObject f = frameOf(node);
    // A missing frame or number reads as 0, so a node without a frame gives an empty rectangle at
    // the origin.
    return {f.value(QLatin1String("x")).toDouble(), f.value(QLatin1String("y")).toDouble(),
            f.value(QLatin1String("width")).toDouble(), f.value(QLatin1String("height")).toDouble()};
}

// Every node of a describe-ui tree, parents before children.
inline void walk(const QJsonArray& nodes, const std::function<void(const QJsonObject&)>& visit) {
    for (const QJsonValue& v : nodes) {
        visit(v.toObject());
        // A node without children yields an empty array, which ends the recursion.
        walk(v.toObject().value(QLatin1String("children")).toArray(), visit);
    }
}

inline QJsonObject findNode(const QJsonArray& tree, const QString& key, const QString& value) {
    QJsonObject found;
    walk(tree, [&](const QJsonObject& n) {
        // walk() can't be stopped early, so the isEmpty() test is what keeps the first match, the
        // one nearest the root on its branch. With no match the result is an empty object. A node
        // lacking the key reads as an empty string.
        if (found.isEmpty() && n.value(key).toString() == value) found = n;
    });
    return found;
}

class ToolFixture : public ::testing::Test {
public:
    // Without a valid folder HOME would not be isolated, so the failed assertion keeps the test
    // body from running.
    void SetUp() override { ASSERT_TRUE(home_.isValid()); }

    void TearDown() override {
        // Shutting down ends every app the test started.
        for (const QString& udid : booted_)
            run(QStringLiteral("xcrun"), {QStringLiteral("simctl"), QStringLiteral("shutdown"), udid});
    }

    QString home() const { return home_.path(); }

    // Later steps win: the system environment, then the fixture's HOME, then the caller's entries,
    // so a test can override HOME or put LUMENO_TOOLS back.
    ToolRun run(const QString& tool, const QStringList& args, const QMap<QString, QString>& env = {}) {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("HOME"), home());
        // Keeps a value set in the developer's shell from reaching the tool.
        e.remove(QStringLiteral("LUMENO_TOOLS"));
        for (auto it = env.begin(); it != env.end(); ++it) e.insert(it.key(), it.value());
        p.setProcessEnvironment(e);
        p.start(toolPath(tool), args);
        ToolRun r;
        if (!p.waitForStarted(10000)) {
            r.err = p.errorString().toUtf8();
            return r;
        }
        // A tool that reads standard input sees its end at once instead of waiting for the test.
        p.closeWriteChannel();
        p.waitForFinished(60000);
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

    ToolRun simctl(QStringList args, const QMap<QString, QString>& env = {}) {
        // The list is taken by value so that the caller's copy stays as it was.
        args.prepend(QStringLiteral("simctl"));
        return run(QStringLiteral("xcrun"), args, env);
    }

    // Runs and expects success, so failures show the tool's own sentence.
    ToolRun ok(const QString& tool, const QStringList& args, const QMap<QString, QString>& env = {}) {
        ToolRun r = run(tool, args, env);
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value; the caller still gets the failed run.
        EXPECT_EQ(r.status, 0) << tool.toStdString() << ' ' << args.join(u' ').toStdString() << ": "
                               << r.errText().toStdString();
        return r;
    }

    QString createDevice(const QString& type = QStringLiteral("iPhone 16 Pro Max")) {
        const ToolRun r = ok(QStringLiteral("xcrun"),
                             {QStringLiteral("simctl"), QStringLiteral("create"), QStringLiteral("Test ") + type, type,
                              QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-18-2")});
        // The udid is printed with a line break after it, which would spoil the paths and
        // arguments built from it.
        return r.outText().trimmed();
    }

    QString bootedDevice(const QString& type = QStringLiteral("iPhone 16 Pro Max")) {
        const QString udid = createDevice(type);
        ok(QStringLiteral("xcrun"), {QStringLiteral("simctl"), QStringLiteral("boot"), udid});
        // Recorded even if booting failed, since ok() doesn't stop the test; TearDown() uses
        // run(), so a refused shutdown adds no failure.
        booted_ << udid;
        return udid;
    }

    QString deviceDir(const QString& udid) const {
        return home() + QStringLiteral("/Library/Developer/CoreSimulator/Devices/") + udid;
    }

    // Reads the tool's state straight from disk without starting a process. A missing or malformed
    // file gives an empty object.
    QJsonObject state(const QString& udid) const {
        QFile f(deviceDir(udid) + QStringLiteral("/standin/state.json"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    QJsonArray describe(const QString& udid) {
        const ToolRun r = ok(QStringLiteral("axe"), {QStringLiteral("describe-ui"), QStringLiteral("--udid"), udid});
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
        EXPECT_TRUE(doc.isArray()) << error.errorString().toStdString() << ": " << r.out.toStdString();
        // Empty if the output was no array, so callers can go on after the failed check.
        return doc.array();
    }

    void tap(const QString& udid, QPointF at) {
        // Both phases go in one command, with coordinates to one decimal: 100 is sent as 100.0.
        ok(QStringLiteral("axe"), {QStringLiteral("touch"), QStringLiteral("-x"), QString::number(at.x(), 'f', 1),
                                   QStringLiteral("-y"), QString::number(at.y(), 'f', 1), QStringLiteral("--down"),
                                   QStringLiteral("--up"), QStringLiteral("--udid"), udid});
    }

    static void writeFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // A failed ASSERT here returns from this helper alone; the calling test carries on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private:
    QTemporaryDir home_;
    QStringList booted_;
};

}  // namespace standin::test
