// The Import Poses sheet offscreen: its keys, rows, corner check and
// destination, and the file dialog that picks files and folders together.

#include "VeltrixUI/PoseImport/Views/PoseImportRow.h"
#include "VeltrixUI/PoseImport/Views/PoseImportSheet.h"
#include "VeltrixUI/PoseImport/Views/PosePicture.h"
#include "VeltrixUI/ProjectWindow/Views/PoseImportPresenter.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "tests/VeltrixUI/PoseImport/FakePoseEngine.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>

namespace veltrix::ui::testing {
namespace {
namespace fs = std::filesystem;

// Runs the real sheet and model over a fake engine, so a scan or an install ends exactly when a
// test says so through scanDone or succeed. That makes the states in between, scanning and
// importing, open to inspection without timing.
class PoseImportSheetTest : public ::testing::Test {
protected:
    PoseImportSheetTest() : defaults(DefaultsStore("posesheet.test", dir.path().toStdString())) {
        engine = std::make_shared<FakePoseEngine>();
        model = std::make_shared<PoseImportModel>(std::vector<fs::path>{"/drop/Frames.zip"}, root / "project",
                                                  root / "library", nullptr, defaults, engine);
        // Set before start so that no ending can be missed. Each call adds one list, so the size
        // tells how often the model finished and the content which poses it reported.
        model->finished = [this](std::vector<std::string> names, PoseDestination) { finished.push_back(names); };
        model->start();
        sheet = std::make_unique<PoseImportSheet>(model);
        sheet->show();
        // A constructor can't use the ASSERT macros, which return from the function, so this is an
        // EXPECT.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    }
    // The first candidate has no doubts and starts ticked; the second carries one and starts
    // unticked. Tests use the rows right after this call, so the first batch must be made within
    // scanDone.
    void scan() {
        engine->scanDone(scanOf({frameCandidate("1", "phone"), frameCandidate("2", "odd", {"Two clear areas."})}));
    }
    template <class W>
    W* child(const char* name, QWidget* in = nullptr) const {
        // Names such as poseName occur in several rows, so pass the row to get that row's widget.
        // The result is null when nothing matches.
        return (in ? in : sheet.get())->findChild<W*>(name);
    }

    // The order of these members matters: root and defaults are built from dir, which must come
    // first. Destroyed in reverse, the sheet goes before the model and the folder is removed last.
    QTemporaryDir dir;
    fs::path root{dir.path().toStdString()};
    UserDefaults defaults;
    std::shared_ptr<FakePoseEngine> engine;
    std::shared_ptr<PoseImportModel> model;
    std::unique_ptr<PoseImportSheet> sheet;
    std::vector<std::vector<std::string>> finished;
};

TEST_F(PoseImportSheetTest, EscapeCancelsAndReturnImports) {
    EXPECT_EQ(child<QLabel>("scanningText")->text().toStdString(), "Looking for poses in Frames.zip\u2026");
    scan();
    EXPECT_EQ(child<QPushButton>("importButton")->text(), "Import 1 Pose");
    EXPECT_EQ(child<QLabel>("posesHeader")->text(), "2 Poses");
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    // One install for two rows, since the doubtful row isn't ticked.
    ASSERT_EQ(engine->installs.size(), 1u);
    EXPECT_EQ(engine->installs[0].name, "phone");
    EXPECT_FALSE(child<QRadioButton>("destinationLibrary")->isEnabled()) << "not while importing";
    EXPECT_FALSE(child<QPushButton>("importButton")->isEnabled());
    // Escape during an install doesn't end things at once. The model reports when the engine is
    // done with the current pose, and that pose is still in the list.
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_TRUE(finished.empty()) << "the install in progress ends first";
    engine->succeed("phone");
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], (std::vector<std::string>{"phone"}));
}

TEST_F(PoseImportSheetTest, RenamingAndUntickingRedrawNothingAndTheTickSaysItsName) {
    scan();
    PoseImportRow* row = sheet->row("1");
    ASSERT_TRUE(row);
    auto* box = child<QCheckBox>("poseIncluded", row);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name), "Import phone");
    // The job count is static and runs on across sheets, so it is compared with a value taken just
    // before the edit and not with a fixed number.
    const int jobs = PosePicture::jobsStarted();
    auto* name = child<QLineEdit>("poseName", row);
    name->setFocus();
    // The cursor stands at the end of the field, so the keys extend "phone" to "phone-16".
    QTest::keyClicks(name, "-16");
    EXPECT_EQ(model->row("1")->name, "phone-16");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name), "Import phone-16");
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(model->row("1")->included);
    // Zero because the other row was never ticked.
    EXPECT_EQ(child<QPushButton>("importButton")->text(), "Import 0 Poses");
    EXPECT_EQ(PosePicture::jobsStarted(), jobs);
}

