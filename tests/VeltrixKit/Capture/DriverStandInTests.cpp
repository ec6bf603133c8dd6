// The AXe driver against the stand-in tool and the test app on a stand-in
// simulator of its own: reading the screen, a tap and a swipe.

#include "VeltrixKit/Capture/AXeDriver.h"
#include "VeltrixKit/Simulator/Simctl.h"
#include "tests/support/BuildPaths.h"

#include "tests/support/StandInHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace veltrix;

namespace {

const std::string bundle = veltrix::testing::buildPath("/tests/apps/TestApp.app");
const std::string appId = "dev.veltrix.testapp";

std::optional<AccessibilityElement> find(const AccessibilitySnapshot& s,
                                         const std::function<bool(const AccessibilityElement&)>& is) {
    for (const auto& e : s.elements)
        if (is(e)) return e;
    return std::nullopt;
}

class DriverStandIn : public ::testing::Test, protected veltrix::testing::StandInHome {
protected:
    void SetUp() override {
        VELTRIX_REQUIRE_BUILT(available(bundle), "needs the stand-in tools and the test app of this build");
        boot("Driver test", bundle);
        simctl.launch(udid, appId, {}, {});
    }

    // Reads until `done` holds; the app redraws on its own time.
    AccessibilitySnapshot readUntil(const std::function<bool(const AccessibilitySnapshot&)>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        AccessibilitySnapshot s = driver.snapshot(udid);
        while (!done(s) && std::chrono::steady_clock::now() < until) {
            Cancellation().sleep(std::chrono::milliseconds(100));
            s = driver.snapshot(udid);
        }
        return s;
    }
};

}  // namespace

TEST_F(DriverStandIn, ReadsTapsAndSwipesTheTestApp) {
    const AccessibilitySnapshot first = readUntil([](const AccessibilitySnapshot& s) { return s.isReadable(); });
    ASSERT_TRUE(first.isReadable());
    ASSERT_TRUE(first.frontmostApp());
    EXPECT_EQ(first.frontmostApp()->pid, simctl.runningPID(udid, appId));
    EXPECT_EQ(AccessibilitySnapshot::parse(first.raw), first);

    const auto button = find(first, [](const auto& e) { return e.identifier == "tapButton"; });
    ASSERT_TRUE(button && button->frame);
    driver.tap(udid, button->frame->center());
    const auto tapped = readUntil([](const AccessibilitySnapshot& s) {
        return find(s, [](const auto& e) { return e.label == "Tapped 1"; }).has_value();
    });
    EXPECT_TRUE(find(tapped, [](const auto& e) { return e.label == "Tapped 1"; }));

    const auto row = find(tapped, [](const auto& e) { return e.label == "Row 1"; });
    ASSERT_TRUE(row && row->frame);
    const double before = row->frame->y();
    driver.swipe(udid, {220, 700}, {220, 450});
    const auto moved = readUntil([&](const AccessibilitySnapshot& s) {
        const auto r = find(s, [](const auto& e) { return e.label == "Row 1"; });
        return !r || !r->frame || r->frame->y() < before;
    });
    const auto after = find(moved, [](const auto& e) { return e.label == "Row 1"; });
    EXPECT_TRUE(!after || after->frame->y() < before);
    EXPECT_TRUE(find(moved, [](const auto& e) { return e.label == "Row 12"; }));
}
