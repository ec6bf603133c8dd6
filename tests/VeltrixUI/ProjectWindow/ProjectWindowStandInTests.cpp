// Open Simulator from the window on the stand-in simulator, over a copy of
// the sample: the app starts there, and the claim goes whether the task
// succeeds or fails.

#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "tests/VeltrixUI/RunControl/StandInWorld.h"
#include "tests/support/RequireBuilt.h"
#include "tests/support/WindowRoles.h"

#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::testing {
namespace {

constexpr int taskLimit = 60'000;  // ms
const std::string standInSlotKey = "iphone-6.9";
const std::string holderText = "Open Simulator is starting it";

// The tests drive the window's model against a real store and wait for the claim to go, which is
// how they know that the background task has ended.
class WindowStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        VELTRIX_REQUIRE_BUILT(runtests::standInsBuilt(), "build the stand-ins and Mossgate first");
        world = std::make_unique<StandInWorld>();
        // Made after the copy, which points HOME at the stand-in's simulators.
        store = std::make_unique<ui::ProjectStore>(world->sample.folder(), world->claims, nullptr);
        model = ui::testing::windowModel(*store);
    }
    // Taken down in the reverse order of making, since the model is built on the store and the
    // store on the world's claims. Resetting an empty pointer does nothing, so an early end of
    // SetUp is no trouble.
    void TearDown() override {
        model.reset();
        store.reset();
        world.reset();
    }
    DeviceSlot slot() const { return store->project()->devices.at(standInSlotKey); }
    std::string bundleID() const { return store->project()->app.bundleID; }
    // Check that the claim is held before calling this: with no holder it returns true at once and
    // proves nothing.
    bool released(const DeviceSlot& claimed) {
        return QTest::qWaitFor([&] { return !world->claims.holder(claimed); }, taskLimit);
    }

    std::unique_ptr<StandInWorld> world;
    std::unique_ptr<ui::ProjectStore> store;
    std::unique_ptr<ui::WindowServices> model;
};

TEST_F(WindowStandIn, OpenSimulatorStartsTheAppThereAndLetsTheSimulatorGo) {
    const Simctl& simctl = world->sample.simctl;
    const std::string udid = simctl.resolve(slot(), standInSlotKey).udid;
    // If the app were running already, the last check would pass without anything being started.
    ASSERT_FALSE(simctl.isRunning(udid, bundleID()));

    model->openSimulator(standInSlotKey);
    EXPECT_EQ(world->claims.holder(slot()), holderText);
    ASSERT_TRUE(released(slot()));
    EXPECT_EQ(model->simulatorError(), std::nullopt);
    EXPECT_TRUE(simctl.isRunning(udid, bundleID()));
}

TEST_F(WindowStandIn, ASimulatorThatCannotBeFoundNamesItsSlotAndLogsWhy) {
    // The reason is expected in this set's run log, so the set is put on show first.
    model->setRoute(ui::ContentRoute::set("app-store"));
    const DeviceSlot unknown{.udid = "00000000-0000-0000-0000-000000000000"};
    model->openSimulator(standInSlotKey, unknown.udid);
    // The claim is made for the udid passed in, not for the slot's own simulator.
    EXPECT_EQ(world->claims.holder(unknown), holderText);
    ASSERT_TRUE(released(unknown));
    EXPECT_EQ(model->simulatorError(), standInSlotKey + " couldn't be found or started.");
    EXPECT_FALSE(store->runController("app-store").runLog().plainLines().empty());
}

}  // namespace
}  // namespace veltrix::testing
