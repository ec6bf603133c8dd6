// The capture viewer on screen: its picture decoded off the main thread
// onto the stage, Escape, the arrows, Space, "z", Ctrl+C, and the window's
// zoom commands and the zoom control acting on its stage.

#include "tests/VeltrixUI/CaptureGrid/GridFixture.h"

#include "VeltrixUI/CaptureInspection/Views/CaptureViewer.h"
#include "VeltrixUI/CaptureInspection/Views/Filmstrip.h"
#include "VeltrixUI/Shell/DetailFocusOwner.h"
#include "VeltrixUI/TemplateDesign/StageController.h"
#include "VeltrixUI/TemplateDesign/Views/StageContent.h"
#include "VeltrixUI/TemplateDesign/Views/StageView.h"
#include "VeltrixUI/TemplateDesign/Views/ZoomControl.h"

#include <QAccessible>
#include <QBuffer>
#include <QHelpEvent>
#include <QImage>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace veltrix::ui::testing {
namespace {

// Encodes a one-colour picture of the given size as PNG bytes in memory. Tests pick different
// sizes so that they can later tell from an image's size which file it was read from.
std::string png(QSize size, QColor fill) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(fill);
    QByteArray bytes;
    // The buffer writes through the pointer into the array, so the array is declared first and
    // outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The copy goes by length, so zero bytes inside the PNG data do not cut it short.
    return bytes.toStdString();
}

// Starts each test with one row of three captures: en-US and de-DE with readable 60 by 120
// pictures, and fr-FR recorded as captured over bytes that do not decode. Tests call open() first,
// then send keys to the viewer and read the result from the model's path, its stage or the
// filmstrip.
class CaptureViewerTest : public GridFixture {
protected:
    CaptureViewerTest() {
        // The environment belongs to the whole process, so this is set before open() builds a
        // viewer and the destructor removes it again for later tests.
        qputenv("LUMENO_REDUCE_MOTION", "1");
        for (const char* locale : {"en-US", "de-DE"}) {
            const std::string relative = std::string("a/") + locale + "/phone/light/01-home.png";
            // The same relative path goes to the file and to the record below, so that the record
            // names the file just written.
            picture(relative, png(QSize(60, 120), QColor(40, 120, 60)));
            record(id(locale), CellState::Status::captured, relative);
        }
        // A capture whose picture the reader cannot read.
        picture("a/fr-FR/phone/light/01-home.png", "not a picture");
        // The status is captured although the bytes are no picture, so the capture keeps its place
        // in the strip while its image stays null. The strip and clipboard tests rely on that.
        record(id("fr-FR"), CellState::Status::captured, "a/fr-FR/phone/light/01-home.png");
    }
    ~CaptureViewerTest() override { qunsetenv("LUMENO_REDUCE_MOTION"); }

    // Puts the capture on the model's path, builds the viewer for the same capture and returns
    // once its picture is on the stage. It suits captures with a readable picture, because the
    // last wait needs an image that is not null.
    CaptureViewer& open(const std::string& cellID) {
        model->setPath({DetailPage::capture({cellID})});
        viewer =
            std::make_unique<CaptureViewer>(*model, *model, *model, *model, *model, *store, CaptureID{cellID}, focus);
        viewer->resize(500, 700);
        viewer->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(viewer.get()));
        // Being exposed is not enough: the picture is decoded on another thread and lands later,
        // so a test reading its size at once could still find a null image.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !viewer->content()->image().isNull(); }));
        return *viewer;
    }
    // Sends the key to the viewer itself and not to the focused widget, so open() must have run
    // before.
    void key(int key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(viewer.get(), Qt::Key(key), modifiers); }
    // Reads the capture from the last page of the path. An empty path, as after Escape, gives no
    // value.
    std::optional<std::string> viewed() const {
        return model->path().empty() ? std::nullopt : model->path().back().cell();
    }

    // Declared before the viewer, so it is built first and destroyed after the viewer it was
    // passed to.
    DetailFocusOwner focus{*model};
    // Null until open() runs.
    std::unique_ptr<CaptureViewer> viewer;
};

