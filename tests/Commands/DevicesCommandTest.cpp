/*
 * Covers the simulator list as the devices command prints it and the lookup that turns a user's
 * word into a simulator. ScriptedCommands answers the list query, and a test swaps that answer to
 * see an empty list or a failing tool. The lookup is tested directly with resolveDevice and once
 * through a command that can't find its device.
 */
#include "CommandHarness.h"
#include "tests/Commands/DevicesCommandFixture.h"

#include "VeltrixKit/Project/VeltrixError.h"

#include <gtest/gtest.h>

namespace veltrix {
namespace {

using fixtures::ScriptedCommands;
using testing::runVeltrix;

// The runtime column is ten characters wide: "iOS 18.2" gets two spaces of padding and visionOS
// 2.1.1 shows as "visionOS 2". Names are not padded. Only a booted simulator is marked, so the one
// being created has no note.
TEST(DevicesCommand, OneLinePerSimulatorWithThePaddedRuntime) {
    ScriptedCommands commands;
    auto result = runVeltrix({"devices"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              "iOS 18.2   iPad Air  AAAAAAAA-2222-3333-4444-555555555555\n"
              "iOS 18.2   iPhone 16  11111111-2222-3333-4444-555555555555  (booted)\n"
              "visionOS 2 Apple Vision Pro  V\n");
    // The list is asked for once and no other tool is run.
    EXPECT_EQ(commands.runner->lines(), std::vector<std::string>{fixtures::listDevicesLine});
}

TEST(DevicesCommand, EmptyListAndToolFailure) {
    ScriptedCommands commands;
    // No simulators is a success with no output, unlike the failing tool below.
    commands.runner->set(fixtures::listDevicesLine, 0, R"({"devices": {}})");
    auto empty = runVeltrix({"devices"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "");
    commands.runner->set(fixtures::listDevicesLine, 72, "", "xcrun: error: unable to find utility \"simctl\"\n");
    auto failed = runVeltrix({"devices"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err, "Error: " +
                              VeltrixError::commandFailed(fixtures::listDevicesLine, 72,
                                                          "xcrun: error: unable to find utility \"simctl\"")
                                  .description() +
                              "\n");
}

TEST(DevicesCommand, ResolveDevicePrefersSlotsThenIdentifiersThenNames) {
    ScriptedCommands commands;
    auto bundle = ProjectBundle::load(commands.project());
    Simctl simctl(commands.runner);
    // The slot is looked up in the project, which maps phone to iPhone 16.
    EXPECT_EQ(resolveDevice("phone", &bundle, simctl).name, "iPhone 16");
    // The identifier is given in lower case, so the match must ignore case.
    EXPECT_EQ(resolveDevice("aaaaaaaa-2222-3333-4444-555555555555", &bundle, simctl).name, "iPad Air");
    EXPECT_EQ(resolveDevice("iPad Air", nullptr, simctl).udid, "AAAAAAAA-2222-3333-4444-555555555555");
    // Without a project there are no slots, and no simulator is named phone.
    EXPECT_THROW(resolveDevice("phone", nullptr, simctl), VeltrixError);
}

TEST(DevicesCommand, DeviceNotFoundPrintsTheHintFirst) {
    ScriptedCommands commands;
    auto result = runVeltrix({"profile", "apply", "clean", "--device", "iPhone 99", "-p", commands.project()});
    EXPECT_EQ(result.status, 1);
    // The whole error stream is compared: the hint comes first, and the name is quoted in the
    // message.
    EXPECT_EQ(result.err, "Run `veltrix devices` to list them.\nError: " +
                              VeltrixError::deviceNotFound("\"iPhone 99\"").description() + "\n");
}

}  // namespace
}  // namespace veltrix
