// The Compare Release sheet in the project window over copies of the captured
// sample and the real release store: its own Quick Look beside the window's,
// a capture taken again after the comparison, and a live run's refusal.

#include "VeltrixKit/Export/Releases/ReleaseReferenceStore.h"
#include "VeltrixKit/Records/RunLease.h"
#include "VeltrixUI/Exports/ReleaseReviewModel.h"
#include "VeltrixUI/Exports/Views/ReleaseReviewSheet.h"
#include "VeltrixUI/ProjectWindow/Views/QuickLookWindow.h"
#include "tests/VeltrixUI/ProjectStore/SavedSample.h"
#include "tests/VeltrixUI/ProjectWindow/WindowShell.h"
#include "tests/support/WindowRoles.h"

#include <QLabel>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

namespace fs = std::filesystem;

class ReleaseReviewSample : public savetests::SavedSample {
protected:
    // A copy with a reference "1.0" of its set, whose today (light) capture is then replaced by garden's.
    fs::path referencedCopy() {
        const fs::path folder = copy();
        ReleaseReferenceStore(ProjectBundle::load(folder.string())).save("app-store", "1.0");
        const fs::path light = folder / "captures/app-store/en-US/iphone-6.9/light";
        fs::copy_file(light / "02-garden.png", light / "01-today.png", fs::copy_options::overwrite_existing);
        return folder;
    }
    // The sheet as Capture › Compare Release… opens it, once its first load ended.
    ReleaseReviewSheet* openSheet(ProjectWindow& window) {
        window.store().setSheet(ProjectSheet{ProjectSheet::CompareRelease{"app-store"}});
        SheetHost* host = SheetHost::of(&window);
        auto* sheet = host ? qobject_cast<ReleaseReviewSheet*>(host->sheet()) : nullptr;
        EXPECT_NE(sheet, nullptr);
        if (sheet) {
            EXPECT_TRUE(loaded(*sheet));
        }
        return sheet;
    }
    static bool loaded(ReleaseReviewSheet& sheet) {
        return QTest::qWaitFor([&] { return sheet.model().generation() > 0 && !sheet.model().isLoading(); }, 20000);
    }
    static QString error(ReleaseReviewSheet& sheet) {
        auto* line = sheet.findChild<QLabel*>("releaseReviewError");
        return line->isVisible() ? line->text() : QString();
    }

    testing::WindowShell shell;
};

TEST_F(ReleaseReviewSample, ThePreviewStepsTheRowsPicturesAndACaptureTakenAgainRefusesItsToggle) {
    const fs::path folder = referencedCopy();
    ProjectWindow& window = shell.open(folder);
    ReleaseReviewSheet* sheet = openSheet(window);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->model().rows().size(), 6u);
    const auto& rows = sheet->model().rows();
    const auto at = std::ranges::find(rows, ReleaseComparison::Change::changed, &ReleaseComparison::change);
    ASSERT_NE(at, rows.end());
    auto* list = sheet->findChild<QListView*>("releaseRows");
    list->selectionModel()->select(list->model()->index(int(at - rows.begin()), 0),
                                   QItemSelectionModel::ClearAndSelect);
    const ReleaseComparison* changed = sheet->model().selected();
    ASSERT_TRUE(changed);
    ASSERT_EQ(changed->key.frame, "today");
    ASSERT_EQ(changed->change, ReleaseComparison::Change::changed);
    ASSERT_TRUE(changed->referenceImage && changed->currentImage);
    const fs::path reference = *changed->referenceImage, current = *changed->currentImage;
    EXPECT_EQ(sheet->findChild<QLabel*>("releaseReviewCount")->text(), "0 of 6 reviewed");

    // The sheet's preview takes the keys while the sheet is up; the window's Quick Look stays closed.
    ReleasePictureSide* side = sheet->referenceSide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return side->picture() != nullptr; }, 10000));
    QTest::mouseClick(side->quickLookButton(), Qt::LeftButton);
    auto* preview = static_cast<QuickLookWindow*>(sheet->preview());
    ASSERT_TRUE(preview && QTest::qWaitForWindowExposed(preview));
    // Titled by the capture it shows, not the reference's numbered file.
    const std::string capture = "today \u00B7 iphone-6.9 \u00B7 en-US \u00B7 light \u00B7 ";
    EXPECT_EQ(preview->nameLabel()->text().toStdString(), capture + "Reference");
    EXPECT_EQ(preview->windowTitle().toStdString(), capture + "Reference");
    QTest::keyClick(preview, Qt::Key_Right);
    EXPECT_EQ(sheet->quickLook().picture(), current);
    EXPECT_EQ(preview->nameLabel()->text().toStdString(), capture + "Current");
    EXPECT_FALSE(testing::roles(window).quickLook());
    EXPECT_FALSE(window.quickLook()->isVisible());
    QTest::keyClick(preview, Qt::Key_Left);
    EXPECT_EQ(sheet->quickLook().picture(), reference);

    // The capture is taken again after the comparison: its toggle is refused and the rows load again.
    QProcess run;
    run.start(QString::fromStdString(veltrix::testing::buildPath("/bin/veltrix")),
              {"run", "-p", QString::fromStdString(folder.string()), "--frame", "today"});
    ASSERT_TRUE(run.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.state() == QProcess::NotRunning; }, 300'000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    const int before = sheet->model().generation();
    auto* toggle = sheet->findChild<QPushButton*>("release-review-toggle");
    ASSERT_TRUE(toggle->isEnabled());
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !error(*sheet).isEmpty(); }, 20000));
    EXPECT_EQ(error(*sheet),
              "This capture changed or cannot be reviewed. Refresh the comparison and inspect it again.");
    ASSERT_TRUE(loaded(*sheet));
    EXPECT_GT(sheet->model().generation(), before);
    EXPECT_EQ(sheet->model().rows().size(), 6u);
    EXPECT_EQ(sheet->model().reviewedCount(), 0);
    EXPECT_FALSE(fs::exists(folder / "releases" / (sheet->model().referenceID().value_or("") + ".review.json")));
    // The row's token changed: its preview closed.
    EXPECT_FALSE(sheet->quickLook().picture());
    EXPECT_FALSE(preview->isVisible());
}

TEST_F(ReleaseReviewSample, ALiveRunRefusesTheComparison) {
    const fs::path folder = referencedCopy();
    ProjectWindow& window = shell.open(folder);
    RunLease lease = RunLease::take("app-store", window.store().bundle()->outputRoot());
    ReleaseReviewSheet* sheet = openSheet(window);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(error(*sheet), "A capture run is active. Wait for it to finish before saving or comparing a release.");
    EXPECT_TRUE(sheet->model().rows().empty());
    // The run ended: Refresh compares.
    lease.release();
    QTest::mouseClick(sheet->findChild<QPushButton*>("releaseRefresh"), Qt::LeftButton);
    ASSERT_TRUE(loaded(*sheet));
    EXPECT_EQ(sheet->model().rows().size(), 6u);
    EXPECT_EQ(error(*sheet), "");
}

}  // namespace
}  // namespace veltrix::ui