TEST_F(CaptureViewerTest, ThePictureLandsOnAFittedStageAndTheKeysMoveAndZoom) {
    CaptureViewer& shown = open(id("en-US"));
    EXPECT_EQ(shown.content()->image().size(), QSize(60, 120));
    StageController& stage = model->stage();
    EXPECT_EQ(stage.mode(), StageController::Mode{StageController::Fit{}});
    key(Qt::Key_Z);
    // Percent takes a factor, so 1 means 100 %. The next line checks that the view really shows
    // what the controller was told.
    EXPECT_EQ(stage.mode(), StageController::Mode{StageController::Percent{1}});
    EXPECT_DOUBLE_EQ(shown.stage()->shownMagnification(), 1);
    key(Qt::Key_Z);
    EXPECT_EQ(stage.mode(), StageController::Mode{StageController::Fit{}});

    // The window's Zoom In and Zoom Out (Ctrl+= and Ctrl+-) act on the viewer's stage.
    const double fitted = stage.magnification();
    // The call goes to the model, not to the viewer, and so shows that both work on the same
    // stage.
    model->zoomIn();
    EXPECT_GT(stage.magnification(), fitted);
    EXPECT_EQ(shown.zoomControl()->menuButton()->text(),
              QString::number(std::lround(stage.magnification() * 100)) + " %");
    shown.zoomControl()->zoomOutButton()->click();
    // One step out may land back on the fitted size or below it; the 0.001 absorbs rounding if it
    // lands back.
    EXPECT_LT(stage.magnification(), fitted + 0.001);

    key(Qt::Key_Right);
    EXPECT_EQ(viewed(), id("de-DE"));
    key(Qt::Key_Left);
    EXPECT_EQ(viewed(), id("en-US"));
    key(Qt::Key_Space);
    EXPECT_TRUE(model->quickLook());
    // The second Space turns quick look off again, so Escape below is tried with the viewer alone.
    key(Qt::Key_Space);
    EXPECT_FALSE(model->quickLook());
    key(Qt::Key_Escape);
    EXPECT_TRUE(model->path().empty());
}

// A step down hands the thumbnails of the row that left to the row that
// came: no new widgets, each now for its new capture, a click opening that one.
TEST_F(CaptureViewerTest, AStepDownKeepsTheStripsThumbnailsForTheRowsItNowShows) {
    // Three frames give three rows, so that a step from home to list brings the more row in. The
    // two added rows have no fr-FR capture and are one shorter than the first.
    change([](Project& p) { p.sets["a"].frames = {frame("home"), frame("list"), frame("more")}; });
    for (const char* frame : {"list", "more"})
        for (const char* locale : {"en-US", "de-DE"}) {
            const std::string relative = std::string("a/") + locale + "/phone/light/" + frame + ".png";
            // These bytes do not decode either; this test looks at widgets, order and texts, not
            // at pictures.
            picture(relative, "png");
            record(id(locale, frame), CellState::Status::captured, relative);
        }
    CaptureViewer& shown = open(id("en-US"));
    auto* strip = shown.findChild<Filmstrip*>();
    ASSERT_TRUE(strip);
    const auto cellsOf = [&] {
        std::vector<std::string> cells;
        for (const FilmstripThumbnail* thumbnail : strip->thumbnails()) cells.push_back(thumbnail->cell().id());
        return cells;
    };
    // The strip holds the viewed row and the one after it, here 3 + 2 = 5 captures.
    EXPECT_EQ(cellsOf(), (std::vector<std::string>{id("en-US"), id("de-DE"), id("fr-FR"), id("en-US", "list"),
                                                   id("de-DE", "list")}));
    // The pointers are kept to prove below that the step made no new widgets.
    const std::set<FilmstripThumbnail*> before(strip->thumbnails().begin(), strip->thumbnails().end());
    // What a pointer resting on it and a screen reader are told.
    const auto told = [](FilmstripThumbnail* one) {
        // The tooltip event is sent directly, so no real pointer has to rest on the thumbnail.
        QHelpEvent hover(QEvent::ToolTip, one->rect().center(), one->mapToGlobal(one->rect().center()));
        QCoreApplication::sendEvent(one, &hover);
        const std::string tip = QToolTip::text().toStdString();
        // Hidden after each reading so that one thumbnail's tip is not left up while the next is
        // asked.
        QToolTip::hideText();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(one);
        return std::pair(tip, accessible ? accessible->text(QAccessible::Name).toStdString() : std::string());
    };

    key(Qt::Key_Down);
    ASSERT_EQ(viewed(), id("en-US", "list"));
    // The home row has left and the more row has come: 2 + 2 = 4 captures, so four of the five old
    // widgets are enough.
    EXPECT_EQ(cellsOf(), (std::vector<std::string>{id("en-US", "list"), id("de-DE", "list"), id("en-US", "more"),
                                                   id("de-DE", "more")}));
    for (FilmstripThumbnail* thumbnail : strip->thumbnails()) {
        EXPECT_TRUE(before.count(thumbnail)) << thumbnail->cell().id();
        EXPECT_EQ(thumbnail->isMarked(), thumbnail->cell().id() == id("en-US", "list"));
        // A reused widget must not keep the tip or the spoken name of the capture it showed
        // before.
        EXPECT_EQ(told(thumbnail), std::pair(CaptureViewerRules::toolTip(thumbnail->cell()),
                                             CaptureViewerRules::accessibleName(thumbnail->cell())));
    }
    // Side by side, in order, none over another.
    for (std::size_t i = 1; i < strip->thumbnails().size(); ++i)
        EXPECT_GT(strip->thumbnails()[i]->x(), strip->thumbnails()[i - 1]->geometry().right());
    FilmstripThumbnail* last = strip->thumbnails().back();
    // This widget showed another capture before the step, so the click proves that it opens its
    // present one.
    QTest::mouseClick(last, Qt::LeftButton, {}, last->rect().center());
    EXPECT_EQ(viewed(), id("de-DE", "more"));
}

