/*
 * Shows content of a given size at a zoom kept in the view's own transform. Each change of scale
 * goes through setTransform and then placeScene, which derives the scrollable area from content
 * size, viewport and bottom inset, before the view is centred. The controller is told of zooms
 * made by wheel or gesture and is asked to refit when the content or the room for it changes.
 * Clicks are passed to it as well.
 */
#include "VeltrixUI/TemplateDesign/Views/StageView.h"

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/Views/FocusRing.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>

namespace veltrix::ui {

StageView::StageView(QWidget* parent) : QGraphicsView(parent) {
    setObjectName("stage");
    setScene(new QGraphicsScene(this));
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignCenter);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // scaleTo and scaleAbout place the view themselves, so Qt must not shift it on its own when
    // the scale or size changes.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setDragMode(QGraphicsView::NoDrag);
    setBackgroundRole(QPalette::Window);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
}

StageView::~StageView() {
    // The controller may have been attached to another view since, and that one must stay
    // attached.
    if (controller_ && controller_->surface() == this) controller_->attached(nullptr);
}

void StageView::setController(StageController* controller) {
    if (controller == controller_) return;
    if (controller_) {
        disconnect(controller_, nullptr, this, nullptr);
        if (controller_->surface() == this) controller_->attached(nullptr);
    }
    controller_ = controller;
    if (!controller_) return;
    // Attached first, so that the controller already has its surface when it refits.
    controller_->attached(this);
    controller_->refit();
}

void StageView::setContentSize(const QSizeF& size) {
    if (size == contentSize_) return;
    contentSize_ = size;
    placeScene();
    if (controller_) controller_->refit();
}

void StageView::setContent(QGraphicsItem* item) {
    // The content starts at the scene's origin, as visibleRect assumes. The scene takes ownership
    // of the item.
    item->setPos(0, 0);
    scene()->addItem(item);
}

// Only uniform scales are ever set as the transform, so one factor tells the zoom.
double StageView::shownMagnification() const { return transform().m11(); }

// The size the viewport would have without scroll bars, so it does not change as they come and go.
QSizeF StageView::viewportSize() const { return QSizeF(maximumViewportSize()); }

QRectF StageView::visibleRect() const {
    return mapToScene(viewport()->rect()).boundingRect().intersected(QRectF(QPointF(), contentSize_));
}

void StageView::showMagnification(double magnification, bool centred, bool animated) {
    magnification = std::clamp(magnification, StageController::minimum, StageController::maximum);
    // Read before the scale changes, as afterwards the same viewport point maps elsewhere in the
    // scene.
    const QPointF centre = mapToScene(viewport()->rect().center());
    // A zoom still running would go on overwriting the new scale.
    if (animation_) animation_->stop();
    // centred matters only here; an animated change holds the centre in either case.
    if (!animated) return scaleTo(magnification, centred ? std::optional<QPointF>(centre) : std::nullopt);
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(shownMagnification());
    animation->setEndValue(magnification);
    animation->setDuration(Motion::standard().milliseconds);
    animation->setEasingCurve(Motion::standard().curve);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this, centre](const QVariant& value) { scaleTo(value.toDouble(), centre); });
    animation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void StageView::scaleTo(double magnification, const std::optional<QPointF>& sceneCentre) {
    setTransform(QTransform::fromScale(magnification, magnification));
    // The scene's rectangle depends on the scale and limits how far centerOn can scroll, so it is
    // renewed between the two.
    placeScene();
    if (sceneCentre) centerOn(*sceneCentre);
}

void StageView::scaleAbout(double magnification, const QPointF& viewportPoint) {
    const QPointF fixed = mapToScene(viewportPoint.toPoint());
    setTransform(QTransform::fromScale(magnification, magnification));
    placeScene();
    // Keeps the scene point under the pointer in place. At a magnification of 2, a pointer 100
    // pixels right of the centre over scene x 300 gives an offset of 50 and a new centre of 250,
    // and (300 - 250) * 2 is 100 again. Near the ends of the scroll range the point may still
    // shift.
    const QPointF offset = (viewportPoint - QPointF(viewport()->rect().center())) / magnification;
    centerOn(fixed - offset);
}

void StageView::showBottomInset(double points) {
    bottomInset_ = points;
    placeScene();
}

