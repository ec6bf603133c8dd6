#pragma once
// The live simulator while a flow is recorded, and its input in one widget:
// the fitted frame with rounded corners, border and shadow, the outline and
// "Tap …" label of the element under the pointer, the busy capsule, the
// placeholder before the first picture, and the caption. The pointer's
// moves are reported also while disabled; a press taps (a beep while
// disabled), the context menu waits for things, and scrolling becomes one
// swipe a gesture. Widget points meet screen points by one factor.

#include "VeltrixUI/Recorder/MirrorGeometry.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QMenu;

namespace veltrix::ui {

class RecorderModel;

class MirrorPane : public QWidget {
    Q_OBJECT
public:
    explicit MirrorPane(RecorderModel& recorder, QWidget* parent = nullptr);

    // Where the frame is drawn, in the pane's points.
    QRectF frameRect() const;
    const std::optional<QPointF>& hoverPoint() const { return hover_; }
    std::optional<MirrorGeometry::Outline> outline() const;
    QString busyText() const;
    // Where the busy capsule is drawn; empty while nothing is under way.
    QRectF busyRect() const;
    // Whether a spinner shows (the busy capsule's, or the placeholder's).
    bool showsSpinner() const;
    // Whether it turns: shown, and motion not reduced.
    bool isSpinning() const { return spinTick_.isActive(); }
    QLabel* caption() const { return caption_; }
    // The caption's symbol, beside its first line; hidden for the usage hint.
    QLabel* captionSymbol() const { return captionSymbol_; }
    // The context menu for a screen point; none when nothing applies.
    QMenu* menuAt(QPointF screenPoint);
    // A wheel event without phases ends its gesture this long after the last.
    int wheelEndMs = 250;
    // The system's beep, unless a test listens.
    std::function<void()> beep;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void watchSpinner();
    void paintSpinner(QPainter& painter, const QRectF& square, const QColor& ink) const;
    std::optional<QPointF> toScreen(QPointF widgetPoint) const;
    void finishScroll();
    void refresh();
    void paintScreen(QPainter& painter, const QRectF& rect);
    void paintPlaceholder(QPainter& painter, const QRectF& rect);

    struct ShadowKey {
        QSize size;
        double ratio = 0;
        QRgb far = 0, near = 0;
        bool operator==(const ShadowKey&) const = default;
    };

    QPointer<RecorderModel> recorder_;
    ShadowKey shadowKey_;
    QImage shadow_;
    qint64 scaledFrom_ = 0;
    QImage scaled_;
    std::optional<QPointF> hover_;
    MirrorGeometry::ScrollGesture scroll_;
    QTimer wheelEnd_;
    QTimer spinTick_;
    QElapsedTimer spinClock_;
    QLabel* caption_;
    QLabel* captionSymbol_;
};

}  // namespace veltrix::ui
