// The drawn application tile: the redraw limit on an injected clock and
// timer, the bar's geometry and fill, and the badge.

#include "VeltrixUI/RunControl/DockTileState.h"
#include "VeltrixUI/RunControl/SystemDock.h"
#include "VeltrixUI/Support/AppIcon.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrix::ui {
namespace {

using namespace std::chrono_literals;
using Clock = SystemDock::Clock;

DockTileState progress(double value, std::optional<std::string> badge = std::nullopt) {
    DockTileState state;
    state.progress = value;
    state.badge = std::move(badge);
    return state;
}

// A state without progress, for which the tile has no bar.
DockTileState plain(std::optional<std::string> badge = std::nullopt) {
    DockTileState state;
    state.badge = std::move(badge);
    return state;
}

// The pixels where two pictures of one size differ visibly.
QRect difference(const QImage& a, const QImage& b) {
    // Starts as a null rectangle and grows to the bounding box of the differing pixels, so
    // pictures that look the same give QRect().
    QRect found;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            // The channel differences are summed, and up to 24 counts as the same, so 8 + 8 + 8 is
            // still equal and slight blending doesn't widen the result.
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 24)
                found |= QRect(x, y, 1, 1);
        }
    return found;
}

// A new bar for each picture, so the result depends on the value and the size alone.
QImage bar(double value, QSize size = {104, 10}) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkGray);
    DockBar drawn;
    drawn.setProgress(value);
    QPainter painter(&image);
    drawn.draw(painter, QRectF(QPointF(0, 0), size), QColor(0x0A, 0x6C, 0xF0));
    return image;
}

QIcon filled(const QColor& color) {
    QPixmap picture(64, 64);
    picture.fill(color);
    return QIcon(picture);
}

// Runs a SystemDock on replaced hooks: the time is the field now, delayed calls wait in later
// until runLater, each presented icon is kept, and the own icon is a plain green square. A test
// moves time by changing now, so nothing here waits for a real second.
class DockTest : public ::testing::Test {
protected:
    // The window icon belongs to the whole process, so each test puts back the one it found.
    void SetUp() override { saved = QGuiApplication::windowIcon(); }
    void TearDown() override { QGuiApplication::setWindowIcon(saved); }

    SystemDock::Hooks hooks() {
        return {[this] { return now; },
                [this](std::chrono::milliseconds delay, std::function<void()> call) {
                    delays.push_back(delay);
                    later.push_back(std::move(call));
                },
                [this](const QIcon& icon) {
                    presented.push_back(icon);
                    // A tile without a bar is noted as -1, which keeps it apart from a real
                    // progress of 0. The hook reads dock, which is set only once the constructor
                    // has returned.
                    shownProgress.push_back(dock->progressView() ? dock->progressView()->bar().progress() : -1);
                },
                own_};
    }
    void runLater() {
        // The list is taken out first, so a call that schedules another one adds to a fresh list
        // and not to the one being walked.
        auto calls = std::exchange(later, {});
        for (auto& call : calls) call();
    }

    QIcon saved;
    QIcon own_ = filled(Qt::darkGreen);
    Clock::time_point now = Clock::time_point(100s);
    std::vector<std::chrono::milliseconds> delays;
    std::vector<std::function<void()>> later;
    std::vector<QIcon> presented;
    std::vector<double> shownProgress;
    // Declared last, so the fields its hooks use are made before it and destroyed after it.
    std::unique_ptr<SystemDock> dock = std::make_unique<SystemDock>(hooks());
};

TEST_F(DockTest, ProgressRedrawsAtOnceThenAtMostOnceASecond) {
    dock->show(progress(0.1));
    EXPECT_EQ(shownProgress, std::vector<double>{0.1});
    // These come 300, 600 and 900 ms after the first drawing. The first sets a redraw for the rest
    // of the second, 1000 - 300 = 700 ms; the other two set no further one and only replace the
    // value to be drawn.
    for (double value : {0.2, 0.3, 0.4}) {
        now += 300ms;
        dock->show(progress(value));
    }
    EXPECT_EQ(presented.size(), 1u);
    EXPECT_EQ(delays, std::vector<std::chrono::milliseconds>{700ms});
    now += 100ms;
    // Draws the newest value, 0.4; 0.2 and 0.3 never reach the tile.
    runLater();
    EXPECT_EQ(shownProgress, (std::vector<double>{0.1, 0.4}));

    // A second later, at once again; the end of the runs cancels a pending redraw.
    now += 1s;
    dock->show(progress(0.5));
    now += 200ms;
    dock->show(progress(0.6));
    // The last drawing was 200 ms ago, which leaves 1000 - 200 = 800 ms.
    EXPECT_EQ(delays.back(), 800ms);
    // The end of progress doesn't wait for the second to pass. This is the fourth picture, after
    // 0.1, 0.4 and 0.5.
    dock->show(plain());
    ASSERT_EQ(presented.size(), 4u);
    // Equal cache keys mean the very same icon, not just one that looks like it.
    EXPECT_EQ(presented.back().cacheKey(), own_.cacheKey());
    EXPECT_FALSE(dock->progressView());
    // The call set for 0.6 is still in the list, and when it runs it must draw nothing.
    runLater();
    EXPECT_EQ(presented.size(), 4u);

    // Progress again: a new bar, drawn at once.
    now += 10ms;
    // The limit doesn't carry over to a new bar: only 10 ms have passed since the last picture.
    dock->show(progress(0.05));
    EXPECT_EQ(shownProgress.back(), 0.05);
}

