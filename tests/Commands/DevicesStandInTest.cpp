#include "VeltrixKit/Simulator/ProcessRunner.h"
#include "tests/VeltrixKit/Simulator/TempFolder.h"
#include "tests/support/BuildPaths.h"

#include <QFile>

#include <gtest/gtest.h>

namespace veltrix {
namespace {

// The built program against the stand-in simulator tools, found beside it.
ProcessResult veltrixWithHome(const std::filesystem::path& home, const std::vector<std::string>& arguments) {
    SystemProcessRunner runner;
    return runner.run(veltrix::testing::buildPath("/bin/veltrix"), arguments, {{"HOME", home.string()}}, {});
}

TEST(DevicesStandIn, DevicesAndCheckAgainstTheStandInSimulator) {
    // Stops with a build hint when either program is absent, since the later failures would not
    // show the cause.
    ASSERT_TRUE(QFile::exists(QString::fromStdString(veltrix::testing::buildPath("/bin/veltrix"))) &&
                QFile::exists(QString::fromStdString(veltrix::testing::buildPath("/standins/bin/xcrun"))))
        << "build the veltrix and standin-tool targets first";
    fixtures::TempFolder home;
    auto devices = veltrixWithHome(home.path(), {"devices"});
    EXPECT_EQ(devices.exitCode, 0) << devices.stderr;
    // The text ends with the two spaces before the identifier, which is left out of the
    // comparison.
    EXPECT_NE(devices.stdout.find("iOS 18.2   iPhone 16 Pro Max  "), std::string::npos) << devices.stdout;

    auto check = veltrixWithHome(home.path(), {"check", "-p", veltrix::testing::sourcePath("/SampleProject")});
    EXPECT_TRUE(check.stdout.starts_with("✓ Xcode ")) << check.stdout << check.stderr;
    EXPECT_NE(check.stdout.find("\n✓ AXe (Needed by "), std::string::npos) << check.stdout;
    // The sample app is not installed on a fresh device set.
    EXPECT_NE(check.stdout.find("isn't installed on iPhone 16 Pro Max"), std::string::npos) << check.stdout;
    // The app that isn't installed is enough for a failing status, even with the Xcode row passed.
    EXPECT_EQ(check.exitCode, 1);
}

}  // namespace
}  // namespace veltrix
