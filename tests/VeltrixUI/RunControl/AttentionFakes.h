/*
 * Records what the code under test asks of the tile, the keep-awake hold and the notifier, and
 * keeps real run controllers going for as long as a test needs them. A test takes a controller
 * from HeldRuns, starts it, feeds it finished cells, and then stops it or leaves that to the
 * destructor. The engine it runs only sleeps on its cancellation, so results come from finish and
 * the end comes from stop.
 */
#pragma once
// Run attention's seams as tests see them: what the tile was shown, what the
// keep-awake hold was asked, a notifier whose permission a test sets, and
// runs that go until they are stopped.

#include "VeltrixUI/RunControl/DockPresenter.h"
#include "VeltrixUI/RunControl/DockTileState.h"
#include "VeltrixUI/RunControl/MacAwake.h"
#include "VeltrixUI/RunControl/NotificationTarget.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/RunControl/RunNotifier.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "tests/support/TestCells.h"

#include <QTest>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace veltrix::testing {

class FakeDock : public ui::DockPresenter {
public:
    void show(const ui::DockTileState& state) override { shown.push_back(state); }
    std::vector<ui::DockTileState> shown;
};

class FakeAwake : public ui::MacAwake {
public:
    void hold(bool on) override { holds.push_back(on); }
    // The last request wins; before the first one nothing is held.
    bool held() const { return !holds.empty() && holds.back(); }
    std::vector<bool> holds;
};

// Called from worker threads.
class FakeNotifier : public ui::RunNotifier {
public:
    struct Post {
        std::string title, body;
        ui::NotificationTarget target;
    };
    ui::NotificationPermission authorization() override {
        std::lock_guard lock(mutex);
        return permission;
    }
    // Only notAsked turns into allowed. A denied permission stays denied, and the request is
    // counted either way.
    void requestAuthorization() override {
        std::lock_guard lock(mutex);
        ++requests;
        if (permission == ui::NotificationPermission::notAsked) permission = ui::NotificationPermission::allowed;
    }
    // Keeps the post whatever the permission is; holding it back is up to the caller.
    void post(const std::string& title, const std::string& body, const ui::NotificationTarget& target) override {
        std::lock_guard lock(mutex);
        posts.push_back({title, body, target});
    }
    // A copy made under the lock, so it can be read while workers go on posting.
    std::vector<Post> posted() {
        std::lock_guard lock(mutex);
        return posts;
    }
    void set(ui::NotificationPermission now) {
        std::lock_guard lock(mutex);
        permission = now;
    }

    // Guards the three fields below. It is not recursive, so a method that holds it must not call
    // another that locks.
    std::mutex mutex;
    ui::NotificationPermission permission = ui::NotificationPermission::allowed;
    int requests = 0;
    std::vector<Post> posts;
};

// Runs of the set "store" on one phone, each going until it is stopped.
class HeldRuns {
public:
    HeldRuns() { bundle.project.devices["phone"].simulator = "iPhone 16"; }
    // Each engine sleeps for an hour unless it is cancelled, so runs still going are stopped
    // before the members are destroyed.
    ~HeldRuns() {
        for (auto& run : runs_) stop(*run);
    }
    // Tells its ending at once.
    ui::RunController& controller() {
        // Held by pointer, so a reference handed out earlier stays valid when the vector grows.
        runs_.push_back(std::make_unique<ui::RunController>(claims));
        runs_.back()->checkWait = std::chrono::milliseconds(0);
        return *runs_.back();
    }
    void start(ui::RunController& run, int cells = 1) {
        std::vector<Cell> targets;
        // One cell for each frame name, so a count above 3 gives 3 cells and 0 gives none.
        for (int i = 0; i < cells && i < 3; ++i) targets.push_back(storeCell(frames[i], "en-US", "phone"));
        run.runEngine("store", targets, bundle, {}, [](const ui::RunController::Sink&) {
            return [](const Cancellation& cancellation) { cancellation.sleep(std::chrono::hours(1)); };
        });
        ASSERT_TRUE(run.isRunning());
    }
    // The run's `cell`th cell (of `start`'s) finishes as `status`.
    void finish(ui::RunController& run, int cell, CellRecord::Status status) {
        CellRecord record;
        // The same frame, language and device as in start, so the id matches that target. The
        // index must be 0 to 2.
        record.id = storeCell(frames[cell], "en-US", "phone").id();
        record.status = status;
        run.apply(ui::RunUpdate::event(RunEvent::cellFinished(record), QDateTime::currentDateTime()));
    }
    void stop(ui::RunController& run) {
        // A run that has ended needs nothing, so the destructor can come after a test's own stop.
        if (!run.isRunning()) return;
        run.cancel();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !run.isRunning(); }, 10000));
    }

    // Declared before runs_, so it is destroyed after the controllers that were given it.
    ui::SimulatorClaims claims{ui::SimulatorClaims::Listing{}};
    ProjectBundle bundle;

private:
    static constexpr const char* frames[] = {"today", "garden", "shop"};
    std::vector<std::unique_ptr<ui::RunController>> runs_;
};

}  // namespace veltrix::testing
