// The Quick Look window over the window model: it follows `quickLook`,
// steps through `quickLookItems` by the arrows, and Space (once, however
// long held, in the grid or in the window) and Escape close it and clear the
// model's field.

#include "VeltrixUI/CaptureGrid/Views/CaptureGridView.h"
#include "VeltrixUI/CaptureGrid/Views/SetScreen.h"
#include "VeltrixUI/ProjectWindow/Views/QuickLookWindow.h"
#include "tests/VeltrixUI/CaptureGrid/GridFixture.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

namespace fs = std::filesystem;

// Joins the grid fixture's model to a Quick Look window without a parent. The tests change the
// model or send keys, then check that the window and the model agree.
class QuickLookTest : public GridFixture {
protected:
    QuickLookTest() : window(*model, nullptr) {}

    // A real picture of one colour for the cell, named after its locale.
    fs::path shot(const std::string& locale, Qt::GlobalColor fill, const std::string& frame = "home") {
        // The picture is twice as high as it is wide, which leaves empty margins at its sides in a
        // window of wider shape. The scaling test relies on them.
        QImage image(200, 400, QImage::Format_RGB32);
        image.fill(fill);
        const std::string relative = "a/" + locale + "-" + frame + ".png";
        fs::create_directories(output() / "a");
        EXPECT_TRUE(image.save(QString::fromStdString((output() / relative).string())));
        // The record holds the path relative to the output folder, while the full path is
        // returned, since that is what the model gives for Quick Look.
        record(id(locale, frame), CellState::Status::captured, relative);
        return output() / relative;
    }
    // Quick Look from the one selected cell, as Space in the grid does.
    void openOn(const std::string& cellID) {
        model->setSelection({{"a", {cellID}}});
        model->toggleQuickLook();
    }
    void press(int key, bool autoRepeat = false) { press(&window, key, autoRepeat); }
    // Sends the event straight to the widget, whatever has the focus, and lets a test mark a press
    // as the repeat of a held key.
    static void press(QWidget* to, int key, bool autoRepeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "", autoRepeat);
        QCoreApplication::sendEvent(to, &event);
    }
    // The model, visibility and name are compared at once. The picture is waited for, since it may
    // arrive after the window has opened.
    bool shows(const fs::path& picture) {
        return model->quickLook() == picture && window.isVisible() &&
               window.nameLabel()->text() == QString::fromStdString(picture.filename().string()) &&
               QTest::qWaitFor([&] { return window.picture() != nullptr; });
    }

    QuickLookWindow window;
};

