// The desktop's reduce-motion setting through a stand-in settings portal on a
// private bus: read at once (by ReadOne, or by Read on an older portal),
// followed as it changes, told only by the portal, and no portal is no word.

#include "VeltrixUI/Support/ReduceMotion.h"

#include "tests/support/PrivateBus.h"

#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace veltrix::ui {
namespace {

using veltrix::testing::PrivateBus;
using veltrix::testing::StandInService;

const QString gnome = "org.gnome.desktop.interface", animations = "enable-animations";
const QString kde = "org.kde.kdeglobals.KDE", factor = "AnimationDurationFactor";

TEST(ReduceMotion, WhatEachSettingSays) {
    struct Case {
        QString group, key;
        QVariant value;
        std::optional<bool> reduces;
    };
    const Case cases[] = {
        {gnome, animations, false, true},
        {gnome, animations, true, false},
        {gnome, animations, "false", std::nullopt},
        {kde, factor, "0", true},
        {kde, factor, 0.0, true},
        {kde, factor, "0.5", false},
        {kde, factor, 1, false},
        {kde, factor, "fast", std::nullopt},
        {kde, factor, false, std::nullopt},
        {gnome, "cursor-size", 24, std::nullopt},
        {"org.gnome.desktop.a11y.interface", animations, false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReduceMotion::reducesBy(c.group, c.key, c.value), c.reduces)
            << c.group.toStdString() << " " << c.key.toStdString() << " " << c.value.toString().toStdString();
}

TEST(ReduceMotion, TheSwitchReducesWhateverTheDesktopSays) {
    qputenv("LUMENO_REDUCE_MOTION", "1");
    EXPECT_TRUE(ReduceMotion::isOn());
    qputenv("LUMENO_REDUCE_MOTION", "true");
    EXPECT_FALSE(ReduceMotion::isOn());
    qunsetenv("LUMENO_REDUCE_MOTION");
    EXPECT_FALSE(ReduceMotion::isOn());
}

// Hears every SettingChanged on the bus, whoever sends it.
class Listener : public QObject {
    Q_OBJECT
public:
    int heard = 0;
public slots:
    void settingChanged(const QString&, const QString&, const QDBusVariant&) { ++heard; }
};

class PortalTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus.isUp()) GTEST_SKIP() << "dbus-daemon is not installed";
    }

    QDBusMessage answer(const QDBusMessage& call) {
        const QString method = call.member();
        if (older && method == "ReadOne")
            return call.createErrorReply(QDBusError::UnknownMethod, "No such method ReadOne");
        const QString group = call.arguments().value(0).toString(), key = call.arguments().value(1).toString();
        const auto found = settings.find({group, key});
        if (found == settings.end())
            return call.createErrorReply("org.freedesktop.portal.Error.NotFound", "Requested setting not found");
        // The setting changes while the answer is on its way: the signal goes first.
        if (const auto newer = changing.find({group, key}); newer != changing.end())
            tell(portalSide, group, key, newer->second);
        // The older Read wraps the value in one more variant.
        const QVariant value = QVariant::fromValue(QDBusVariant(found->second));
        return call.createReply(method == "Read" ? QVariant::fromValue(QDBusVariant(value)) : value);
    }
    void startPortal() { portalSide = bus.serve(ReduceMotion::portalService, ReduceMotion::portalPath, portal); }
    static void tell(const QDBusConnection& from, const QString& group, const QString& key, const QVariant& value) {
        QDBusMessage message =
            QDBusMessage::createSignal(ReduceMotion::portalPath, ReduceMotion::settingsInterface, "SettingChanged");
        message << group << key << QVariant::fromValue(QDBusVariant(value));
        EXPECT_TRUE(from.send(message));
    }

    bool older = false;
    // Set before the portal starts; read on its thread.
    std::map<std::pair<QString, QString>, QVariant> settings, changing;
    QDBusConnection portalSide{"not yet"};
    StandInService portal{[this](const QDBusMessage& call) { return answer(call); }};
    PrivateBus bus;
};

TEST_F(PortalTest, TheSettingIsReadAtOnceAndNoPortalIsNoWord) {
    ReduceMotion alone;
    alone.follow(bus.connect("before the portal"));
    ReduceMotion busless;
    busless.follow(QDBusConnection("never connected"));
    EXPECT_FALSE(busless.isReading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alone.isReading(); }, 5000));
    EXPECT_FALSE(alone.desktopReduces());
    EXPECT_FALSE(busless.desktopReduces());

    settings[{gnome, animations}] = false;
    startPortal();
    ReduceMotion motion;
    QSignalSpy turned(&motion, &ReduceMotion::changed);
    motion.follow(bus.connect("client"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !motion.isReading(); }, 5000));
    EXPECT_TRUE(motion.desktopReduces());
    EXPECT_EQ(turned.count(), 1);
    EXPECT_EQ(portal.calls("ReadOne").size(), 2u);  // GNOME's and KDE's, the latter not found
    EXPECT_TRUE(portal.calls("Read").empty());
}

TEST_F(PortalTest, AnOlderPortalIsReadWithRead) {
    older = true;
    settings[{kde, factor}] = QString("0");
    settings[{gnome, animations}] = true;
    startPortal();
    ReduceMotion motion;
    motion.follow(bus.connect("client"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !motion.isReading(); }, 5000));
    EXPECT_TRUE(motion.desktopReduces());
    EXPECT_EQ(portal.calls("Read").size(), 2u);
}

TEST_F(PortalTest, ChangesAreFollowedOnlyFromThePortal) {
    settings[{gnome, animations}] = true;
    changing[{gnome, animations}] = false;
    startPortal();
    const QDBusConnection client = bus.connect("client");
    ReduceMotion motion;
    QSignalSpy turned(&motion, &ReduceMotion::changed);
    motion.follow(client);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !motion.isReading(); }, 5000));
    // Changed while the read's answer was on its way: the older answer counts for nothing.
    EXPECT_TRUE(motion.desktopReduces());

    // Another program on the bus is not heard: its KDE speed of 0 would
    // keep motion reduced once GNOME's animations come back on.
    Listener listener;
    ASSERT_TRUE(QDBusConnection(client).connect(QString(), ReduceMotion::portalPath, ReduceMotion::settingsInterface,
                                                "SettingChanged", &listener,
                                                SLOT(settingChanged(QString, QString, QDBusVariant))));
    tell(bus.connect("another program"), kde, factor, QString("0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.heard == 1; }, 5000));
    tell(portalSide, gnome, animations, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !motion.desktopReduces(); }, 5000));

    // The portal's KDE speed of 0 reduces motion whatever GNOME's says.
    tell(portalSide, kde, factor, QString("0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return motion.desktopReduces(); }, 5000));
    tell(portalSide, kde, factor, QString("1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !motion.desktopReduces(); }, 5000));
    EXPECT_EQ(turned.count(), 4);
}

}  // namespace
}  // namespace veltrix::ui

#include "ReduceMotionTests.moc"
