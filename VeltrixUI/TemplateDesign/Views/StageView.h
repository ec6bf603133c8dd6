#pragma once
// The zoomable, scrollable stage a large picture is shown on: a graphics
// view whose scale is its controller's magnification (0.1 to 8). Content
// smaller than the view sits centred, above the controller's reserved band;
// content taller than the view scrolls clear of it. The stage zooms by
// itself too: a pinch, Ctrl with the wheel about the pointer, a double
// click. Every press calls the controller's click hooks. While it holds
// the keys, moved there by the keyboard, a ring inside its edge says so.

#include "VeltrixUI/TemplateDesign/StageController.h"

#include <QGraphicsView>
#include <QPointer>

#include <optional>

class QGraphicsItem;
class QVariantAnimation;

namespace veltrix::ui {

class StageView : public QGraphicsView, public StageSurface {
    Q_OBJECT
public:
    explicit StageView(QWidget* parent = nullptr);
    ~StageView() override;

    // Binds to the controller (none: unbound); a percent zoom shows at once, fit and whole refit.
    void setController(StageController* controller);
    StageController* controller() const { return controller_; }
    // The content's size at 100 %; a change refits.
    void setContentSize(const QSizeF& size);
    // The scene takes the item; it lies at the content's origin.
    void setContent(QGraphicsItem* item);
    // The view's own scale (it leads the controller during a pinch).
    double shownMagnification() const;

    // StageSurface
    QObject* surfaceObject() override { return this; }
    QSizeF contentSize() const override { return contentSize_; }
    QSizeF viewportSize() const override;
    QRectF visibleRect() const override;
    void showMagnification(double magnification, bool centred, bool animated) override;
    void showBottomInset(double points) override;
    void scrollToX(double contentX, bool animated) override;

protected:
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void scaleTo(double magnification, const std::optional<QPointF>& sceneCentre);
    // Scales keeping the content point under the viewport point where it is.
    void scaleAbout(double magnification, const QPointF& viewportPoint);
    void placeScene();
    void refitIfResized();

    QPointer<StageController> controller_;
    QSizeF contentSize_;
    double bottomInset_ = 0;
    QSize fittedSize_;
    QPointer<QVariantAnimation> animation_;
};

}  // namespace veltrix::ui