TEST_F(QuickLookTest, OpensWithTheModelShowsThePictureScaledToFitAndClosesWithIt) {
    const fs::path red = shot("en-US", Qt::red);
    EXPECT_FALSE(window.isVisible());
    openOn(id("en-US"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(shows(red));
    // Decoded no larger than the window needs, and drawn inside it.
    EXPECT_LE(window.picture()->height(), 1024);
    const QImage drawn = window.grab().toImage();
    // The area left for the picture is the window without the name label and 12 pixels at the
    // bottom. Its centre must be red, and a point 2 pixels from the left edge must not be.
    const QRect picture = window.rect().adjusted(0, 0, 0, -window.nameLabel()->height() - 12);
    EXPECT_EQ(drawn.pixelColor(picture.center()), QColor(Qt::red));
    EXPECT_NE(drawn.pixelColor(QPoint(2, picture.center().y())), QColor(Qt::red));

    model->setQuickLook(std::nullopt);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(QuickLookTest, ArrowsStepThroughTheItemsWithoutWrapping) {
    const fs::path pictures[] = {shot("en-US", Qt::red), shot("de-DE", Qt::green), shot("fr-FR", Qt::blue)};
    openOn(id("de-DE"));
    ASSERT_EQ(model->quickLookItems(), (std::vector<fs::path>{pictures[0], pictures[1], pictures[2]}));
    struct Step {
        int key;
        fs::path shows;
    };
    // Starting from index 1 of three, Right goes to 2 and Down stays there; Left goes to 1, Up to
    // 0 and Left stays there; Right ends at 1. Down acts as Right and Up as Left.
    const Step steps[] = {
        {Qt::Key_Right, pictures[2]}, {Qt::Key_Down, pictures[2]}, {Qt::Key_Left, pictures[1]},
        {Qt::Key_Up, pictures[0]},    {Qt::Key_Left, pictures[0]}, {Qt::Key_Right, pictures[1]},
    };
    for (const Step& step : steps) {
        press(step.key);
        EXPECT_TRUE(shows(step.shows)) << step.key << " to " << step.shows;
    }
    EXPECT_EQ(model->quickLookItems().size(), 3u);  // stepping keeps the list
}

TEST_F(QuickLookTest, HeldSpaceClosesOnceAndEscapeClosesAndClearsTheModel) {
    shot("en-US", Qt::red);
    openOn(id("en-US"));
    ASSERT_TRUE(window.isVisible());
    // The repeats of the press that opened it.
    for (int i = 0; i < 3; ++i) press(Qt::Key_Space, true);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(model->quickLook());
    press(Qt::Key_Space);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(model->quickLook());
    // Repeats of the press that closed the window must not open it again.
    for (int i = 0; i < 3; ++i) press(Qt::Key_Space, true);
    EXPECT_FALSE(model->quickLook());

    openOn(id("en-US"));
    ASSERT_TRUE(window.isVisible());
    press(Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(model->quickLook());
    // Closing clears the list of items too, so the next opening starts from a new one.
    EXPECT_TRUE(model->quickLookItems().empty());

    openOn(id("en-US"));
    window.close();  // the window's own close button
    EXPECT_FALSE(model->quickLook());
}

TEST_F(QuickLookTest, SpaceHeldInTheGridOpensQuickLookOnce) {
    shot("en-US", Qt::red);
    SetScreen screen(*model, *store, *store, *store, *model, *model, *model, *model, *model);
    screen.resize(900, 760);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    model->setSelection({{"a", {id("en-US")}}});
    QWidget* grid = &screen.grid();
    // A first press in the grid opens Quick Look, and the fresh press at the end closes it. The
    // repeats between them, sent to either widget, must do neither.
    press(grid, Qt::Key_Space);
    EXPECT_TRUE(window.isVisible());
    // The repeats go to the grid, or to Quick Look once it has the keyboard.
    for (QWidget* to : {grid, static_cast<QWidget*>(&window), grid}) press(to, Qt::Key_Space, true);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(model->quickLook());
    press(grid, Qt::Key_Space);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(model->quickLook());
}

TEST_F(QuickLookTest, AFileThatIsNoPictureSaysSo) {
    picture("a/broken.png", "not a picture");
    record(id("en-US"), CellState::Status::captured, "a/broken.png");
    openOn(id("en-US"));
    ASSERT_TRUE(window.isVisible());
    // That the file is no picture is known only after an attempt to decode it, so the window opens
    // first, with the name shown, and the test waits for the verdict.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.unreadable(); }));
    EXPECT_EQ(window.picture(), nullptr);
    EXPECT_EQ(window.nameLabel()->text(), "broken.png");
}

TEST_F(QuickLookTest, RecordsNamingFilesOutsideTheOutputFolderNeverReachIt) {
    hostileRecords();
    // Uses another frame of the same locale, so it adds a good record and leaves the bad one for
    // the home frame in place.
    const fs::path good = shot("en-US", Qt::red, "list");
    for (const char* locale : {"en-US", "de-DE", "fr-FR"}) {
        openOn(id(locale));
        EXPECT_FALSE(model->quickLook()) << locale;
        EXPECT_FALSE(window.isVisible()) << locale;
    }
    openOn(id("en-US", "list"));
    EXPECT_TRUE(shows(good));
    // The list is built from more than the selected cell, as the arrow test shows, so the bad
    // records must be left out of it as well.
    EXPECT_EQ(model->quickLookItems(), std::vector<fs::path>{good});
}

}  // namespace
}  // namespace veltrix::ui::testing
