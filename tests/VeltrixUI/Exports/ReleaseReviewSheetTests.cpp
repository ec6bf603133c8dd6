// The Compare Release sheet over a scripted store: its empty state, the
// review toggle, the sheet's own Quick Look and the references folder.

#include "VeltrixUI/Exports/ReleaseReviewModel.h"
#include "VeltrixUI/Exports/Views/ReleaseReviewSheet.h"
#include "VeltrixUI/ProjectWindow/Views/QuickLookWindow.h"
#include "VeltrixUI/Support/Views/EmptyState.h"
#include "tests/VeltrixUI/CaptureGrid/GridFixture.h"
#include "tests/VeltrixUI/Exports/ReleaseScript.h"

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

namespace fs = std::filesystem;
using Change = ReleaseComparison::Change;

// Shows a real sheet over the scripted store and a temporary project folder. Reference "1" has a
// changed row with both pictures and an unavailable row with only the reference's; "2" has one row
// without pictures. Tests adjust the script first, then call open(), and after that work through
// the widgets. The folder is declared first because the constructor saves pictures into it, and
// the sheet last so that it goes before everything it refers to.
class ReleaseReviewSheetTest : public ::testing::Test {
protected:
    ReleaseReviewSheetTest() {
        reference = picture("reference.png", Qt::red);
        current = picture("current.png", Qt::blue);
        auto changed = comparedRow("today", Change::changed);
        changed.referenceImage = reference;
        changed.currentImage = current;
        auto unavailable = comparedRow("garden", Change::unavailable);
        unavailable.referenceImage = reference;
        script.references = {savedReference("1", "app-store"), savedReference("2", "app-store")};
        script.rows["1"] = {changed, unavailable};
        script.rows["2"] = {comparedRow("plant")};
        bundle.root = root();
    }

    fs::path root() const { return fs::path(dir.path().toStdString()); }
    // Fills the whole image with one colour, so a test can tell which picture is shown from a
    // single pixel. A failed save is only noted, not fatal, because gtest's fatal assertions need
    // a function returning void.
    fs::path picture(const std::string& name, Qt::GlobalColor fill) const {
        QImage image(60, 120, QImage::Format_RGB32);
        image.fill(fill);
        EXPECT_TRUE(image.save(QString::fromStdString((root() / name).string())));
        return root() / name;
    }

    // Returns once the sheet's own first load has ended; no test has to start it. The generation
    // is checked as well, since the loading flag alone also reads false before a load has begun.
    ReleaseReviewSheet& open() {
        sheet = std::make_unique<ReleaseReviewSheet>(
            std::make_unique<ReleaseReviewModel>(
                bundle, "app-store", [this] { return std::optional(bundle); }, script.calls()),
            [this] { ++closes; },
            [](QuickLookSource& source, QWidget* parent) { return new QuickLookWindow(source, parent); });
        sheet->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->model().generation() > 0 && !sheet->model().isLoading(); }));
        return *sheet;
    }
    QPushButton* button(const QString& name) const { return sheet->findChild<QPushButton*>(name); }
    QString footer() const { return sheet->findChild<QLabel*>("releaseReviewCount")->text(); }
    // Goes through the list's selection model, so the sheet's own wiring has to carry the choice
    // to the review model.
    void selectRow(int row) const {
        auto* list = sheet->findChild<QListView*>("releaseRows");
        list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    }

    QTemporaryDir dir;
    fs::path reference, current;
    ReleaseScript script;
    ProjectBundle bundle;
    int closes = 0;
    std::unique_ptr<ReleaseReviewSheet> sheet;
};

TEST_F(ReleaseReviewSheetTest, AProjectWithoutReferencesShowsItsEmptyState) {
    // Must come before open(), as the sheet loads while it opens.
    script.references.clear();
    open();
    auto* none = sheet->findChild<EmptyState*>("noReleaseReference");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isVisible());
    EXPECT_FALSE(sheet->findChild<QComboBox*>("releaseReferencePicker")->isVisible());
    EXPECT_EQ(footer(), "0 of 0 reviewed");
    EXPECT_EQ(sheet->size(), QSize(1000, 670));
}

