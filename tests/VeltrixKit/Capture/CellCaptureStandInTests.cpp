// One cell captured on the stand-in simulator with the test app: the real
// tool calls, reader, settle wait and files, end to end.

#include "VeltrixKit/Capture/AXeDriver.h"
#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Png/Images.h"
#include "tests/support/BuildPaths.h"

#include "tests/VeltrixKit/Records/RecordFixtures.h"
#include "tests/support/StandInHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace veltrix;

namespace {

// The app is looked up in the build tree, so the test needs TestApp to have been built first;
// SetUp checks for that.
const std::string app = veltrix::testing::buildPath("/tests/apps/TestApp.app");

class CellCaptureStandIn : public ::testing::Test, protected veltrix::testing::StandInHome {
protected:
    void SetUp() override {
        // Checked before boot, because booting already needs both the tools and the app bundle.
        VELTRIX_REQUIRE_BUILT(available(app), "needs the stand-in tools and the test app of this build");
        boot("Capture test", app);
    }
};

}  // namespace

TEST_F(CellCaptureStandIn, CapturesTheTestAppAtTheSlotsSize) {
    const std::filesystem::path root = home.path().toStdString();
    ElementQuery button;
    button.identifier = "tapButton";
    button.timeout = 20;

    ProjectBundle bundle;
    bundle.root = root / "project";
    std::filesystem::create_directories(bundle.root);
    bundle.project.output = "captures";
    bundle.project.app.bundleID = "dev.veltrix.testapp";
    // The flow launches first and then waits for tapButton, so the picture is taken only once the
    // app has drawn its button.
    bundle.project.flows["start"] = {FlowStep::launch(), FlowStep::waitFor(button)};
    // The stand-in's screens are still once drawn; a busy machine still gets time.
    bundle.project.settle = SettleOptions{10, 0.05, 2, SettleOptions::defaultThreshold, 0.05};
    Frame frame{"start", "start", std::nullopt, std::nullopt};
    bundle.project.sets["store"].frames = {frame};

    // Built by hand, so its set name, frame and device key have to match the bundle above and the
    // context below.
    Cell cell;
    cell.setName = "store";
    cell.position = 1;
    cell.frame = frame;
    cell.locale = "en-US";
    cell.deviceKey = "max";

    CaptureRunner::DeviceContext context;
    context.key = "max";
    // The same 1320 by 2868 is expected of the PNG at the end; a frame of another size would fail
    // the capture with a size mismatch.
    context.slot.expectedSize = PixelSize{1320, 2868};
    // Resolving by udid picks exactly the device that SetUp booted, whatever its name.
    context.device = simctl.resolve(DeviceSlot{.udid = udid}, "max");
    context.version = simctl.installedVersion(udid, bundle.project.app.bundleID);

    std::vector<std::string> lines;
    CaptureRunner capture(bundle, simctl, std::make_shared<AXeDriver>(veltrix::testing::standInTools + "/axe", runner),
                          [&](const std::string& line) { lines.push_back(line); });
    const std::filesystem::path work = root / "work";
    std::filesystem::create_directories(work);
    const auto outcome =
        capture.capture(cell, context, std::nullopt, std::nullopt, false, work, [](const CellRecord&) {});

    std::string log;
    for (const auto& line : lines) log += line + "\n";
    const CellRecord& record = outcome.record;
    // Asserted, since the files read below exist only after a successful capture; the collected
    // log lines explain a failure.
    ASSERT_EQ(record.status, CellRecord::Status::captured) << log;
    const std::filesystem::path out = bundle.outputRoot();
    EXPECT_EQ(Images::pixelSize(out / cell.relativePath()), (PixelSize{1320, 2868}));
    ASSERT_TRUE(record.accessibilityTree) << log;
    // The record holds the tree's path relative to the output root, so it is joined to that root
    // before reading.
    const auto tree = AccessibilitySnapshot::parse(recordfixtures::readFile(out / *record.accessibilityTree));
    EXPECT_TRUE(std::any_of(tree.elements.begin(), tree.elements.end(),
                            [](const auto& e) { return e.identifier == "tapButton"; }));
    EXPECT_EQ(record.app.bundleId, "dev.veltrix.testapp");
    EXPECT_EQ(record.simulator->udid, udid);
}
