/*
 * Runs `veltrix profile apply` with a scripted runner answering its system commands, then checks
 * the exit status, the messages and the simctl calls that were recorded. Every test owns a
 * ScriptedCommands, hands its project() to runVeltrix and reads the runner afterwards. The
 * recorded order matters: device list, boot, bootstatus, then the profile's settings, then the
 * appearance.
 */
#include "CommandHarness.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "tests/Commands/DevicesCommandFixture.h"

#include <gtest/gtest.h>

namespace veltrix {
namespace {

using fixtures::ScriptedCommands;
using testing::runVeltrix;

const std::string ipad = "AAAAAAAA-2222-3333-4444-555555555555";

TEST(ProfileCommand, BootsAppliesAndSetsTheAppearance) {
    ScriptedCommands commands;
    // simctl refuses to boot a running device with this status and text. The apply must take that
    // as booted and go on to bootstatus, ending in 0.
    commands.runner->on("/usr/bin/xcrun simctl boot " + ipad, 149, "",
                        "Unable to boot device in current state: Booted");
    auto result =
        runVeltrix({"profile", "apply", "clean", "--device", ipad, "--appearance", "dark", "-p", commands.project()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "Applied clean to iPad Air.\n");
    auto lines = commands.runner->lines();
    // Stops here on a wrong count, since the lines below index up to 6.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1], "/usr/bin/xcrun simctl boot " + ipad);
    EXPECT_EQ(lines[2], "/usr/bin/xcrun simctl bootstatus " + ipad + " -b");
    EXPECT_EQ(lines[3], "/usr/bin/xcrun simctl status_bar " + ipad + " clear");
    EXPECT_TRUE(lines[4].starts_with("/usr/bin/xcrun simctl status_bar " + ipad + " override --time "));
    EXPECT_EQ(lines[5], "/usr/bin/xcrun simctl ui " + ipad + " content_size large");
    EXPECT_EQ(lines[6], "/usr/bin/xcrun simctl ui " + ipad + " appearance dark");
}

TEST(ProfileCommand, EmptyProfileAndWrongAppearance) {
    ScriptedCommands commands;
    auto empty = runVeltrix({"profile", "apply", "empty", "--device", "phone", "-p", commands.project()});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(commands.runner->lines().size(), 3u);  // list, boot, bootstatus

    auto dark = runVeltrix(
        {"profile", "apply", "clean", "--device", "phone", "--appearance", "Dark", "-p", commands.project()});
    // "Dark" is refused after the profile's own settings went out, so content_size is the last
    // call recorded and no "Applied" line is printed.
    EXPECT_EQ(dark.status, 64);
    EXPECT_NE(dark.err.find("--appearance must be light or dark"), std::string::npos);
    EXPECT_EQ(dark.err.find("Applied"), std::string::npos);
    EXPECT_EQ(commands.runner->lines().back(),
              "/usr/bin/xcrun simctl ui 11111111-2222-3333-4444-555555555555 content_size large");
}

TEST(ProfileCommand, UnknownProfileBeforeAnySimulator) {
    ScriptedCommands commands;
    auto result = runVeltrix({"profile", "apply", "nope", "--device", "phone", "-p", commands.project()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: " + VeltrixError::unknownName("profile", "nope").description() + "\n");
    // Not even the device list was asked for: the name is looked up first.
    EXPECT_TRUE(commands.runner->calls.empty());
}

}  // namespace
}  // namespace veltrix