TEST_F(DockTest, ADeferredRedrawOfAGoneTileDoesNothing) {
    dock->show(progress(0.1));
    now += 300ms;
    dock->show(progress(0.2));
    // A call once handed to the hook can't be taken back, so it outlives the dock and has to
    // notice that the dock is gone.
    dock.reset();
    runLater();
    EXPECT_EQ(presented.size(), 1u);
}

TEST_F(DockTest, TheBadgeIsSetOnceAndClearedByAnAbsentOne) {
    dock->show(plain("3"));
    dock->show(plain("3"));
    ASSERT_EQ(presented.size(), 1u);
    const QImage tile = presented.front().pixmap(SystemDock::tileSize).toImage();
    // This point near the right edge lies in the badge; the next one, at the lower left, lies
    // outside it and still shows the own icon.
    EXPECT_EQ(tile.pixelColor(SystemDock::tileSize - 4, 40), QColor(0xFF, 0x3B, 0x30));
    EXPECT_EQ(tile.pixelColor(40, 200), QColor(Qt::darkGreen));
    dock->show(plain());
    ASSERT_EQ(presented.size(), 2u);
    EXPECT_EQ(presented.back().cacheKey(), own_.cacheKey());
    dock->show(plain());
    EXPECT_EQ(presented.size(), 2u);
}

TEST(DockBar, FillGrowsFromTheLeftAndIsNeverNarrowerThanTall) {
    // An empty bar is the reference, so what differs from it is the fill alone.
    const QImage track = bar(0);
    struct Case {
        double progress;
        QRect fill;
    };
    // The inner rectangle is 100 by 6.
    const Case cases[] = {{0.01, {2, 2, 6, 6}}, {0.5, {2, 2, 50, 6}}, {1.7, {2, 2, 100, 6}}, {-0.2, {}}};
    // 0.01 of 100 would be 1 wide and is raised to the height, 6. 0.5 gives 50, 1.7 is held at the
    // full 100, and a value below 0 gives no fill and so a null rectangle.
    for (const Case& c : cases) EXPECT_EQ(difference(bar(c.progress), track), c.fill) << c.progress;
}

TEST(DockProgressView, TheBarSitsAboveTheBottomEdge) {
    const DockProgressView view(QRectF(0, 0, 100, 200), QIcon());
    const QRectF frame = view.barFrame();
    // On a tile 100 wide and 200 tall, margins of 14 on both sides leave 72 for the bar. It is 16
    // high and ends 12 above the bottom, so it reaches from 172 to 188.
    EXPECT_NEAR(frame.x(), 14, 1e-9);
    EXPECT_NEAR(frame.width(), 72, 1e-9);
    EXPECT_NEAR(frame.height(), 16, 1e-9);
    EXPECT_NEAR(200 - frame.bottom(), 12, 1e-9);
}

TEST_F(DockTest, TheSystemTileIsTheWindowIconDrawnOverTheApplicationsIcon) {
    // Whatever the window icon was (none, or an earlier run's tile), the tile
    // starts from the application's own icon.
    const QImage own = AppIcon::icon().pixmap(SystemDock::tileSize).toImage();
    ASSERT_EQ(own.width(), SystemDock::tileSize);
    for (const QIcon& before : {QIcon(), filled(Qt::red)}) {
        QGuiApplication::setWindowIcon(before);
        SystemDock system;
        system.show(progress(0.5, "3"));
        const QImage tile = QGuiApplication::windowIcon().pixmap(SystemDock::tileSize).toImage();
        ASSERT_EQ(tile.width(), SystemDock::tileSize);
        // At 0.5 the fill covers the left half of the bar, so x 60 has the highlight color while x
        // 200 lies past the fill.
        EXPECT_EQ(tile.pixelColor(60, 230), QGuiApplication::palette().color(QPalette::Highlight));
        EXPECT_EQ(tile.pixelColor(200, 230).lightness() > 200, true);  // the track beyond the fill
        EXPECT_EQ(tile.pixelColor(SystemDock::tileSize - 4, 40), QColor(0xFF, 0x3B, 0x30));  // the badge
        for (const QPoint at : {QPoint(128, 128), QPoint(100, 40), QPoint(40, 160)})
            EXPECT_EQ(tile.pixelColor(at), own.pixelColor(at)) << at.x() << "," << at.y();
        system.show(plain("3"));
        const QImage badged = QGuiApplication::windowIcon().pixmap(SystemDock::tileSize).toImage();
        EXPECT_EQ(badged.pixelColor(128, 128), own.pixelColor(128, 128));
        system.show(plain());
        // With neither bar nor badge the window icon is the application's icon itself, not a
        // drawing of it.
        EXPECT_EQ(QGuiApplication::windowIcon().cacheKey(), AppIcon::icon().cacheKey());
    }
}

}  // namespace
}  // namespace veltrix::ui