// The note follows the name as it is typed and the destination as it is switched.
TEST_F(PoseImportSheetTest, ARowSaysWhichPoseOfItsNameItReplacesOrTakesThePlaceOf) {
    const auto pose = [](const fs::path& folder) {
        fs::create_directories(folder);
        std::ofstream(folder / "pose.json") << "{}";
    };
    // One pose in each place, under three different names, so the name typed decides which place
    // is hit. The built-in folder has to be set on the model before the rows ask about it.
    pose(root / "builtin/ipad-13");
    pose(root / "library/phone");
    pose(root / "project/poses/tablet");
    model->builtInFolder = root / "builtin";
    scan();
    PoseImportRow* row = sheet->row("1");
    ASSERT_TRUE(row);
    auto* note = child<QWidget>("replaceNote", row);
    auto* name = child<QLineEdit>("poseName", row);
    // A hidden note reads as the empty string; in a visible one the last label is the one that
    // holds the sentence.
    const auto says = [&] {
        return note->isVisible() ? note->findChildren<QLabel*>().back()->text().toStdString() : "";
    };
    // The row starts as "phone", which exists in the library, while the destination is the
    // project. A pose in another place is overshadowed and stays; "Replaces" is said only when the
    // destination itself has the name, as with "tablet" further down.
    EXPECT_EQ(says(), "Takes the place of the one in My Library for this project.");
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "ipad-13");
    EXPECT_EQ(says(), "Takes the place of the built-in one for this project.");
    QTest::mouseClick(child<QRadioButton>("destinationLibrary"), Qt::LeftButton);
    EXPECT_EQ(says(), "Takes the place of the built-in one for every project without its own.");
    QTest::mouseClick(child<QRadioButton>("destinationProject"), Qt::LeftButton);
    name->selectAll();
    QTest::keyClicks(name, "tablet");
    EXPECT_EQ(says(), "Replaces the one in the project.");
    name->selectAll();
    // No folder has a "phone-16", so the note goes away.
    QTest::keyClicks(name, "phone-16");
    EXPECT_EQ(says(), "");
}

TEST_F(PoseImportSheetTest, ACornerEditOffersTheCornersFoundAndRedrawsBothPictures) {
    scan();
    PoseImportRow* row = sheet->row("2");
    ASSERT_TRUE(row && row->check());
    EXPECT_TRUE(row->check()->isVisible()) << "a doubtful row shows what was found";
    auto* reset = child<QPushButton>("useCornersFound", row);
    EXPECT_FALSE(reset->isVisible());
    // Taken after the scan has drawn its pictures, so the difference below comes from the corner
    // edit alone.
    const int jobs = PosePicture::jobsStarted();
    auto* x = child<QLineEdit>("corner0x", row);
    x->setFocus();
    x->selectAll();
    QTest::keyClicks(x, "12.345");
    QTest::keyClick(x, Qt::Key_Return);
    // The model keeps the full 12.345 while the field shows two decimals, so the text on screen
    // must not be taken for the stored value.
    EXPECT_DOUBLE_EQ(model->row("2")->corners[0].x(), 12.345);
    EXPECT_EQ(x->text(), QLocale().toString(12.35, 'f', 2));
    EXPECT_TRUE(reset->isVisible());
    EXPECT_EQ(PosePicture::jobsStarted(), jobs + 2) << "the row's picture and the check's";
    EXPECT_TRUE(engine->installs.empty()) << "Return in a corner field imports nothing";

    x->selectAll();
    // Qt's number parsing accepts "inf", so parsing alone wouldn't stop it. The edit has to be
    // dropped and the last good value, 12.345, kept.
    QTest::keyClicks(x, "inf");
    QTest::keyClick(x, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(model->row("2")->corners[0].x(), 12.345);

    QTest::mouseClick(reset, Qt::LeftButton);
    // The corners from the scan come back, and with nothing edited any more the button hides
    // again.
    EXPECT_EQ(model->row("2")->corners, cornersOf(40, 80));
    EXPECT_FALSE(reset->isVisible());
}

TEST_F(PoseImportSheetTest, ManyRowsAreMadeAFewATurnAndAClosedCheckDrawsNothing) {
    std::vector<PoseCandidate> candidates;
    // Two full turns and a short one: if a turn made 10 rows, there would be 23, made as 10, 10
    // and 3.
    const int count = 2 * PoseImportSheet::rowsPerTurn + 3;
    for (int i = 0; i < count; ++i)
        candidates.push_back(frameCandidate(std::to_string(i), "pose-" + std::to_string(i)));
    const int jobs = PosePicture::jobsStarted();
    engine->scanDone(scanOf(candidates));
    // The first turn runs within scanDone; the rest need the event loop, which the wait below
    // provides.
    EXPECT_EQ(sheet->findChildren<PoseImportRow*>().size(), std::size_t(PoseImportSheet::rowsPerTurn));
    EXPECT_EQ(PosePicture::jobsStarted(), jobs + PoseImportSheet::rowsPerTurn) << "the rows' pictures, no check's";
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->row(std::to_string(count - 1)) != nullptr; }));
    const QList<PoseImportRow*> rows = sheet->findChildren<PoseImportRow*>();
    ASSERT_EQ(rows.size(), std::size_t(count));
    // findChildren says nothing about the position on screen, so the order is checked in the
    // layout. The rows sit in a layout nested in that of their parent widget, and the loop picks
    // the nested one that contains the first row.
    QLayout* list = nullptr;
    QLayout* sections = rows.front()->parentWidget()->layout();
    for (int i = 0; i < sections->count() && !list; ++i)
        if (QLayout* inner = sections->itemAt(i)->layout(); inner && inner->indexOf(rows.front()) >= 0) list = inner;
    ASSERT_TRUE(list);
    for (int i = 0; i < count; ++i) EXPECT_EQ(list->indexOf(sheet->row(std::to_string(i))), i) << "in the scan's order";

    PoseImportRow* row = sheet->row("0");
    // A row without doubts has no check widget until its group is first opened. Closing hides the
    // widget but keeps it, as the last line of the test relies on.
    EXPECT_FALSE(row->check());
    const int before = PosePicture::jobsStarted();
    QTest::mouseClick(child<QToolButton>("checkGroup", row), Qt::LeftButton);
    ASSERT_TRUE(row->check());
    EXPECT_TRUE(row->check()->isVisible());
    EXPECT_EQ(PosePicture::jobsStarted(), before + 1) << "the check's picture, once open";
    QTest::mouseClick(child<QToolButton>("checkGroup", row), Qt::LeftButton);
    EXPECT_FALSE(row->check()->isVisible());
}

