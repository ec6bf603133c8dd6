#pragma once
// Set "a" of a project value for the many-captures inspector: its model and
// its view over the fakes of the store's faces and the window's roles, with
// records put straight into the cells' boxes and a desktop that keeps what
// would have reached the file manager.

#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "tests/VeltrixUI/Inspector/InspectorRoleFakes.h"
#include "tests/VeltrixUI/ProjectStore/TestStore.h"
#include "tests/VeltrixUI/Support/SeenDesktop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace veltrix::ui::testing {

// Set "a" in three locales of one phone, frames home and list, routed.
class ManyCapturesFixture : public ::testing::Test {
protected:
    ManyCapturesFixture() {
        state.setRoute(ContentRoute::set("a"));
        auto desktop = std::make_unique<SeenDesktop>();
        seen = desktop.get();
        Desktop::setShared(std::move(desktop));
    }
    ~ManyCapturesFixture() override {
        // A recording goes before the project it reads.
        store.setRecorder(nullptr);
        Desktop::setShared(std::make_unique<SystemDesktop>());
    }

    static Project project() {
        Project p = sampleProject();
        CaptureSet& set = p.sets["a"];
        set.locales = {"en-US", "de-DE", "fr-FR"};
        set.devices = {"phone"};
        set.frames = {frame("home"), frame("list")};
        return p;
    }
    static std::string id(const std::string& locale, const std::string& frame = "home") {
        return "a/" + locale + "/phone/light/" + frame;
    }
    void status(const std::string& cellID, CellState::Status status) {
        CellState cellState;
        cellState.result = status;
        cellState.record = CellRecord{};
        store.runController("a").box(cellID).setState(cellState);
    }
    // The cell's picture, as the window finds it under the output folder.
    std::filesystem::path captured(const std::string& locale) {
        const std::filesystem::path file = *store.outputRoot() / ("a/" + locale + "/phone/light/01-home.png");
        captures.pictures[id(locale)] = file;
        status(id(locale), CellState::Status::captured);
        return file;
    }

    RunsByControllers store{project()};
    FakeWindowState state;
    FakeCaptureShowing captures{state, store};
    FakeRunRequests runs{store};
    FakeRecordingStore recording{store};
    SeenDesktop* seen = nullptr;
};

}  // namespace veltrix::ui::testing
