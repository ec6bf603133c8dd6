/*
 * Checks how a finished frame becomes a PNG on disk, and what is recorded before an older PNG is
 * replaced. The tests pass solid colour images straight to storeCapture, so no simulator or settle
 * wait is involved, and read a pixel back to tell which frame the file holds. The callback given
 * to storeCapture receives the record that must be written before the picture changes. Results are
 * judged by three things together: the file, the records collected and the error thrown.
 */
#include "VeltrixKit/Capture/CaptureFailure.h"
#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Png/Images.h"

#include "tests/VeltrixKit/Capture/FlowScripted.h"
#include "tests/VeltrixKit/Simulator/ScriptedRunner.h"
#include "tests/VeltrixKit/Simulator/TempFolder.h"

#include <gtest/gtest.h>

#include <QImage>

namespace veltrix {
namespace {

struct CellCaptureTest : ::testing::Test {
    fixtures::TempFolder temp;
    std::vector<CellRecord> writtenAhead;
    Cell cell;
    CaptureRunner::DeviceContext context;

    // phoneCell fills in the cell and a context whose slot expects 30 by 60 pixels, which is why
    // frames of that size are accepted below. The name and state are then set so the tests can
    // recognise them in the record.
    CellCaptureTest() {
        fixtures::phoneCell(cell, context);
        cell.frame.name = "home";
        cell.frame.state = "garden";
    }

    // Each call builds a new runner, so a second storeCapture can't rely on the memory of the
    // first: it has to find the earlier picture on disk under temp.
    CaptureRunner runner() {
        ProjectBundle bundle;
        bundle.root = temp.path();
        bundle.project.output = (temp / "out").string();
        bundle.project.app.bundleID = "com.example.moss";
        return CaptureRunner(bundle, Simctl(std::make_shared<fixtures::ScriptedRunner>()),
                             std::make_shared<fixtures::ScriptedDriver>(), [](const std::string&) {});
    }
    static QImage frame(int width, int height, Qt::GlobalColor colour) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }
    // Must follow the runner's own layout, the output folder plus the cell's relative path, or the
    // checks would look at the wrong file.
    std::filesystem::path png() const { return temp / "out" / cell.relativePath(); }
    std::function<void(const CellRecord&)> collect() {
        return [this](const CellRecord& r) { writtenAhead.push_back(r); };
    }
};

TEST_F(CellCaptureTest, FirstCaptureWritesNoRecordAheadAndAReplacementWritesExactlyOne) {
    const CaptureRunner::StoredCapture stored =
        runner().storeCapture(cell, context, "Clean", frame(30, 60, Qt::red), collect());
    EXPECT_EQ(stored.size, (PixelSize{30, 60}));
    // The digest of the file as written, for the record to keep.
    EXPECT_EQ(stored.sha256, Images::sha256(png()));
    EXPECT_TRUE(writtenAhead.empty());
    EXPECT_EQ(QImage(QString::fromStdString(png().string())).pixelColor(0, 0), QColor(Qt::red));

    // A picture now exists at this path, so a record has to go out before it is overwritten.
    runner().storeCapture(cell, context, "Clean", frame(30, 60, Qt::blue), collect());
    ASSERT_EQ(writtenAhead.size(), 1u);
    const auto& ahead = writtenAhead[0];
    EXPECT_EQ(ahead.id, cell.id());
    // Written as failed, so that a run which stops between this record and the new picture leaves
    // no record claiming a good capture. Once the capture succeeds, its own record takes over.
    EXPECT_EQ(ahead.status, CellRecord::Status::failed);
    EXPECT_EQ(ahead.error, "The capture that was replacing this was interrupted.");
    EXPECT_EQ(ahead.failure, FailureReason{FailureReason::Other{}});
    // No outputs are named, because at this moment the picture on disk belongs to the older
    // capture.
    EXPECT_TRUE(ahead.outputs.empty());
    EXPECT_EQ(ahead.profile, "Clean");
    EXPECT_EQ(ahead.state, "garden");
    EXPECT_EQ(ahead.simulator, (CellRecord::Simulator{"iPhone 16", "U1", "iOS 18.2"}));
    EXPECT_EQ(ahead.app, (CellRecord::App{"com.example.moss", "1.2", std::nullopt, std::nullopt}));
    EXPECT_FALSE(ahead.settle);
    EXPECT_FALSE(ahead.inputs);
    EXPECT_EQ(QImage(QString::fromStdString(png().string())).pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(CellCaptureTest, FailedWriteAheadLeavesTheOldPictureAlone) {
    runner().storeCapture(cell, context, std::nullopt, frame(30, 60, Qt::red), collect());
    // Stands for a record that can't be saved. storeCapture must then stop before touching the PNG
    // and report PictureNotStored instead of the callback's own error.
    auto refuse = [](const CellRecord&) { throw std::runtime_error("disk full"); };
    // Its picture is as it was, so the run keeps the record that names it.
    EXPECT_THROW(runner().storeCapture(cell, context, std::nullopt, frame(30, 60, Qt::blue), refuse), PictureNotStored);
    EXPECT_EQ(QImage(QString::fromStdString(png().string())).pixelColor(0, 0), QColor(Qt::red));
}

// An unreadable screenshot fails at its decode, in settle detection (the ReducedScreenshot tests).
TEST_F(CellCaptureTest, WrongSizeFrameWritesNothing) {
    try {
        runner().storeCapture(cell, context, std::nullopt, frame(40, 60, Qt::red), collect());
        FAIL() << "no error";
    } catch (const VeltrixError& error) {
        // The expected size comes first and the actual one second: 30 by 60 was wanted, 40 by 60
        // arrived.
        EXPECT_EQ(error, VeltrixError::sizeMismatch({30, 60}, {40, 60}));
    }
    EXPECT_FALSE(std::filesystem::exists(png()));
    EXPECT_TRUE(writtenAhead.empty());

    context.slot.expectedSize.reset();  // without an expected size any size goes
    EXPECT_EQ(runner().storeCapture(cell, context, std::nullopt, frame(40, 60, Qt::red), collect()).size,
              (PixelSize{40, 60}));
}

}  // namespace
}  // namespace veltrix
