/*
 * Drives the settings window, its panes and the models behind them through widgets and signals,
 * with scripted or fake services in place of the real ones. The model tests feed canned command
 * results to a `SetupChecker` and wait for `checkFinished`. The pane tests share a fixture that
 * gives each test a temporary config folder, a defaults store and a recording desktop; a second
 * fixture adds a `RunAttention` over fakes, so that runs and permissions can be changed from the
 * test. Environment variables have to be set before the pane or model that depends on them is
 * made. Two tests at the end start programs from the build tree instead.
 */
#include "VeltrixKit/Simulator/ProcessRunner.h"
#include "VeltrixPlatform/UsageSetup.h"
#include "VeltrixPlatform/UsageSharing.h"
#include "VeltrixUI/RunControl/RunAttention.h"
#include "VeltrixUI/Settings/CaptureSettings.h"
#include "VeltrixUI/Settings/PermissionRow.h"
#include "VeltrixUI/Settings/ToolsModel.h"
#include "VeltrixUI/Settings/Views/SettingsPanes.h"
#include "VeltrixUI/Settings/Views/SettingsWindow.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "VeltrixUI/Support/Views/Stepper.h"
#include "tests/VeltrixUI/RunControl/AttentionFakes.h"
#include "tests/support/BuildPaths.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <map>

