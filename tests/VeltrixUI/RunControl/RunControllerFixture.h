#pragma once
// A set's run controller over a claims register that lists no simulators,
// the set "store" on two device slots, and a stand-in engine that holds the
// run open until it is stopped, so tests can apply updates by hand.

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Project/PreflightCheck.h"
#include "VeltrixKit/Records/CaptureFile.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "tests/support/ClaimedSizePng.h"
#include "tests/support/TestCells.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace veltrix::testing {

inline CellRecord recordOf(const Cell& cell, CellRecord::Status status) {
    CellRecord record = CaptureRunner::identifyingRecord("com.example.garden", cell, std::nullopt, {}, std::nullopt);
    record.status = status;
    record.capturedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    return record;
}

inline ui::RunUpdate eventAt(RunEvent event, int second = 0) {
    return ui::RunUpdate::event(std::move(event), QDateTime::fromSecsSinceEpoch(1'800'000'000 + second));
}

// The output's picture under `outputRoot`: a PNG of the recorded size,
// stamped as the capture stamps it, so the file holds its record.
inline void writeScreenshot(const std::filesystem::path& outputRoot, CellRecord::Output& output) {
    const std::filesystem::path file = outputRoot / output.path;
    writeWidePng(file, output.width, output.height);
    CaptureFile::stamp(output, file);
}

// The cell's capture as a run leaves it under `outputRoot`: its picture, its
// saved tree when one is given, and the set's manifest holding its record.
inline CellRecord writeCapture(const std::filesystem::path& outputRoot, const Cell& cell,
                               const std::string& tree = {}) {
    CellRecord record = recordOf(cell, CellRecord::Status::captured);
    record.outputs.push_back(
        {std::string(CellRecord::Output::screenshotKind), cell.relativePath(), 2, 1, std::nullopt});
    writeScreenshot(outputRoot, record.outputs.back());
    if (!tree.empty()) {
        record.accessibilityTree = cell.relativePath() + ".tree.json";
        std::ofstream(outputRoot / *record.accessibilityTree, std::ios::binary) << tree;
    }
    RunManifest::make(cell.setName, record.capturedAt, {record}).write(RunManifest::file(outputRoot, cell.setName));
    return record;
}

// A placeholder text the check found in the cell's capture.
inline PreflightProblem placeholderIn(const Cell& cell, std::string text = "Lorem") {
    PreflightProblem problem;
    problem.check = PreflightCheck::placeholder;
    problem.capture = cell.id();
    problem.frame = cell.frame.name;
    problem.locale = cell.locale;
    problem.device = cell.deviceKey;
    problem.text = std::move(text);
    problem.sentence = "Looks like placeholder text.";
    return problem;
}

inline PixelBuffer preview(std::uint8_t shade) { return {2, 1, std::vector<std::uint8_t>(8, shade)}; }

// An engine that only returns once the run is stopped, so a test applies the run's reports by hand.
inline ui::RunController::Engine heldOpenEngine(const ui::RunController::Sink&) {
    return [](const Cancellation& cancellation) { cancellation.sleep(std::chrono::hours(1)); };
}

class RunControllerFixture : public ::testing::Test {
protected:
    RunControllerFixture() {
        bundle.project.app.bundleID = "com.example.garden";
        bundle.project.devices["phone"].simulator = "iPhone 16";
        bundle.project.devices["tablet"].udid = "ABC-123";
        controller.clock = [this] { return now; };
    }
    ~RunControllerFixture() override {
        if (controller.isRunning()) {
            controller.cancel();
            waitForEnd();
        }
    }

    // An engine that only returns once the run is stopped.
    static ui::RunController::Engine heldOpen(const ui::RunController::Sink& sink) { return heldOpenEngine(sink); }
    void startHeldOpen(const std::vector<Cell>& run) {
        controller.runEngine("store", run, bundle, {}, &RunControllerFixture::heldOpen);
        ASSERT_TRUE(controller.isRunning());
    }
    void waitForEnd() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isRunning(); }, 10000));
    }
    const ui::CellState& stateOf(const Cell& cell) { return controller.box(cell.id()).state(); }

    QDateTime now = QDateTime::fromSecsSinceEpoch(1'900'000'000);
    ui::SimulatorClaims claims{ui::SimulatorClaims::Listing{}};
    ui::RunController controller{claims};
    ProjectBundle bundle;
    const Cell today = storeCell("today", "en-US", "phone");
    const Cell garden = storeCell("garden", "en-US", "phone");
    const Cell tablet = storeCell("today", "en-US", "tablet");
};

}  // namespace veltrix::testing
