// A project window's place and size: kept in its record at quit, put back
// onto a screen there still is, and only for windows the launch restores.

#include "VeltrixUI/ProjectWindow/SceneStorage.h"
#include "VeltrixUI/ProjectWindow/Views/ProjectWindow.h"
#include "VeltrixUI/ProjectWindow/WindowFrame.h"
#include "VeltrixUI/Shell/Views/WindowRegistry.h"
#include "VeltrixUI/Support/RecentProjects.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"
#include "tests/VeltrixUI/ProjectWindow/WindowShell.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

// Writes a rectangle as "100,80 1200x800", so a failed comparison shows both places in readable
// form.
std::string text(const QRect& rect) {
    return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " + std::to_string(rect.width()) + "x" +
           std::to_string(rect.height());
}

// Runs placedOn on made-up screens, so the results don't depend on the displays of the machine.
TEST(WindowFrame, PlacedWholeOntoTheScreenItOverlapsMostElseTheFirst) {
    const QRect left(0, 0, 1920, 1050), right(1920, 0, 1280, 770);
    struct Case {
        const char* what;
        QRect kept;
        QMargins margins;
        std::vector<QRect> screens;
        std::optional<QRect> placed;
    };
    // Sizes shrink only when they don't fit; otherwise the window just moves. Off every screen, x
    // goes from -5000 to 0 and y from 9000 to 1050 - 600 = 450. The window at x 1700 has 220 of
    // its 900 pixels on the left screen and 680 on the right, so it moves to 1920. With margins 2,
    // 30, 2, 2 the right screen leaves 1280 - 4 = 1276 by 770 - 32 = 738, starting at 1922, 30.
    const std::vector<Case> cases{
        {"inside a screen: as it was", {100, 80, 1200, 800}, {}, {left, right}, QRect(100, 80, 1200, 800)},
        {"on the second screen", {2000, 100, 900, 600}, {}, {left, right}, QRect(2000, 100, 900, 600)},
        {"its screen gone: onto the first", {2000, 100, 900, 600}, {}, {left}, QRect(1020, 100, 900, 600)},
        {"off every screen", {-5000, 9000, 900, 600}, {}, {left, right}, QRect(0, 450, 900, 600)},
        {"mostly on the right one", {1700, 100, 900, 600}, {}, {left, right}, QRect(1920, 100, 900, 600)},
        {"larger than its screen", {1950, -40, 1500, 900}, {}, {left, right}, QRect(1920, 0, 1280, 770)},
        {"the frame counts", {-10, -5, 1000, 700}, {2, 30, 2, 2}, {left, right}, QRect(2, 30, 1000, 700)},
        {"larger with its frame", {1950, 10, 1280, 760}, {2, 30, 2, 2}, {left, right}, QRect(1922, 30, 1276, 738)},
        {"no screen", {10, 10, 900, 600}, {}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case goes in maximized, and the flag and margins must come out unchanged whatever
        // happens to the rectangle.
        const auto placed = WindowFrame{c.kept, c.margins, true}.placedOn(c.screens);
        ASSERT_EQ(placed.has_value(), c.placed.has_value());
        if (!placed) continue;
        EXPECT_EQ(text(placed->normal), text(*c.placed));
        EXPECT_EQ(placed->margins, c.margins);
        EXPECT_TRUE(placed->maximized);
    }
}

// Opens real windows through a shell whose screens hook answers with the fixed list below, so
// clamping is worked out against known screens. A test first stores a record, then tells the
// registry which folders to restore, then opens the window.
class RestoredFrameTest : public testing::StoreFolder {
protected:
    // The record of a window of this folder at the last quit.
    void remember(const WindowFrame& frame) {
        SceneStorage record;
        record.frame = frame;
        // The record is filed under the folder's canonical path, which keeps a differently spelled
        // path from naming another entry.
        shell.defaults.set(WindowRegistry::storageKey,
                           DefaultsMap{{ProjectFolder::canonical(folder()).string(), record.encoded()}});
    }
    ProjectWindow& open() {
        ProjectWindow& window = shell.open(folder());
        // An EXPECT, since an ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return window;
    }
    void close(ProjectWindow& window) {
        window.close();
        // Carries out deferred deletions now instead of at the next turn of the event loop, so a
        // window that is deleted that way is gone before its folder is opened again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Two screens side by side, the second one smaller.
    const std::vector<QRect> screens{{0, 0, 2560, 1410}, {2560, 0, 1920, 1050}};
    // Lies wholly on the first screen, ending at x 1600 of 2560 and y 940 of 1410, so restoring it
    // needs no clamping.
    const QRect kept{300, 120, 1300, 820};
    testing::WindowShell shell{{},
                               [this](WindowRegistry::Hooks& hooks) { hooks.screens = [this] { return screens; }; }};
};

TEST_F(RestoredFrameTest, ARestoredWindowGetsItsSizeAndPlaceBackAndKeepsThemAtQuit) {
    remember({kept, {}, false});
    shell.registry->restore({folder()});
    ProjectWindow& window = open();
    EXPECT_EQ(text(window.geometry()), text(kept));
    EXPECT_FALSE(window.isMaximized());

    // Moves the window onto the second screen and makes it narrower: 2900, 160 with 1200x820. Both
    // place and size differ from the restored ones, so a record that merely repeats the old frame
    // fails.
    const QRect moved = kept.translated(2600, 40).adjusted(0, 0, -100, 0);
    window.setGeometry(moved);
    const auto stored = SceneStorage::decoded(window.record()).frame;
    ASSERT_TRUE(stored);
    EXPECT_EQ(text(stored->normal), text(moved));
    // The stored margins are the window's actual decoration: added to the inner geometry they give
    // the outer frame.
    EXPECT_EQ(window.geometry().marginsAdded(stored->margins), window.frameGeometry());
    EXPECT_FALSE(stored->maximized);
}

TEST_F(RestoredFrameTest, AFrameOffEveryScreenIsClampedOntoOne) {
    // Last on a third screen, to the right of the other two, that is gone now.
    remember({QRect(5000, 200, 1200, 800), {}, false});
    shell.registry->restore({folder()});
    ProjectWindow& window = open();
    // With no overlap the first screen is used: x becomes 1360, while y 200 already fits and
    // stays.
    EXPECT_EQ(text(window.geometry()), text(QRect(2560 - 1200, 200, 1200, 800)));
}

TEST_F(RestoredFrameTest, AMaximizedWindowComesBackMaximizedOverItsNormalFrame) {
    remember({kept, {}, true});
    shell.registry->restore({folder()});
    ProjectWindow& window = open();
    // The window system may apply the maximized state some time after the window is shown, so the
    // test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isMaximized(); }));
    const auto stored = SceneStorage::decoded(window.record()).frame;
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->maximized);
    // The record keeps the frame from before maximizing, not the size of the screen, so leaving
    // the maximized state after a later restore has a place to go back to.
    EXPECT_EQ(text(stored->normal), text(kept));
}

TEST_F(RestoredFrameTest, AWindowNotRestoredStartsFresh) {
    remember({kept, {}, false});
    // Not among the folders the launch reopens.
    shell.registry->restore({});
    ProjectWindow& window = open();
    // Taken as the measure of an unrestored window, for the comparison at the end.
    const QRect fresh = window.geometry();
    EXPECT_NE(text(fresh), text(kept));
    close(window);

    // Restored once: the same folder opened again later starts fresh.
    shell.registry->restore({folder()});
    ProjectWindow& first = open();
    EXPECT_EQ(text(first.geometry()), text(kept));
    close(first);
    ProjectWindow& again = open();
    // Only the size is compared, so a fresh window may open at another position.
    EXPECT_EQ(again.size(), fresh.size());
}

}  // namespace
}  // namespace veltrix::ui