namespace veltrix::ui {
namespace {

namespace fs = std::filesystem;

// Answers commands from a table keyed by the whole command line, executable and arguments
// together. A command without an entry throws `LaunchError` with ENOENT, as if the program were
// not installed, so a test describes a missing tool by leaving it out. A mistyped key has the same
// effect.
class ScriptedRunner : public ProcessRunner {
public:
    std::map<std::string, ProcessResult> answers;
    using ProcessRunner::run;
    // The environment and the cancellation are ignored: an answer depends on the command line
    // alone and comes back at once.
    ProcessResult run(const std::string& executable, const std::vector<std::string>& arguments, const Environment&,
                      const Cancellation&) override {
        const auto found = answers.find(commandLine(executable, arguments));
        if (found == answers.end()) throw LaunchError(ENOENT, executable);
        return found->second;
    }
};

// Builds a checker whose outside facts are all fixed: commands go to the scripted runner, the
// simulator folder does not exist, and the reader lookup returns its own copy of `reader` each
// time it is asked. Passing `std::nullopt` means no AXe is found.
std::shared_ptr<SetupChecker> checker(std::shared_ptr<ScriptedRunner> runner, std::optional<std::string> reader) {
    return std::make_shared<SetupChecker>(Simctl(runner), SimulatorApps{"/nonexistent"}, [reader] { return reader; });
}

// Only the size matters to the callers, so the content is filler. The assertion returns from this
// helper alone; after a failed open the calling test is marked failed but goes on running.
void writeFile(const fs::path& path, std::size_t bytes) {
    QFile file(QString::fromStdString(path.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(static_cast<qsizetype>(bytes), 'x'));
}

TEST(ToolsModel, FirstLine) {
    // The empty line before the first break is skipped, and the line that is found loses the
    // blanks around it.
    EXPECT_EQ(ToolsModel::firstLine("\n  1.2.3  \nmore\n"), "1.2.3");
    EXPECT_EQ(ToolsModel::firstLine("\t axe 1.0\t"), "axe 1.0");
    // Text with nothing but blanks gives no line at all rather than an empty string, so callers
    // can tell that there was no answer.
    EXPECT_EQ(ToolsModel::firstLine(" \t \n"), std::nullopt);
    EXPECT_EQ(ToolsModel::firstLine(""), std::nullopt);
}

TEST(ToolsModel, ChecksOverAScriptedRunner) {
    QTemporaryDir cache;
    auto runner = std::make_shared<ScriptedRunner>();
    runner->answers["/usr/bin/xcode-select -p"] = {0, "/Applications/Xcode.app/Contents/Developer\n", ""};
    runner->answers["/usr/bin/xcrun simctl help"] = {0, "usage", ""};
    runner->answers["/usr/bin/xcrun xcodebuild -version"] = {0, "Xcode 16.2\nBuild version 16C5032a\n", ""};
    // The same text as in the FirstLine test, so the reader's version has to come out as 1.2.3
    // with the blank line skipped.
    runner->answers["/opt/axe --version"] = {0, "\n  1.2.3  \nmore\n", ""};
    const fs::path folder = cache.path().toStdString();
    // The name that counts as a cached library has sixteen hexadecimal digits after the prefix.
    // The next one differs only in its last character, g, which makes it a stranger to the cache.
    writeFile(folder / "appclock-0123456789abcdef.dylib", 10);
    writeFile(folder / "appclock-0123456789abcdeg.dylib", 7);  // not hexadecimal
    writeFile(folder / "notes.txt", 5);

    ToolsModel model(checker(runner, "/opt/axe"), folder);
    EXPECT_FALSE(model.checked());
    // Before the first check all three values are empty, which is different from a check that
    // found nothing.
    EXPECT_FALSE(model.xcode() || model.reader() || model.cacheBytes());
    // The spy is connected before the check starts, so the signal cannot slip past it; `wait` then
    // runs the event loop for up to five seconds.
    QSignalSpy finished(&model, &ToolsModel::checkFinished);
    model.check();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(model.checked());
    EXPECT_EQ(model.reader(), (ToolsModel::Reader{"/opt/axe", "1.2.3"}));
    ASSERT_TRUE(model.xcode());
    EXPECT_EQ(model.xcode()->result, SetupCheck::Result::passed);
    EXPECT_NE(model.xcode()->title().find("16.2"), std::string::npos);
    // Only the 10 byte library is counted. Adding the file with the g would give 17, and the notes
    // 22.
    EXPECT_EQ(model.cacheBytes(), 10);

    // Clearing is done when the call returns, so the size is read without waiting for a signal. It
    // removes what the size counted and must leave every other file in the folder alone.
    model.clearCache();
    EXPECT_EQ(model.cacheBytes(), 0);
    EXPECT_EQ(model.clearError(), std::nullopt);
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    EXPECT_TRUE(fs::exists(folder / "appclock-0123456789abcdeg.dylib"));

    // No Xcode, an AXe that fails its version, and no cache folder at all.
    auto bare = std::make_shared<ScriptedRunner>();
    bare->answers["/usr/bin/xcode-select -p"] = {1, "", "error"};
    // The output looks like a version but the exit status is 1, so it must not be used: the reader
    // keeps its path and has no version.
    bare->answers["/opt/axe --version"] = {1, "1.0", ""};
    ToolsModel failing(checker(bare, "/opt/axe"), folder / "missing");
    QSignalSpy done(&failing, &ToolsModel::checkFinished);
    failing.check();
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(failing.reader(), (ToolsModel::Reader{"/opt/axe", std::nullopt}));
    EXPECT_EQ(failing.xcode()->result, SetupCheck::Result::failed);
    // A folder that does not exist measures as 0 bytes, not as an empty optional, because the
    // check did run.
    EXPECT_EQ(failing.cacheBytes(), 0);

    // Without a path there is no reader, the same value as before a check; `checked()` is what
    // tells the two apart.
    ToolsModel none(checker(bare, std::nullopt), folder);
    QSignalSpy noneDone(&none, &ToolsModel::checkFinished);
    none.check();
    ASSERT_TRUE(noneDone.wait(5000));
    EXPECT_EQ(none.reader(), std::nullopt);
    EXPECT_TRUE(none.checked());
}

TEST(CaptureSettings, CorrectionsAndTexts) {
    const QLocale c(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    // Zero and negative timeouts go back to 15, the value the pane shows when nothing is stored.
    // Positive ones stay as typed, fractions and 500 included.
    EXPECT_EQ(CaptureSettings::correctedTimeout(0), 15);
    EXPECT_EQ(CaptureSettings::correctedTimeout(-2), 15);
    EXPECT_EQ(CaptureSettings::correctedTimeout(2.5), 2.5);
    EXPECT_EQ(CaptureSettings::correctedTimeout(500), 500);
    // The least count is 1. The 25 is kept although the pane's stepper ends at 20, so typing may
    // go beyond the stepper.
    EXPECT_EQ(CaptureSettings::correctedStableFrames(0), 1);
    EXPECT_EQ(CaptureSettings::correctedStableFrames(25), 25);
    // Thresholds are fractions held between 0 and 1.
    EXPECT_EQ(CaptureSettings::correctedThreshold(1.5), 1);
    EXPECT_EQ(CaptureSettings::correctedThreshold(-0.2), 0);
    // NaN compares false with both bounds and would pass through a plain clamp, so it needs a case
    // of its own and becomes the default.
    EXPECT_EQ(CaptureSettings::correctedThreshold(std::nan("")), 0.0002);
    EXPECT_EQ(CaptureSettings::timeoutText(15, c), "15");
    EXPECT_EQ(CaptureSettings::timeoutText(2.5, german), "2,5");
    // The field shows a percentage of the stored fraction: 0.0002 times 100 is 0.02.
    EXPECT_EQ(CaptureSettings::thresholdText(0.0002, c), "0.02");
    EXPECT_EQ(CaptureSettings::thresholdText(1, c), "100");
    EXPECT_EQ(CaptureSettings::parseNumber("2,5", german), 2.5);
    // Parsing divides by 100 and drops the sign but does not limit the result: 150 gives 1.5,
    // which `correctedThreshold` then brings down to 1.
    EXPECT_EQ(CaptureSettings::parsePercent("150 %", c), 1.5);
    EXPECT_EQ(CaptureSettings::parseNumber("soon", c), std::nullopt);
}

TEST(PermissionRow, EachPermission) {
    using B = PermissionRow::Button;
    // A permission that is not known yet shows progress, with no text and no button.
    EXPECT_EQ(PermissionRow::of(std::nullopt, true), (PermissionRow{true, {}, B::none}));
    EXPECT_EQ(PermissionRow::of(NotificationPermission::notAsked, true),
              (PermissionRow{false, "Not allowed yet", B::allow}));
    EXPECT_EQ(PermissionRow::of(NotificationPermission::allowed, true),
              (PermissionRow{false, "Allowed in System Settings", B::none}));
    // The second argument makes a difference once permission is denied: with true the row offers a
    // button to open the settings, with false it has no button and carries a sentence of help
    // instead.
    EXPECT_EQ(PermissionRow::of(NotificationPermission::denied, true),
              (PermissionRow{false, "Off \u2014 no notification service on this desktop", B::openSettings}));
    EXPECT_EQ(PermissionRow::of(NotificationPermission::denied, false),
              (PermissionRow{false, "Off \u2014 no notification service on this desktop", B::none,
                             "Start your desktop's notification service, then come back here."}));
}

// Keeps copied text and requested addresses in memory, so a test can look at what a pane asked of
// the desktop without touching the real clipboard or a browser.
class FakeDesktop : public Desktop {
public:
    QString clipboard;
    std::vector<QUrl> opened;
    bool opens = true;  // false: no browser to open an address in
    void copyText(const QString& text) override { clipboard = text; }
    QString copiedText() const override { return clipboard; }
    bool openUrl(const QUrl& url) override {
        // The address is recorded even when opening is set to fail, so a test can still see that
        // the attempt was made.
        opened.push_back(url);
        return opens;
    }
    void reveal(const QString&) override {}
};

// Every test gets a config folder of its own, which both the environment and `defaults` point to,
// so nothing is read from or written to the user's settings.
class PaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        // `Desktop` takes ownership below, so the raw pointer has to be fetched before the move.
        // It is for looking only and is good until `TearDown` replaces the shared desktop.
        auto fake = std::make_unique<FakeDesktop>();
        desktop = fake.get();
        Desktop::setShared(std::move(fake));
    }
    void TearDown() override {
        qputenv("XDG_CONFIG_HOME", saved);
        Desktop::setShared(nullptr);
    }
    // Replaces the field's whole text as a user would. Selecting everything first makes the keys
    // overwrite the old value, and Return ends the edit so that the pane corrects and stores it.
    static void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    // Must stay above `defaults`, whose initializer asks for this folder's path; members are built
    // in the order they are declared.
    QTemporaryDir config;
    QByteArray saved;
    FakeDesktop* desktop = nullptr;
    UserDefaults defaults{DefaultsStore("app.test", config.path().toStdString())};
};

TEST_F(PaneTest, TheCapturePaneCorrectsWhatItMust) {
    CapturePane pane(defaults);
    pane.show();
    auto* timeout = pane.findChild<QLineEdit*>("settleTimeout");
    auto* frames = pane.findChild<QLineEdit*>("settleStableFrames");
    auto* threshold = pane.findChild<QLineEdit*>("settleThreshold");
    EXPECT_EQ(timeout->text(), QLocale().toString(15));
    EXPECT_EQ(threshold->text(), CaptureSettings::thresholdText(0.0002));
    EXPECT_EQ(defaults.value("NewProjectSettleTimeout"), std::nullopt);  // showing writes nothing

    // The correction reaches both places: 0 becomes 15 in the store, and the field is rewritten to
    // match.
    type(timeout, "0");
    EXPECT_EQ(defaults.number("NewProjectSettleTimeout"), 15);
    EXPECT_EQ(timeout->text(), "15");
    type(frames, "25");
    EXPECT_EQ(defaults.number("NewProjectSettleStableFrames"), 25);
    EXPECT_EQ(frames->text(), "25");
    // 150 percent parses to 1.5, is limited to 1 and comes back to the field as 100.
    type(threshold, "150");
    EXPECT_EQ(defaults.number("NewProjectSettleThreshold"), 1);
    EXPECT_EQ(threshold->text(), "100");

    // The stepper stops at 20 and steps from 25 into its range.
    Stepper* stepper = nullptr;
    for (Stepper* candidate : pane.findChildren<Stepper*>())
        if (candidate->accessibleName() == "Stable frames") stepper = candidate;
    ASSERT_TRUE(stepper);
    // The value is 25 from the typing above, already past the stepper's top, so there is nowhere
    // to go up.
    EXPECT_FALSE(stepper->findChild<QWidget*>("stepUp")->isEnabled());
    // One step down from 25 would be 24, still out of range, so the stepper lands on 20.
    QTest::mouseClick(static_cast<QAbstractButton*>(stepper->findChild<QWidget*>("stepDown")), Qt::LeftButton);
    EXPECT_EQ(defaults.number("NewProjectSettleStableFrames"), 20);

    auto* awake = pane.findChild<QCheckBox*>("keepMacAwake");
    // Nothing is stored yet, so this is the default; the click is what first writes a value.
    EXPECT_TRUE(awake->isChecked());
    awake->click();
    EXPECT_EQ(defaults.boolean("KeepMacAwake"), false);
}

TEST_F(PaneTest, TheGeneralPaneWritesAtOnceAndSharesTheUsageConsent) {
    // The usage consent lives in a suite of its own, apart from the pane's other defaults.
    const std::string suite = "app.test.usage";
    GeneralPane pane(defaults, suite);
    pane.show();
    EXPECT_TRUE(pane.findChild<QPushButton*>("atLaunchReopen")->isChecked());
    pane.findChild<QPushButton*>("atLaunchWelcome")->click();
    EXPECT_EQ(defaults.string("AtLaunch"), "showWelcome");
    auto* notify = pane.findChild<QCheckBox*>("notifyWhenRunsFinish");
    EXPECT_TRUE(notify->isChecked());
    notify->click();
    EXPECT_EQ(defaults.boolean("NotifyWhenRunsFinish"), false);
    defaults.set("ShowDockBadge", false);  // from elsewhere: the switch follows
    EXPECT_FALSE(pane.findChild<QCheckBox*>("showDockBadge")->isChecked());
    // Named as this desktop names it, the launcher, on the switch and in its row alike.
    EXPECT_EQ(pane.findChild<QCheckBox*>("showDockBadge")->accessibleName(),
              "Show unreviewed failures on the launcher icon");
    // Goes through every label in the pane, so a Mac word left in any row fails here and the
    // message quotes the text.
    for (const QLabel* label : pane.findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains("Dock")) << label->text().toStdString();
    // This pane is given no `RunAttention` to learn the permission from, so the row stays in the
    // progress state that `PermissionRow::of` gives an unknown one.
    EXPECT_TRUE(pane.findChild<QWidget*>("permissionProgress")->isVisibleTo(&pane));

    auto* share = pane.findChild<QCheckBox*>("shareBasicUsage");
    EXPECT_FALSE(share->isChecked());
    share->click();
    // Read through a new `UsageSharing` over the same suite, which shows that the click reached
    // the store and not just the switch.
    EXPECT_TRUE(UsageSharing(suite).isOn());
}

// The panes over a watcher of their own, with fake seams.
class AttentionPaneTest : public PaneTest {
protected:
    // The three fakes come before `attention`, which is built from them. The test keeps its share
    // of each, so it can change or inspect them while the panes are using them.
    std::shared_ptr<veltrix::testing::FakeDock> dock = std::make_shared<veltrix::testing::FakeDock>();
    std::shared_ptr<veltrix::testing::FakeNotifier> notifier = std::make_shared<veltrix::testing::FakeNotifier>();
    std::shared_ptr<veltrix::testing::FakeAwake> awake = std::make_shared<veltrix::testing::FakeAwake>();
    RunAttention attention{dock, notifier, &defaults, [] { return false; }, {}, awake};
    // Declared last and so destroyed first, while the `attention` that may be tracking its run
    // still exists.
    veltrix::testing::HeldRuns held;
};

TEST_F(AttentionPaneTest, TheNotificationsRowShowsThePermissionAndTurnsNotificationsOn) {
    notifier->set(NotificationPermission::notAsked);
    GeneralPane pane(defaults, "app.test.usage", &attention);
    pane.show();
    auto* text = pane.findChild<QLabel*>("permissionText");
    auto* allow = pane.findChild<QPushButton*>("allowNotifications");
    // The permission does not arrive with `show()`, so the text is polled; once it has come, the
    // progress must have given way to the button.
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->text() == "Not allowed yet"; }, 5000));
    EXPECT_FALSE(pane.findChild<QWidget*>("permissionProgress")->isVisibleTo(&pane));
    EXPECT_TRUE(allow->isVisibleTo(&pane));
    EXPECT_EQ(allow->text(), "Allow\u2026");
    EXPECT_FALSE(pane.findChild<QWidget*>("openNotificationSettings")->isVisibleTo(&pane));
    allow->click();
    // Read right after the click, before waiting for the permission, so the order is tested as
    // well as the value.
    EXPECT_EQ(defaults.boolean("NotificationOfferAnswered"), true);  // the offer is answered first
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->text() == "Allowed in System Settings"; }, 5000));
    EXPECT_FALSE(allow->isVisibleTo(&pane));
    EXPECT_EQ(notifier->requests, 1);
    EXPECT_EQ(attention.permission(), NotificationPermission::allowed);
}