void StageView::scrollToX(double contentX, bool animated) {
    QScrollBar* bar = horizontalScrollBar();
    // The mapped x is relative to the current scroll position, so the bar's value is added: a
    // point 120 pixels into the view with the bar at 300 gives 420, which brings it to the left
    // edge.
    const int target = int(std::round(mapFromScene(QPointF(contentX, 0)).x())) + bar->value();
    if (!animated) return bar->setValue(target);
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    animation->setDuration(Motion::standard().milliseconds);
    animation->setEasingCurve(Motion::standard().curve);
    connect(animation, &QVariantAnimation::valueChanged, bar,
            [bar](const QVariant& value) { bar->setValue(value.toInt()); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void StageView::placeScene() {
    // The scene is measured in content points, so sizes in screen pixels are divided by the scale
    // throughout.
    const double scale = shownMagnification();
    QRectF scene = StageController::sceneRect(contentSize_, QSizeF(viewport()->size()), scale, bottomInset_);
    // A centred side a point inside the view, so no bar shows for rounding.
    const QSizeF visible = QSizeF(viewport()->size()) / scale;
    const double point = 1 / scale;
    // The bar across, while it shows, takes its room from the band below the
    // content rather than making the fitted height scroll by its height.
    const QSizeF most = QSizeF(maximumViewportSize()) / scale;
    if (bottomInset_ > 0 && scene.width() > most.width() + point) {
        const double bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, horizontalScrollBar()) / scale;
        // At scale 1 with 600 of height, a bar of 15 and an inset of 40, the room is 585. A scene
        // 600 high is within 585 + 15 + 1 and is cut to 585; one 650 high is left alone and
        // scrolls. The cut is bounded by the inset, so it comes out of the band.
        const double room = most.height() - bar;
        if (scene.height() > room && scene.height() <= room + std::min(bar, bottomInset_ / scale) + point)
            scene.setHeight(room);
    }
    if (scene.width() >= visible.width()) scene.adjust(point / 2, 0, -point / 2, 0);
    if (scene.height() >= visible.height()) scene.adjust(0, point / 2, 0, -point / 2);
    setSceneRect(scene);
}

void StageView::refitIfResized() {
    const QSize size = maximumViewportSize();
    // A scroll bar that shows or hides also resizes the viewport but leaves this size alone.
    // Without the check, a refit that toggles a bar could set off the next refit.
    if (size == fittedSize_) return;
    fittedSize_ = size;
    if (controller_) controller_->refit();
}

void StageView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    placeScene();
    refitIfResized();
}

bool StageView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::NativeGesture) return QGraphicsView::viewportEvent(event);
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    switch (gesture->gestureType()) {
    case Qt::BeginNativeGesture:
    case Qt::EndNativeGesture:
        // The mode turns percent at both ends; no refit interferes meanwhile.
        if (controller_) controller_->committed(shownMagnification());
        return true;
    case Qt::ZoomNativeGesture: {
        // The gesture gives a relative step, so a value of 0.05 at a magnification of 2 leads to
        // 2.1.
        const double magnification = std::clamp(shownMagnification() * (1 + gesture->value()), StageController::minimum,
                                                StageController::maximum);
        scaleAbout(magnification, gesture->position());
        return true;
    }
    default: return QGraphicsView::viewportEvent(event);
    }
}

void StageView::paintEvent(QPaintEvent* event) {
    QGraphicsView::paintEvent(event);
    if (!FocusRing::shown(*this)) return;
    // Painted on the viewport after the base class, so the ring lies over the content.
    QPainter painter(viewport());
    FocusRing::paint(painter, QRectF(viewport()->rect()), FocusRing::plain(palette()));
}

void StageView::focusInEvent(QFocusEvent* event) {
    QGraphicsView::focusInEvent(event);
    // Only the ring's band changes with the focus, so the content need not be painted again.
    viewport()->update(FocusRing::band(viewport()->rect()));
}

void StageView::focusOutEvent(QFocusEvent* event) {
    QGraphicsView::focusOutEvent(event);
    viewport()->update(FocusRing::band(viewport()->rect()));
}

void StageView::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) return QGraphicsView::wheelEvent(event);
    // Nothing scrolls while Ctrl is held, bound or not.
    event->accept();
    // Without content there is nothing to zoom, but the event has been accepted and goes no
    // further.
    if (contentSize_.isEmpty()) return;
    const double delta = StageController::wheelDelta(event->pixelDelta(), event->angleDelta());
    const double magnification = StageController::wheelMagnification(shownMagnification(), delta);
    scaleAbout(magnification, event->position());
    // Told after the scaling, when the view already shows the value passed on.
    if (controller_) controller_->committed(magnification);
}

void StageView::mousePressEvent(QMouseEvent* event) {
    if (controller_ && controller_->onClick) controller_->onClick();
    // The point is in content points but is not checked against the content's bounds, so the
    // callback can get one beside it.
    if (controller_ && controller_->onClickInContent && !contentSize_.isEmpty())
        controller_->onClickInContent(mapToScene(event->position().toPoint()));
    QGraphicsView::mousePressEvent(event);
}

void StageView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends this event in place of the second press, so the click is reported here too. The
    // base class is not called, and the scene's items do not see the double click.
    if (controller_ && controller_->onClick) controller_->onClick();
    if (controller_) controller_->doubleClicked();
    event->accept();
}

}  // namespace veltrix::ui
