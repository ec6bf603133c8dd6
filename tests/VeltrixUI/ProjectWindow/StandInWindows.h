#pragma once
// Project windows on the stand-in simulator: a copy of the sample (changed
// by the test), its own claims register and the application's registry and
// menus over them.

#include "tests/VeltrixUI/ProjectWindow/WindowShell.h"
#include "tests/VeltrixUI/RunControl/StandInWorld.h"
#include "tests/support/RequireBuilt.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace veltrix::ui::testing {

class StandInWindows : public ::testing::Test {
protected:
    // The sample as `edit` leaves it; skips (or fails under CI) without the stand-ins.
    void start(const runtests::SampleCopy::Edit& edit = {}) {
        VELTRIX_REQUIRE_BUILT(runtests::standInsBuilt(), "build the stand-ins and Mossgate first");
        world = std::make_unique<veltrix::testing::StandInWorld>(edit);
        shell = std::make_unique<WindowShell>([this] { return &world->claims; });
    }
    void TearDown() override {
        shell.reset();
        world.reset();
    }
    // The sample's window, made active.
    ProjectWindow& openSample() {
        ProjectWindow* window = &shell->open(world->sample.folder());
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return *window;
    }

    std::unique_ptr<veltrix::testing::StandInWorld> world;
    std::unique_ptr<WindowShell> shell;
};

}  // namespace veltrix::ui::testing
