#include "QtPrinters.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/RequireBuilt.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Tools {
    QString bin = QString::fromStdString(veltrix::testing::buildPath("/standins/bin"));
    QString app = QString::fromStdString(veltrix::testing::buildPath("/Mossgate.app"));
    QProcessEnvironment env;

    QByteArray run(const QString& tool, const QStringList& args, int* exitCode = nullptr) const {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(bin + '/' + tool, args);
        p.waitForFinished(20000);
        if (exitCode) *exitCode = p.exitCode();
        return p.readAllStandardOutput();
    }
};

void collect(const QJsonArray& nodes, std::vector<QJsonObject>& out) {
    for (const QJsonValue& v : nodes) {
        out.push_back(v.toObject());
        collect(v.toObject().value("children").toArray(), out);
    }
}

}  // namespace

// The delivered app, installed and launched through the stand-in simulator,
// answers describe-ui with the screen its launch link names.
TEST(StandIn, LaunchedMossgateDescribesTheLinkedScreen) {
    Tools tools;
    VELTRIX_REQUIRE_BUILT(QFile::exists(tools.bin + "/xcrun") && QFile::exists(tools.app + "/Info.plist"),
                          "the stand-in tool or Mossgate.app is not built");
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    tools.env = QProcessEnvironment::systemEnvironment();
    tools.env.insert("HOME", home.path());

    const QJsonObject devices =
        QJsonDocument::fromJson(tools.run("xcrun", {"simctl", "list", "devices", "available", "-j"}))
            .object()
            .value("devices")
            .toObject();
    QString udid;
    for (const QJsonValue& runtime : devices)
        for (const QJsonValue& device : runtime.toArray())
            if (device.toObject().value("name").toString() == "iPhone 16 Pro Max")
                udid = device.toObject().value("udid").toString();
    ASSERT_FALSE(udid.isEmpty());

    int code = -1;
    tools.run("xcrun", {"simctl", "bootstatus", udid, "-b"}, &code);
    ASSERT_EQ(code, 0);
    tools.run("xcrun", {"simctl", "install", udid, tools.app}, &code);
    ASSERT_EQ(code, 0);
    tools.run("xcrun", {"simctl", "launch", udid, "com.veltrix.mossgate", "-link", "mossgate://shop"}, &code);
    ASSERT_EQ(code, 0);

    std::vector<QJsonObject> nodes;
    auto shows = [&](const QString& screen) {
        return QTest::qWaitFor(
            [&] {
                nodes.clear();
                collect(QJsonDocument::fromJson(tools.run("axe", {"describe-ui", "--udid", udid})).array(), nodes);
                return std::any_of(nodes.begin(), nodes.end(),
                                   [&](const QJsonObject& n) { return n.value("AXUniqueId").toString() == screen; });
            },
            15000);
    };
    struct Terminate {
        Tools& tools;
        QString udid;
        ~Terminate() { tools.run("xcrun", {"simctl", "terminate", udid, "com.veltrix.mossgate"}); }
    } terminate{tools, udid};
    ASSERT_TRUE(shows("shop"));

    ASSERT_FALSE(nodes.empty());
    EXPECT_EQ(nodes.front().value("type").toString(), "Application");
    EXPECT_EQ(nodes.front().value("AXLabel").toString(), "Mossgate");
    QStringList tabs;
    for (const QJsonObject& n : nodes) {
        if (n.value("subrole").toString() != "AXTabButton") continue;
        tabs << n.value("AXLabel").toString();
        EXPECT_GT(n.value("frame").toObject().value("y").toDouble(), 956 * 0.8);
    }
    EXPECT_EQ(tabs, QStringList({"Today", "Garden", "Schedule", "Journal", "Shop"}));
    const auto price = std::find_if(nodes.begin(), nodes.end(), [](const QJsonObject& n) {
        return n.value("AXUniqueId").toString() == "price-mix";
    });
    ASSERT_NE(price, nodes.end());
    EXPECT_EQ(price->value("AXLabel").toString(), "$12.50");
    EXPECT_EQ(price->value("type").toString(), "StaticText");

    // A link opened from outside reaches the app as written, so a host in
    // capitals names no screen, as in a launch link.
    auto openAndConfirm = [&](const QString& link) {
        int status = -1;
        tools.run("xcrun", {"simctl", "openurl", udid, link}, &status);
        ASSERT_EQ(status, 0) << link.toStdString();
        std::vector<QJsonObject> prompt;
        collect(QJsonDocument::fromJson(tools.run("axe", {"describe-ui", "--udid", udid})).array(), prompt);
        const auto open = std::find_if(prompt.begin(), prompt.end(),
                                       [](const QJsonObject& n) { return n.value("AXLabel").toString() == "Open"; });
        ASSERT_NE(open, prompt.end()) << link.toStdString();
        const QJsonObject frame = open->value("frame").toObject();
        tools.run("axe",
                  {"touch", "-x", QString::number(frame.value("x").toDouble() + frame.value("width").toDouble() / 2),
                   "-y", QString::number(frame.value("y").toDouble() + frame.value("height").toDouble() / 2), "--down",
                   "--up", "--udid", udid},
                  &status);
        ASSERT_EQ(status, 0);
    };
    openAndConfirm("mossgate://Today");
    ASSERT_TRUE(shows("shop"));
    EXPECT_FALSE(std::any_of(nodes.begin(), nodes.end(),
                             [](const QJsonObject& n) { return n.value("AXUniqueId").toString() == "today"; }));
    openAndConfirm("mossgate://today");
    EXPECT_TRUE(shows("today"));
}