// The session's desktop, and a PATH of the given programs alone, for one test.
class DesktopSession {
public:
    // The initializer list saves both variables before the body overwrites them, and the
    // destructor puts them back. An object must therefore outlive the pane that is meant to see
    // its values.
    DesktopSession(const QByteArray& desktop, const QString& programs)
        : desktop_(qgetenv("XDG_CURRENT_DESKTOP")), path_(qgetenv("PATH")) {
        qputenv("XDG_CURRENT_DESKTOP", desktop);
        qputenv("PATH", programs.toUtf8());
    }
    ~DesktopSession() {
        qputenv("XDG_CURRENT_DESKTOP", desktop_);
        qputenv("PATH", path_);
    }

private:
    QByteArray desktop_, path_;
};

TEST_F(AttentionPaneTest, EveryDesktopOffersItsSettingsOrSaysWhatToDo) {
    QTemporaryDir programs;
    const QString settings = programs.filePath("xfce4-notifyd-config");
    const QString marker = programs.filePath("opened");
    // Replaces the settings program with a new script and marks it executable. Closing the file
    // first makes sure the script is complete on disk before anything runs it.
    const auto write = [&](const QString& script) {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(script.toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    // The script writes its arguments to the marker, so the marker's existence proves that it ran.
    // It needs nothing from PATH, which holds only this folder: the interpreter is given by its
    // full path and echo is built into the shell.
    write("#!/bin/sh\necho \"$@\" > '" + marker + "'\n");
    notifier->set(NotificationPermission::denied);

    struct Case {
        QByteArray desktop;
        bool button;
    };
    // The XFCE program can be found in all three cases, so its presence is not enough: the
    // desktop's name decides too. The button and the help text exclude each other.
    for (const Case& c : {Case{"XFCE", true}, Case{"sway", false}, Case{"GNOME", false}}) {
        SCOPED_TRACE(c.desktop.toStdString());
        // Set before the pane is made and dropped after it at the end of each round, so one case
        // cannot leak into the next.
        DesktopSession session(c.desktop, programs.path());
        GeneralPane pane(defaults, "app.test.usage", &attention);
        pane.show();
        auto* text = pane.findChild<QLabel*>("permissionText");
        auto* help = pane.findChild<QLabel*>("permissionHelp");
        auto* open = pane.findChild<QPushButton*>("openNotificationSettings");
        ASSERT_TRUE(QTest::qWaitFor([&] { return text->text() == PermissionRow::offText; }, 5000));
        EXPECT_EQ(open->isVisibleTo(&pane), c.button);
        EXPECT_EQ(help->isVisibleTo(&pane), !c.button);
        EXPECT_EQ(help->text(), c.button ? QString() : PermissionRow::startServiceText);
    }

    DesktopSession xfce("XFCE", programs.path());
    GeneralPane pane(defaults, "app.test.usage", &attention);
    pane.show();
    auto* open = pane.findChild<QPushButton*>("openNotificationSettings");
    auto* help = pane.findChild<QLabel*>("permissionHelp");
    ASSERT_TRUE(QTest::qWaitFor([&] { return open->isVisibleTo(&pane); }, 5000));
    QTest::mouseClick(open, Qt::LeftButton);
    // The program runs as a process of its own, so the marker may appear some time after the
    // click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 5000));
    EXPECT_FALSE(help->isVisibleTo(&pane));
    // A settings program that cannot start says so in the row.
    write("#!/nonexistent/interpreter\n");
    // The file still exists and is executable, but its interpreter does not exist, so the start
    // itself fails. The help text is checked with no wait, so the failure must be shown before the
    // click returns.
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_TRUE(help->isVisibleTo(&pane));
    EXPECT_EQ(help->text(), "Couldn't start xfce4-notifyd-config.");
}

TEST_F(AttentionPaneTest, TheRunSwitchesTellRunAttentionAtOnce) {
    RunController& run = held.controller();
    attention.track(run, "/p/Moss", "store");
    held.start(run);
    GeneralPane general(defaults, "app.test.usage", &attention);
    CapturePane capture(defaults, &attention);
    // Nothing has been stored for KeepMacAwake, which counts as on, so the started run holds the
    // machine awake.
    EXPECT_TRUE(awake->held());
    // Counted after the start, so that only what the switches cause can change it.
    const std::size_t shown = dock->shown.size();
    capture.findChild<QCheckBox*>("keepMacAwake")->click();
    EXPECT_FALSE(awake->held());
    general.findChild<QCheckBox*>("showDockBadge")->click();
    general.findChild<QCheckBox*>("notifyWhenRunsFinish")->click();
    // 1 for the start and 3 for the clicks makes 4: the badge and notification switches also make
    // `attention` apply its state again.
    EXPECT_EQ(awake->holds.size(), 4u);    // once at the start, once a switch
    EXPECT_EQ(dock->shown.size(), shown);  // no badge to take away, progress unchanged
}

TEST_F(AttentionPaneTest, TheCacheCannotBeClearedWhileARunGoes) {
    QTemporaryDir cache;
    writeFile(fs::path(cache.path().toStdString()) / "appclock-0123456789abcdef.dylib", 10);
    auto runner = std::make_shared<ScriptedRunner>();
    ToolsPane pane(std::make_unique<ToolsModel>(checker(runner, std::nullopt), cache.path().toStdString()), &attention);
    QSignalSpy finished(&pane.model(), &ToolsModel::checkFinished);
    pane.show();
    ASSERT_TRUE(finished.wait(5000));
    // Finds the button anew at each use, so no pointer is kept across a change that might rebuild
    // the row.
    const auto clear = [&] { return pane.findChild<QPushButton*>("clearCache"); };
    EXPECT_TRUE(clear()->isEnabled());
    EXPECT_EQ(clear()->toolTip(), "");

    RunController& run = held.controller();
    attention.track(run, "/p/Moss", "store");
    held.start(run);
    // Checked straight after the start with no wait: the button has to be blocked as soon as the
    // run is going.
    EXPECT_FALSE(clear()->isEnabled());
    EXPECT_EQ(clear()->toolTip(), "A run is using it");
    // The run built a library meanwhile: the size follows the run's end.
    writeFile(fs::path(cache.path().toStdString()) / "appclock-fedcba9876543210.dylib", 5);
    held.stop(run);
    // 10 bytes from before and 5 from the new library. The test asks for no check itself, so the
    // end of the run must make the pane measure again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.model().cacheBytes() == 15; }, 5000));
    EXPECT_TRUE(clear()->isEnabled());
}

TEST_F(AttentionPaneTest, GetXcodeWithNoBrowserSaysWhereToGo) {
    desktop->opens = false;
    QTemporaryDir cache;
    auto runner = std::make_shared<ScriptedRunner>();
    runner->answers["/usr/bin/xcode-select -p"] = {1, "", "error"};
    ToolsPane pane(std::make_unique<ToolsModel>(checker(runner, std::nullopt), cache.path().toStdString()), &attention);
    QSignalSpy finished(&pane.model(), &ToolsModel::checkFinished);
    pane.show();
    ASSERT_TRUE(finished.wait(5000));
    // The label does not exist until an attempt has failed, which is why it is looked up again
    // after the click.
    EXPECT_FALSE(pane.findChild<QLabel*>("getXcodeFailure"));
    pane.findChild<QPushButton*>("getXcode")->click();
    EXPECT_EQ(desktop->opened.size(), 1u);
    auto* failure = pane.findChild<QLabel*>("getXcodeFailure");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->text(),
              "No web browser opened the Xcode download page. Open https://developer.apple.com/xcode/ in a browser.");
}

TEST_F(PaneTest, TheSettingsWindowKeepsItsTitleAndOpensOnTheLastTab) {
    {
        // The function supplies the content of a fourth tab; the second window gets an empty one
        // and has three.
        SettingsWindow window(defaults, "app.test.usage", [] { return new QLabel("updates"); });
        EXPECT_EQ(window.windowTitle(), "Settings");
        EXPECT_EQ(window.tabs()->currentIndex(), 0);
        EXPECT_EQ(window.width(), 640);
        window.tabs()->setCurrentIndex(1);
        EXPECT_EQ(window.windowTitle(), "Settings");
        // The tab is remembered by name, not by index. The block closes the first window before
        // the second is made, so the store is the only way the choice can travel.
        EXPECT_EQ(defaults.string("settingsPane"), "capture");
        EXPECT_EQ(window.tabs()->count(), 4);
    }
    SettingsWindow again(defaults, "app.test.usage", {});
    EXPECT_EQ(again.tabs()->currentIndex(), 1);
    EXPECT_EQ(again.tabs()->count(), 3);
}

// The label name "title" is used in more than one row, so the row is found first and the label
// inside it. Both must exist, as neither pointer is checked.
QString rowTitle(QWidget* pane, const char* row) {
    return pane->findChild<QWidget*>(row)->findChild<QLabel*>("title")->text();
}

TEST_F(PaneTest, TheToolsPaneOnTheStandIns) {
    QTemporaryDir home;
    QTemporaryDir cache;
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("LUMENO_TOOLS", QByteArray::fromStdString(veltrix::testing::buildPath("/standins/bin")));
    qputenv("LUMENO_CACHE", cache.path().toUtf8());
    // Showing the pane starts the check, so the spy has to be in place before `show()`.
    const auto check = [](ToolsPane& pane) {
        QSignalSpy finished(&pane.model(), &ToolsModel::checkFinished);
        pane.show();
        EXPECT_TRUE(finished.wait(20000));
    };
    {
        ToolsPane pane(ToolsModel::standard());
        EXPECT_EQ(rowTitle(&pane, "xcodeRow"), "Xcode");
        check(pane);
        // The trailing space matters: before the check the title is plain "Xcode", and only a
        // title with something after it passes.
        EXPECT_TRUE(rowTitle(&pane, "xcodeRow").startsWith("Xcode ")) << rowTitle(&pane, "xcodeRow").toStdString();
        EXPECT_TRUE(rowTitle(&pane, "readerRow").startsWith("AXe")) << rowTitle(&pane, "readerRow").toStdString();
        // "AXe not found" also starts with "AXe", so the line above would accept it without this
        // one.
        EXPECT_NE(rowTitle(&pane, "readerRow"), "AXe not found");
        EXPECT_TRUE(pane.findChild<QLabel*>("cacheSize")->text().endsWith("Not built yet"));
        EXPECT_FALSE(pane.findChild<QPushButton*>("clearCache")->isEnabled());
    }
    // Names a path in the temporary home where no file exists, and applies to the model made next.
    qputenv("LUMENO_AXE", QByteArray(home.path().toUtf8() + "/no-axe-here"));
    {
        ToolsPane pane(ToolsModel::standard());
        check(pane);
        EXPECT_EQ(rowTitle(&pane, "readerRow"), "AXe not found");
        auto* copy = pane.findChild<QPushButton*>("copyInstall");
        ASSERT_TRUE(copy);
        copy->click();
        EXPECT_EQ(desktop->clipboard.toStdString(), SetupChecker::installReaderCommand);
        EXPECT_EQ(copy->text(), "Copied");
    }
    qunsetenv("LUMENO_AXE");
    qunsetenv("LUMENO_CACHE");
    qunsetenv("LUMENO_TOOLS");
    qputenv("HOME", savedHome);
}

TEST_F(PaneTest, TheUsageSwitchAndTheCommandLineAgree) {
    // The suite that the app itself uses, since the command line program takes no suite argument
    // here. The child process inherits the config folder from `SetUp`, so both sides work on the
    // test's store.
    const std::string suite = UsageSetup::shared().defaultsSuite;
    const QString veltrix = QString::fromStdString(veltrix::testing::buildPath("/bin/veltrix"));
    // Starts a new process for every question, so the answer comes from what is stored and not
    // from memory.
    const auto status = [&] {
        QProcess process;
        process.start(veltrix, {"usage-data", "status"});
        EXPECT_TRUE(process.waitForFinished(20000));
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    };
    GeneralPane pane(defaults, suite);
    auto* share = pane.findChild<QCheckBox*>("shareBasicUsage");
    share->click();
    EXPECT_EQ(status(), "Sharing basic usage: on");
    share->click();
    EXPECT_EQ(status(), "Sharing basic usage: off");
    QProcess::execute(veltrix, {"usage-data", "on"});
    // A new pane is made because the change came from another process; this tests what a pane
    // reads when it is built.
    GeneralPane reopened(defaults, suite);
    EXPECT_TRUE(reopened.findChild<QCheckBox*>("shareBasicUsage")->isChecked());
}

}  // namespace
}  // namespace veltrix::ui
