// The capture-state editor's model over a scripted simulator tool, a store
// of a test's own folder and a real claims register: what each outcome says,
// and that the simulator is free and `working` false after every one.

#include "VeltrixUI/Support/SimulatorClaims.h"
#include "tests/VeltrixUI/Editors/StatesFixture.h"
#include "tests/support/Store.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

// Drives StatesModel through saves and restores and checks the message, the claim on the
// simulator, `working`, `saving` and the store's refresh count after each. Both operations return
// while the copy is still under way, so tests wait with ended() before they read a result. To look
// at a copy in progress, a test closes the gate before it starts one, waits for reached(), and
// opens the gate again. The claims register is shared between windows, which is how one model
// learns that another holds the simulator.
TEST_F(StatesFixture, WithoutAChosenSlotNothingHappens) {
    states.setMessage("before");
    // An empty key and a key with no device behind it are treated alike: the call returns before
    // it touches the message, `saving` or the tool.
    for (const std::string& key : {std::string(), std::string("watch")}) {
        states.setDevice(key);
        states.setSaving("cart");
        states.save("cart", *store, *store);
        states.restore("cart", *store, *store);
        EXPECT_EQ(states.message(), "before");
        EXPECT_EQ(states.saving(), "cart");
        EXPECT_FALSE(states.working());
    }
    EXPECT_TRUE(tool->calls.empty());
}

TEST_F(StatesFixture, ASimulatorHeldByARunRefusesWithItsHolder) {
    // A claim that succeeds returns nullopt.
    ASSERT_EQ(claims.claim({slot()}, "a is running"), std::nullopt);
    states.setDevice("phone");
    QSignalSpy working(&states, &StatesModel::workingChanged);
    states.restore("cart", *store, *store);
    EXPECT_EQ(states.message(), "That simulator is in use: a is running.");
    // The refusal comes before `working` is ever raised, so views see no flicker.
    EXPECT_EQ(working.count(), 0);
    EXPECT_EQ(claims.holder(slot()), "a is running");
    EXPECT_TRUE(tool->calls.empty());
}

TEST_F(StatesFixture, ASecondWindowOnTheSameSimulatorIsRefusedWhileTheFirstCopies) {
    // A second store on the same folder plays the other window.
    auto otherStore = open();
    StatesModel other;
    other.simctl = states.simctl;
    // The gate has to be closed before the save starts, or the copy could finish before the second
    // window tries.
    gate.hold();
    states.setDevice("phone");
    other.setDevice("phone");
    states.save("cart", *store, *store);
    EXPECT_TRUE(states.working());
    EXPECT_EQ(claims.holder(slot()), StatesModel::holder);
    // Makes sure the copy has really got as far as ditto, so the refusal below happens in the
    // middle of it.
    ASSERT_TRUE(gate.reached());
    other.restore("cart", *otherStore, *otherStore);
    EXPECT_EQ(other.message(), "That simulator is in use: A capture state is being copied.");
    EXPECT_FALSE(other.working());
    gate.open();
    ASSERT_TRUE(ended(states));
    EXPECT_EQ(claims.holder(slot()), std::nullopt);
}

TEST_F(StatesFixture, ASaveCopiesTheAppsFilesNamesItsSimulatorAndRefreshesTheEnvironmentOnce) {
    states.setDevice("phone");
    states.setSaving("cart");
    const int refreshes = store->refreshRevision();
    states.save("cart", *store, *store);
    // Cleared as soon as the save is accepted, not when the copy ends. This is what lets the sheet
    // close at once.
    EXPECT_EQ(states.saving(), std::nullopt);
    ASSERT_TRUE(ended(states));
    EXPECT_EQ(states.message(), "Saved cart from iPhone 16 Pro Max.");
    // Exactly one refresh per save: none would leave the environment stale, and a second would be
    // wasted work.
    EXPECT_EQ(store->refreshRevision(), refreshes + 1);
    EXPECT_EQ(readFile(stateFolder() / "data/Documents/garden.db"), "live data");
    const CaptureStateMetadata saved = CaptureStateStore::metadata(stateFolder());
    EXPECT_EQ(saved.simulator, "iPhone 16 Pro Max");
    EXPECT_EQ(saved.appVersion, "2.1");
    EXPECT_EQ(claims.holder(slot()), std::nullopt);
    EXPECT_EQ(states.device(), "phone");
}

