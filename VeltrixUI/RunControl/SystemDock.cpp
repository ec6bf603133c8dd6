/*
 * Draws the application's window icon as a tile with an optional progress view and badge. show()
 * takes the newest state and either redraws at once or, while progress runs, goes through
 * redrawLimited(), which spaces drawings about a second apart. Clock, timer and icon setter come
 * in as hooks, so the timing and drawing logic doesn't call them directly.
 */
#include "VeltrixUI/RunControl/SystemDock.h"

#include "VeltrixUI/RunControl/DockTileState.h"
#include "VeltrixUI/Support/AppIcon.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QTimer>

#include <algorithm>

namespace veltrix::ui {
namespace {

using namespace std::chrono_literals;

void drawBadge(QPainter& painter, const QString& text) {
    const double tile = SystemDock::tileSize;
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(static_cast<int>(tile * 0.2));
    const double height = tile * 0.34;
    // Never narrower than it is high, so a short text gets a circle. A text 0.1 tile wide would
    // need only 0.26 and gets 0.34.
    const double width = std::max(height, QFontMetricsF(font).horizontalAdvance(text) + tile * 0.16);
    const QRectF pill(tile - width, 0, width, height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(pill, height / 2, height / 2);
    painter.fillPath(path, QColor(0xFF, 0x3B, 0x30));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, text);
    painter.restore();
}

}  // namespace

SystemDock::Hooks SystemDock::systemHooks() {
    return {[] { return Clock::now(); },
            [](std::chrono::milliseconds delay, std::function<void()> call) {
                QTimer::singleShot(delay, QCoreApplication::instance(), std::move(call));
            },
            [](const QIcon& icon) { QGuiApplication::setWindowIcon(icon); }, AppIcon::icon()};
}

SystemDock::SystemDock() : SystemDock(systemHooks()) {}

SystemDock::SystemDock(Hooks hooks) : hooks_(std::move(hooks)) {}

SystemDock::~SystemDock() {
    // The delayed call holds a plain pointer to this object, so it is told to do nothing.
    if (pendingDraw_) *pendingDraw_ = true;
}

void SystemDock::show(const DockTileState& state) {
    // Without a GUI application there is no icon to set, and the state is not recorded either.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    const bool badgeChanged = badge_ != state.badge;
    // With progress showing, a new badge is only stored here and appears with the next limited
    // redraw.
    if (badgeChanged) badge_ = state.badge;

    if (!state.progress) {
        // A delayed drawing left over from the progress is called off, as the plain tile is drawn
        // here if needed.
        if (pendingDraw_) *std::exchange(pendingDraw_, nullptr) = true;
        // The plain tile: the badge shows at once, as the window system's own would.
        if (progressView_ || badgeChanged) {
            progressView_.reset();
            redraw();
        }
        return;
    }
    if (!progressView_) {
        progressView_.emplace(QRectF(0, 0, tileSize, tileSize), hooks_.own);
        // Forgetting the last drawing lets new progress appear at once instead of waiting out the
        // second.
        lastDraw_.reset();
    }
    progressView_->bar().setProgress(*state.progress);
    redrawLimited();
}

void SystemDock::redrawLimited() {
    const Clock::time_point now = hooks_.now();
    // With no earlier drawing the elapsed time counts as endless, so the first one is immediate.
    const auto elapsed = lastDraw_ ? now - *lastDraw_ : Clock::duration::max();
    if (elapsed >= 1s) {
        lastDraw_ = now;
        redraw();
        return;
    }
    // One delayed drawing is enough, since the tile is drawn from the state current when it fires.
    if (pendingDraw_) return;  // it will show the newest progress
    auto cancelled = std::make_shared<bool>(false);
    pendingDraw_ = cancelled;
    // Rounded up so the wait never falls short of the second: 300.4 ms elapsed leaves 699.6 ms,
    // which becomes 700.
    const auto delay = std::chrono::ceil<std::chrono::milliseconds>(1s - elapsed);
    hooks_.after(delay, [this, cancelled, alive = std::weak_ptr<int>(alive_)] {
        if (alive.expired() || *cancelled) return;
        // Cleared before drawing, so that the next progress change can schedule again.
        pendingDraw_.reset();
        lastDraw_ = hooks_.now();
        redraw();
    });
}

void SystemDock::redraw() {
    if (!progressView_ && !badge_) {
        // With neither progress nor badge, the application's own icon goes back unpainted.
        hooks_.present(hooks_.own);
        return;
    }
    hooks_.present(QIcon(QPixmap::fromImage(drawTile())));
}

QImage SystemDock::drawTile() const {
    QImage tile(tileSize, tileSize, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    if (progressView_)
        progressView_->draw(painter, QGuiApplication::palette().color(QPalette::Highlight));
    else
        drawIcon(painter, hooks_.own, QRectF(0, 0, tileSize, tileSize));
    if (badge_) drawBadge(painter, QString::fromStdString(*badge_));
    return tile;
}

}  // namespace veltrix::ui