// A step back gives the row its own pictures again at once; records that
// land after it are read again: a capture gone leaves the strip.
TEST_F(CaptureViewerTest, AStepBackShowsTheRowsPicturesAndRecordsThatLandAreReadAgain) {
    change([](Project& p) { p.sets["a"].frames = {frame("home"), frame("list"), frame("more")}; });
    for (const char* frame : {"list", "more"})
        for (const char* locale : {"en-US", "de-DE"}) {
            const std::string relative = std::string("a/") + locale + "/phone/light/" + frame + ".png";
            // At 30 by 120 these differ in shape from the home row's 60 by 120, so a picture left
            // over from the other row would show up in the comparison of sizes.
            picture(relative, png(QSize(30, 120), Qt::darkBlue));
            record(id(locale, frame), CellState::Status::captured, relative);
        }
    CaptureViewer& shown = open(id("en-US"));
    auto* strip = shown.findChild<Filmstrip*>();
    ASSERT_TRUE(strip);
    // True once the readable captures have their images. The fr-FR one is exempt because its file
    // never decodes and the wait would run out.
    const auto pictured = [&] {
        return std::all_of(strip->thumbnails().begin(), strip->thumbnails().end(), [&](const FilmstripThumbnail* one) {
            return !one->image().isNull() || one->cell().locale == "fr-FR";
        });
    };
    // Pairs each capture with its image size in strip order, so a wrong picture and a wrong order
    // both fail the comparison.
    const auto shapes = [&] {
        std::vector<std::pair<std::string, QSize>> seen;
        for (const FilmstripThumbnail* one : strip->thumbnails())
            seen.emplace_back(one->cell().id(), one->image().size());
        return seen;
    };
    // The sizes are noted after the pictures have landed; before that they could be the empty size
    // of a null image.
    ASSERT_TRUE(QTest::qWaitFor(pictured));
    const auto first = shapes();
    key(Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor(pictured));
    key(Qt::Key_Up);
    ASSERT_EQ(viewed(), id("en-US"));
    ASSERT_TRUE(QTest::qWaitFor(pictured));
    EXPECT_EQ(shapes(), first);

    // While the viewer is a row down, de-DE's home capture goes and the records say so.
    key(Qt::Key_Down);
    std::filesystem::remove(output() / "a/de-DE/phone/light/01-home.png");
    record(id("de-DE"), CellState::Status::failed, "");
    // The signal comes after the file and the record have changed, so whoever reads on it finds
    // the new state.
    emit store->runController("a").recordsRevisionChanged();
    key(Qt::Key_Up);
    std::vector<std::string> cells;
    for (const FilmstripThumbnail* one : strip->thumbnails()) cells.push_back(one->cell().id());
    // The fr-FR capture stays because its record still says captured, and de-DE keeps its list
    // capture because only its home one went.
    EXPECT_EQ(cells, (std::vector<std::string>{id("en-US"), id("fr-FR"), id("en-US", "list"), id("de-DE", "list")}));
}

TEST_F(CaptureViewerTest, CtrlCPutsThePicturesPngAndItsFileAndLeavesOutWhatCannotBeRead) {
    open(id("en-US"));
    key(Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(seen->copies, 1);
    EXPECT_EQ(seen->urls, QStringList{QString::fromStdString((output() / "a/en-US/phone/light/01-home.png").string())});
    // Decoding the copied bytes gives back the full 60 by 120 picture.
    EXPECT_EQ(QImage::fromData(seen->png, "PNG").size(), QSize(60, 120));

    // The path moves under the same viewer, and copy() is called without a wait since no picture
    // will come. A count still at 1 means that not even the file's path was put on the clipboard.
    model->setPath({DetailPage::capture({id("fr-FR")})});
    viewer->copy();
    EXPECT_EQ(seen->copies, 1) << "an unreadable picture puts nothing on the clipboard";
}

}  // namespace
}  // namespace veltrix::ui::testing