TEST_F(StatesFixture, ARestoreWithTwoWarningsSaysThreeLines) {
    // Each value earns one warning: iOS 17.5 differs from the simulator's 18.2, and the state is
    // 30 days old. The date is counted back from now because a fixed one would age with the
    // calendar.
    writeState("cart", "iOS 17.5", QDateTime::currentDateTimeUtc().addDays(-30));
    states.setDevice("phone");
    const int refreshes = store->refreshRevision();
    states.restore("cart", *store, *store);
    ASSERT_TRUE(ended(states));
    const std::string message = states.message().value_or("");
    const auto lines = QString::fromStdString(message).split('\n');
    ASSERT_EQ(lines.size(), 3) << message;
    EXPECT_EQ(lines[0], "Restored cart onto iPhone 16 Pro Max.");
    EXPECT_TRUE(lines[1].startsWith("state was saved on iOS 17.5, restoring onto iOS 18.2")) << message;
    EXPECT_TRUE(lines[2].startsWith("state is 30 days old")) << message;
    EXPECT_EQ(readFile(data / "Documents/garden.db"), "saved data");
    // A restore changes the simulator and not the project's files, so there is nothing to refresh.
    EXPECT_EQ(store->refreshRevision(), refreshes);
    EXPECT_EQ(claims.holder(slot()), std::nullopt);
}

TEST_F(StatesFixture, FailuresBecomeTheMessageRefreshNothingAndLetTheSimulatorGo) {
    struct Case {
        const char* what;
        std::string device;
        std::string state;
        bool save;
        bool dittoFails;
        std::string message;
    };
    // The scripted tool lists one simulator, the iPhone, so the tablet's "iPad Pro" is not found.
    // The last case writes no state itself and so also relies on the failed save before it leaving
    // none behind.
    const std::vector<Case> cases = {
        {"no such simulator", "tablet", "cart", true, false, "tablet (\"iPad Pro\")"},
        {"no such state", "phone", "lost", true, false, "lost"},
        {"the copy fails", "phone", "cart", true, true, "ditto"},
        {"nothing saved", "phone", "cart", false, false, "cart"},
    };
    for (const Case& c : cases) {
        dittoFails = c.dittoFails;
        states.setDevice(c.device);
        states.setSaving(c.state);
        const int refreshes = store->refreshRevision();
        if (c.save)
            states.save(c.state, *store, *store);
        else
            states.restore(c.state, *store, *store);
        ASSERT_TRUE(ended(states)) << c.what;
        EXPECT_NE(states.message().value_or("").find(c.message), std::string::npos)
            << c.what << ": " << states.message().value_or("");
        EXPECT_EQ(states.message()->find("Saved"), std::string::npos) << c.what;
        EXPECT_EQ(store->refreshRevision(), refreshes) << c.what;
        // A save clears `saving` even when it fails, while a restore leaves it as it was set
        // above.
        EXPECT_EQ(states.saving(), c.save ? std::nullopt : std::optional<std::string>(c.state)) << c.what;
        EXPECT_EQ(claims.holder(slot(c.device)), std::nullopt) << c.what;
    }
}

TEST_F(StatesFixture, AWindowClosedDuringASaveStillLetsTheSimulatorGo) {
    auto model = std::make_unique<StatesModel>();
    model->simctl = states.simctl;
    model->setDevice("phone");
    gate.hold();
    model->save("cart", *store, *store);
    ASSERT_TRUE(gate.reached());
    // Model and store both go while the copy still waits at the gate, so the copy may not reach
    // back into either of them.
    model.reset();
    store.reset();
    // The slot is built by hand because slot() reads it from the store, which is gone. The claim
    // must outlive the window, since the copy is still using the simulator.
    EXPECT_EQ(claims.holder(DeviceSlot{.simulator = "iPhone 16 Pro Max"}), StatesModel::holder);
    gate.open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !claims.holder(DeviceSlot{.simulator = "iPhone 16 Pro Max"}); }, 20'000));
}

}  // namespace
}  // namespace veltrix::ui::testing
