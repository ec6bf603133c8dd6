// Capture states from the state inspector on the stand-in simulator, over a
// copy of the sample with a state "seeded" on its today frame: a save from
// the iPhone and a restore onto it, both buttons held back while a run of
// the set has that simulator, and a window closed during a save.

#include "VeltrixKit/Simulator/CaptureState.h"
#include "VeltrixUI/Editors/StatesModel.h"
#include "VeltrixUI/Editors/Views/StateInspector.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "tests/VeltrixUI/Editors/ChildNamed.h"
#include "tests/VeltrixUI/RunControl/StandInWorld.h"
#include "tests/support/RequireBuilt.h"
#include "tests/support/Store.h"
#include "tests/support/WindowRoles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::testing {
namespace {

constexpr int copyLimit = 60'000;  // ms
const std::string slotKey = "iphone-6.9";

// Adds the state and points the first frame of the app-store set at it. QJson's toObject and
// toArray return copies, so each changed level has to be put back into the one above it, from the
// frame outwards, or the edit would be lost.
void seeded(QJsonObject& project) {
    project["states"] = QJsonObject{{"seeded", QJsonObject{{"path", "states/seeded"}}}};
    QJsonObject sets = project["sets"].toObject();
    QJsonObject set = sets["app-store"].toObject();
    QJsonArray frames = set["frames"].toArray();
    QJsonObject today = frames[0].toObject();
    today["state"] = "seeded";
    frames[0] = today;
    set["frames"] = frames;
    sets["app-store"] = set;
    project["sets"] = sets;
}

class StatesStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        VELTRIX_REQUIRE_BUILT(runtests::standInsBuilt(), "build the stand-ins and Mossgate first");
        world = std::make_unique<StandInWorld>(seeded);
        // The store gets the world's own register, so a test can ask that register who holds a
        // simulator, even after the store is gone.
        store = std::make_unique<ui::ProjectStore>(world->sample.folder(), world->claims, nullptr);
        store->usage = nullptr;
        ASSERT_FALSE(store->loadError()) << *store->loadError();
        model = ui::testing::windowModel(*store);
    }
    void TearDown() override {
        // The inspector refers to the store and to the model's states, so it goes first and the
        // world goes last.
        inspector.reset();
        model.reset();
        store.reset();
        world.reset();
    }
    ui::StateInspector& inspect() {
        // The inspector is a child of `window`, so part() finds its controls by searching the
        // window.
        inspector = std::make_unique<ui::StateInspector>(*store, *store, model->states(), "seeded", &window);
        window.resize(900, 700);
        window.show();
        return *inspector;
    }
    template <class T>
    T* part(const QString& name) const {
        return ui::testing::childNamed<T>(window, name);
    }
    DeviceSlot slot() const { return store->project()->devices.at(slotKey); }
    // False when the copy has not ended within the limit.
    bool copied() {
        return QTest::qWaitFor([&] { return !model->states().working(); }, copyLimit);
    }

    std::unique_ptr<StandInWorld> world;
    std::unique_ptr<ui::ProjectStore> store;
    std::unique_ptr<ui::WindowServices> model;
    QWidget window;
    // Declared after `window` so that it is destroyed before it. A parent deletes its remaining
    // children, and this one would then be deleted twice.
    std::unique_ptr<ui::StateInspector> inspector;
};

TEST_F(StatesStandIn, SaveFromTheIPhoneThenRestoreOntoIt) {
    inspect();
    part<QPushButton>("stateSave")->click();
    auto* from = part<QComboBox>("stateSaveFrom");
    from->setCurrentIndex(from->findText(QString::fromStdString(slotKey)));
    // setCurrentIndex does not emit activated, which stands for a choice by the user, so the test
    // emits it.
    emit from->activated(from->currentIndex());
    part<QCheckBox>("stateSaveConfirmed")->click();
    part<QPushButton>("stateSaveConfirm")->click();
    // The claim is already taken when the click returns, so there is no gap in which a run could
    // start on the same simulator.
    EXPECT_EQ(world->claims.holder(slot()), ui::StatesModel::holder);
    ASSERT_TRUE(copied());
    EXPECT_EQ(model->states().message(), "Saved seeded from iPhone 16 Pro Max.");
    const CaptureStateMetadata saved = CaptureStateStore::metadata(store->bundle()->stateFolder("seeded"));
    EXPECT_EQ(saved.simulator, "iPhone 16 Pro Max");
    EXPECT_EQ(saved.bundleId, store->project()->app.bundleID);
    // The label follows a fresh read of state.json that may land after `working` has dropped, so
    // it is waited for.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return part<QLabel>("stateFrom")->text().toStdString() == "iPhone 16 Pro Max, " + saved.runtime; }));

    auto* restore = part<QPushButton>("stateRestore");
    ASSERT_TRUE(QTest::qWaitFor([&] { return restore->isEnabled(); }));
    restore->click();
    ASSERT_TRUE(copied());
    // The whole message is compared: a state just saved from this simulator earns no warning
    // lines.
    EXPECT_EQ(model->states().message(), "Restored seeded onto iPhone 16 Pro Max.");
    EXPECT_EQ(world->claims.holder(slot()), std::nullopt);
}

TEST_F(StatesStandIn, ARunOfTheSetOnThatSimulatorHoldsBothButtonsBack) {
    model->states().setDevice(slotKey);
    inspect();
    ui::RunController& run = store->runController("app-store");
    std::vector<Cell> cells;
    // Takes just the first cell for this device, which is enough to claim the simulator and keeps
    // the run short.
    for (const Cell& cell : store->project()->cells("app-store", {}))
        if (cell.deviceKey == slotKey && cells.empty()) cells.push_back(cell);
    store->startRun("app-store", cells);
    ASSERT_TRUE(run.isRunning());
    auto* save = part<QPushButton>("stateSave");
    auto* restore = part<QPushButton>("stateRestore");
    // Checked without a wait: the buttons must react as soon as the run holds the simulator.
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(restore->isEnabled());
    EXPECT_EQ(save->toolTip(), "app-store is running");
    EXPECT_EQ(restore->toolTip(), "app-store is running");
    run.cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.isRunning(); }, copyLimit));
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(save->toolTip(), "");
}

TEST_F(StatesStandIn, AWindowClosedDuringASaveStillLetsTheSimulatorGo) {
    model->states().setDevice(slotKey);
    // Copied now because slot() reads the project from the store, which is dropped below.
    const DeviceSlot held = slot();
    model->states().save("seeded", *store, *store);
    EXPECT_EQ(world->claims.holder(held), ui::StatesModel::holder);
    model.reset();
    store.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !world->claims.holder(held); }, copyLimit));
    // The copy is carried through to its end and not abandoned: the state's file still appears in
    // the project folder.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::filesystem::exists(world->sample.folder() / "states/seeded/state.json"); }, copyLimit));
}

}  // namespace
}  // namespace veltrix::testing
