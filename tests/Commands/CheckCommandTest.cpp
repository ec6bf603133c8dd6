/*
 * Pins the wording of the setup check, first by calling the text functions directly and then
 * through whole runs of the command. For the whole runs ScriptedCommands supplies the project and
 * the simulator list, and each test scripts its further tool answers before it runs the command.
 * The default QLocale is shared by the whole process, so the tests that touch it set it outright
 * and leave it at US English.
 */
#include "CommandHarness.h"
#include "tests/Commands/DevicesCommandFixture.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace veltrix {
namespace {

using fixtures::ScriptedCommands;
using testing::runVeltrix;
using R = SetupCheck::Result;

TEST(CheckCommand, TerminalTextOfRowsAndFixes) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        SetupFix fix;
        std::string hint;
    };
    // The order matters, since the row test below takes its fixes from places 1 and 2. In the
    // second case each apostrophe closes the quoted string, adds an escaped quote and opens it
    // again, so the name reaches the shell as one argument.
    std::vector<Case> cases{
        {{SetupFix::CopyCommand{"sudo xcodebuild -license accept"}}, "Run: sudo xcodebuild -license accept"},
        {{SetupFix::CreateSimulator{"p", "O'Brien's phone", {"t.id", "T"}, {"r.id", "R"}}},
         "Run: xcrun simctl create 'O'\\''Brien'\\''s phone' t.id r.id"},
        {{SetupFix::ChooseSimulator{"phone"}},
         "Or change devices.phone in project.json (`veltrix devices` lists them)."},
        {{SetupFix::InstallBuild{"phone", "U"}},
         "Run: xcrun simctl bootstatus U -b && xcrun simctl install U <path to the .app>"},
        {{SetupFix::OpenXcodeDownload{}}, "Get Xcode: https://developer.apple.com/xcode/"},
        {{SetupFix::OpenXcodeComponents{}}, "Install it from Xcode › Settings › Components."},
    };
    for (const auto& c : cases) EXPECT_EQ(terminalHint(c.fix), c.hint);

    // A passed row without a detail is the bare title, with no brackets after it.
    EXPECT_EQ(terminalDescription({SetupCheck::Xcode{}, R::passed, {}, {}}), "Xcode");
    // Every fix gets a line of its own, four spaces in, in the order the row holds them.
    EXPECT_EQ(terminalDescription(
                  {SetupCheck::Simulator{"phone", "iPhone 15", 0}, R::failed, {"phone"}, {cases[1].fix, cases[2].fix}}),
              "No simulator named iPhone 15 (Needed by phone)\n    " + cases[1].hint + "\n    " + cases[2].hint);
}

namespace {

// Answers the Xcode and runtime queries as a working Mac would. The runtime is 18.2 because the
// fixture's iPhone and iPad are listed under iOS 18.2. The device list itself comes from
// ScriptedCommands.
void readyMac(fixtures::ScriptedRunner& runner) {
    runner.on("/usr/bin/xcode-select -p", 0, "/Applications/Xcode.app/Contents/Developer\n");
    runner.on("/usr/bin/xcrun xcodebuild -version", 0, "Xcode 16.2\nBuild version 16C5032a\n");
    runner.on("/usr/bin/xcrun simctl list runtimes -j", 0,
              R"({"runtimes": [{"identifier": "r", "name": "iOS 18.2", "version": "18.2", "isAvailable": true}]})");
}

}  // namespace

// The same English text under every locale, lists too.
TEST(CheckCommand, PrintsEveryRowAndFailsWhenSomethingIsMissing) {
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Arabic)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        ScriptedCommands commands;
        readyMac(*commands.runner);
        // Copied into a string because the setenv below may invalidate the pointer getenv returns.
        std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
        ::setenv("HOME", commands.folder.path().c_str(), 1);
        auto result = runVeltrix({"check", "-p", commands.project()});
        ::setenv("HOME", home.c_str(), 1);
        // The two rows for the app that isn't installed are enough to fail the command, though all
        // the rows above them pass.
        EXPECT_EQ(result.status, 1);
        // The whole output is compared, so order counts as well: ipad comes before phone although
        // the project file lists phone first.
        EXPECT_EQ(result.out,
                  "✓ Xcode 16.2 (16C5032a) (/Applications/Xcode.app)\n"
                  "✓ iOS 18.2 runtime (Used by ipad and phone)\n"
                  "✓ iPad Air (Needed by ipad)\n"
                  "✓ iPhone 16 (Needed by phone)\n"
                  "✗ garden isn't installed on iPad Air (Needed by ipad)\n"
                  "    Run: xcrun simctl bootstatus AAAAAAAA-2222-3333-4444-555555555555 -b && xcrun simctl install "
                  "AAAAAAAA-2222-3333-4444-555555555555 <path to the .app>\n"
                  "✗ garden isn't installed on iPhone 16 (Needed by phone)\n"
                  "    Run: xcrun simctl bootstatus 11111111-2222-3333-4444-555555555555 -b && xcrun simctl install "
                  "11111111-2222-3333-4444-555555555555 <path to the .app>\n");
    }
    // Later tests in the same process would otherwise run under Arabic, the last locale of the
    // loop.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Here the licence query exits with 1, and the app row is then shown with a dash as unchecked
// instead of with a cross as failed.
TEST(CheckCommand, LicenceStopsTheCheckWithUncheckedRows) {
    ScriptedCommands commands;
    commands.runner->on("/usr/bin/xcode-select -p", 0, "/Applications/Xcode.app/Contents/Developer\n");
    commands.runner->on("/usr/bin/xcrun xcodebuild -license check", 1);
    auto failing = runVeltrix({"check", "-p", commands.project()});
    EXPECT_EQ(failing.status, 1);
    // One search string spans both rows, so it also proves that nothing is printed between the
    // licence fix and the unchecked app row.
    EXPECT_NE(
        failing.out.find(
            "\n✗ Accept the Xcode licence first (xcodebuild -license check)\n    Run: sudo xcodebuild -license accept\n"
            "– App installed (Needed by ipad; checked once simulator setup can be verified)\n"),
        std::string::npos)
        << failing.out;

    // A project folder that doesn't exist gives the same status but no rows at all on standard
    // output.
    auto missing = runVeltrix({"check", "-p", (commands.folder / "nowhere").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
}

}  // namespace
}  // namespace veltrix