// A row reads the scan's small preview, and the larger one when the small one doesn't read.
TEST_F(PoseImportSheetTest, ARowShowsTheSmallPreviewOrElseTheLargeOne) {
    const auto painted = [&](const std::string& file, QColor colour, QSize size) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        image.save(QString::fromStdString((root / file).string()));
        return root / file;
    };
    // The two previews differ in colour, so the pixel in the middle tells which file was shown.
    // Both rows get the same large one; only the small one differs, and in the second row it isn't
    // a picture.
    const fs::path large = painted("preview.png", Qt::blue, {120, 240});
    const fs::path small = painted("row-preview.png", Qt::red, {30, 60});
    std::ofstream(root / "broken.png") << "not a picture";
    struct Case {
        std::string id;
        fs::path rowPreview;
        QColor shown;
    };
    const std::vector<Case> cases{{"1", small, Qt::red}, {"2", root / "broken.png", Qt::blue}};
    std::vector<PoseCandidate> candidates;
    for (const Case& c : cases) {
        candidates.push_back(frameCandidate(c.id, "phone-" + c.id));
        candidates.back().preview = large;
        candidates.back().rowPreview = c.rowPreview;
    }
    engine->scanDone(scanOf(candidates));
    for (const Case& c : cases) {
        PoseImportRow* row = sheet->row(c.id);
        ASSERT_TRUE(row);
        // Pictures are loaded in the background, so the image is null at first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !row->picture()->image().isNull(); })) << c.id;
        const QImage& image = row->picture()->image();
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2).rgb(), c.shown.rgb()) << c.id;
    }
}

TEST_F(PoseImportSheetTest, TheDialogHandsOverAFolderAndAZipChosenTogether) {
    fs::create_directories(root / "frames");
    std::ofstream(root / "Frames.zip") << "zip";
    PoseFileDialog dialog(sheet.get());
    dialog.setDirectory(QString::fromStdString(root.string()));
    QSignalSpy chosen(&dialog, &PoseFileDialog::entriesChosen);
    // open returns at once, where exec would block the test until the dialog closed.
    dialog.open();
    // Several names are given quoted and separated by spaces, relative to the directory set above.
    dialog.selectFile("\"frames\" \"Frames.zip\"");
    auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_TRUE(buttons);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text(), "Import") << "also with a folder selected";
    dialog.accept();
    // One signal carries both entries, not one signal for each.
    ASSERT_EQ(chosen.count(), 1);
    QStringList entries = chosen.at(0).at(0).toStringList();
    // The order of the selection isn't part of the contract tested here. The sort is
    // case-sensitive, so "Frames.zip" comes before "frames".
    entries.sort();
    EXPECT_EQ(entries, (QStringList{QString::fromStdString((root / "Frames.zip").string()),
                                    QString::fromStdString((root / "frames").string())}));
}

}  // namespace
}  // namespace veltrix::ui::testing