TEST_F(ReleaseReviewSheetTest, TheToggleIsFoundByItsIdentifierAndStaysOffOnAnUnavailableRow) {
    open();
    QPushButton* toggle = button("release-review-toggle");
    ASSERT_TRUE(toggle);
    // No row was picked by the test: the load selects the first one.
    ASSERT_EQ(sheet->model().selectedID(), script.rows["1"][0].id());
    EXPECT_EQ(toggle->text(), "Mark Reviewed");
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_EQ(footer(), "0 of 2 reviewed");

    selectRow(1);
    EXPECT_EQ(sheet->model().selectedID(), script.rows["1"][1].id());
    EXPECT_FALSE(toggle->isEnabled());
    // The unavailable row has no current picture: its side says so once read.
    EXPECT_EQ(sheet->currentSide()->missingText(), "No successful capture");

    // Returning to the changed row must turn the toggle on again, so the unavailable row leaves no
    // lasting effect.
    selectRow(0);
    ASSERT_TRUE(toggle->isEnabled());
    QTest::mouseClick(toggle, Qt::LeftButton);
    // The decision ends after the click returns, so the footer is polled until it counts the row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return footer() == "1 of 2 reviewed"; }));
    EXPECT_EQ(script.reviews, 1);
    EXPECT_EQ(toggle->text(), "Mark Needs Review");
}

TEST_F(ReleaseReviewSheetTest, TheSheetsPreviewStepsBetweenTheTwoPicturesAndAnotherReferenceClosesIt) {
    open();
    ReleasePictureSide* side = sheet->referenceSide();
    // The side reads its picture after the sheet is up and has none until then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return side->picture() != nullptr; }));
    EXPECT_EQ(side->picture()->pixelColor(0, 0), QColor(Qt::red));
    ASSERT_TRUE(side->quickLookButton()->isVisible());
    EXPECT_EQ(side->quickLookButton()->accessibleName(), "Quick Look Reference image");
    QTest::mouseClick(side->quickLookButton(), Qt::LeftButton);
    // The cast holds because the factory handed over in open() creates a QuickLookWindow.
    auto* preview = static_cast<QuickLookWindow*>(sheet->preview());
    ASSERT_TRUE(preview);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
    EXPECT_EQ(sheet->quickLook().picture(), reference);
    EXPECT_EQ(sheet->quickLook().items(), (std::vector{reference, current}));

    QTest::keyClick(preview, Qt::Key_Right);
    EXPECT_EQ(sheet->quickLook().picture(), current);
    // The source moves to the next path at once, while the window still has to read that file, so
    // only the pixel check waits.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return preview->picture() && preview->picture()->pixelColor(0, 0) == QColor(Qt::blue); }));
    // A second step right stays on the last picture; the preview does not wrap around to the
    // first.
    QTest::keyClick(preview, Qt::Key_Right);
    EXPECT_EQ(sheet->quickLook().picture(), current);
    QTest::keyClick(preview, Qt::Key_Left);
    EXPECT_EQ(sheet->quickLook().picture(), reference);

    auto* picker = sheet->findChild<QComboBox*>("releaseReferencePicker");
    // One key press moves the picker from "1" to "2".
    QTest::keyClick(picker, Qt::Key_Down);
    // Checked without waiting: the preview has to close on the change itself, not when the new
    // rows arrive, or it would show a picture from the reference just left.
    EXPECT_FALSE(sheet->quickLook().picture());
    EXPECT_FALSE(preview->isVisible());
    // Reference "1" has two rows and "2" has one, so the size shows that the new comparison has
    // landed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->model().isLoading() && sheet->model().rows().size() == 1; }));
    EXPECT_EQ(script.comparedIDs.back(), "2");
    EXPECT_EQ(sheet->model().referenceID(), "2");
}

TEST_F(ReleaseReviewSheetTest, ShowReferencesInFinderRevealsTheReleasesFolder) {
    // The shared desktop takes ownership, and the plain pointer is kept only to read what was
    // recorded. It must not be used once the desktop is replaced at the end.
    auto* desktop = new SeenDesktop;
    Desktop::setShared(std::unique_ptr<Desktop>(desktop));
    open();
    QTest::mouseClick(button("showReferences"), Qt::LeftButton);
    EXPECT_EQ(desktop->revealed, QStringList{QString::fromStdString((root() / "releases").string())});
    // The shared desktop outlasts this test, so the system one is put back for the tests that
    // follow.
    Desktop::setShared(std::make_unique<SystemDesktop>());
}

}  // namespace
}  // namespace veltrix::ui::testing
