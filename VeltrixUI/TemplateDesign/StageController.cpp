/*
 * Keeps a zoom mode and the magnification that goes with it, and makes the attached surface
 * follow. A Percent mode carries its own magnification; for Fit and Whole, fitting() derives one
 * from the content, the viewport and the reserved bottom, and refit() does so again when these
 * change. Mode changes are kept without a surface too, to be used once one is attached. The static
 * functions at the end are pure geometry and touch no state.
 */
#include "VeltrixUI/TemplateDesign/StageController.h"

#include "VeltrixUI/Support/Observed.h"
#include "VeltrixUI/Support/ReduceMotion.h"

#include <algorithm>
#include <cmath>

namespace veltrix::ui {

StageController::StageController(FitRule fitRule, QObject* parent) : QObject(parent), fitRule_(fitRule) {}

void StageController::setMode(Mode mode) { assign(this, mode_, std::move(mode), &StageController::modeChanged); }

void StageController::setMagnification(double magnification) {
    assign(this, magnification_, magnification, &StageController::magnificationChanged);
}

bool StageController::animates() { return !ReduceMotion::isOn(); }

void StageController::setReservedBottom(double points) {
    if (points == reservedBottom_) return;
    reservedBottom_ = points;
    // The value is already stored, so attached() can pass it on to a later surface.
    if (!surface()) return;
    showInset();
    refit();
}

void StageController::showInset() {
    if (StageSurface* view = surface()) view->showBottomInset(reservedBottom_);
}

void StageController::zoomIn() {
    if (!surface()) return;
    // Takes the first stop above the current value, which needs the steps in ascending order. The
    // tolerance makes 0.4995 count as a stop at 0.5, so the zoom moves on to the next; past the
    // last stop nothing happens.
    for (double stop : steps)
        if (magnification_ + 0.001 < stop) return goToPercent(stop);
}

void StageController::zoomOut() {
    if (!surface()) return;
    for (auto stop = steps.rbegin(); stop != steps.rend(); ++stop)
        if (*stop < magnification_ - 0.001) return goToPercent(*stop);
}

void StageController::goToPercent(double magnification) {
    setMode(Percent{magnification});
    if (StageSurface* view = surface()) view->showMagnification(magnification, true, animates());
    setMagnification(magnification);
}

void StageController::apply(const Mode& mode) {
    if (const auto* percent = std::get_if<Percent>(&mode)) return goToPercent(percent->magnification);
    setMode(mode);
    StageSurface* view = surface();
    if (!view) return;
    const auto fitted = fitting(view->contentSize(), view->viewportSize(), reservedBottom_, fitRule_, mode_);
    // With no content size yet the mode is still kept, and a later refit() can carry it out.
    if (!fitted) return;
    setMagnification(*fitted);
    view->showMagnification(*fitted, true, animates());
}

void StageController::toggleActualSize() {
    // From Fit, the first call stores Fit and goes to 100 %, and the second returns to Fit. After
    // zooming elsewhere in between, the mode at that moment is stored instead.
    if (mode_ == Mode{Percent{1}} && previousMode_) {
        // Copied out because the reset would destroy the mode that apply() still has to read.
        const Mode previous = *previousMode_;
        previousMode_.reset();
        apply(previous);
        return;
    }
    previousMode_ = mode_;
    goToPercent(1);
}

void StageController::remember(const Mode& mode) {
    // Records the mode without moving the surface, unlike apply().
    setMode(mode);
    if (const auto* percent = std::get_if<Percent>(&mode)) setMagnification(percent->magnification);
}

void StageController::committed(double magnification) {
    setMagnification(magnification);
    // Becoming a Percent mode keeps a later refit() from undoing this magnification.
    setMode(Percent{magnification});
}

void StageController::refit() {
    if (std::holds_alternative<Percent>(mode_)) return;
    StageSurface* view = surface();
    if (!view) return;
    const auto fitted = fitting(view->contentSize(), view->viewportSize(), reservedBottom_, fitRule_, mode_);
    if (!fitted) return;
    // Shown without animation, where apply() asks animates().
    view->showMagnification(*fitted, false, false);
    setMagnification(*fitted);
}

void StageController::reveal(double contentX, double width) {
    StageSurface* view = surface();
    if (!view || view->contentSize().isEmpty()) return;
    if (const auto origin = revealOrigin(contentX, width, view->visibleRect(), view->contentSize().width()))
        view->scrollToX(*origin, animates());
}

void StageController::doubleClicked() {
    // Any mode other than Fit, Whole included, goes to Fit.
    if (std::holds_alternative<Fit>(mode_))
        goToPercent(1);
    else
        apply(Fit{});
}

void StageController::attached(StageSurface* surface) {
    surface_ = surface;
    surfaceObject_ = surface ? surface->surfaceObject() : nullptr;
    if (!surface) return;
    if (reservedBottom_ > 0) showInset();
    // Only a Percent mode can be shown at once; Fit and Whole wait for a refit() or apply().
    if (const auto* percent = std::get_if<Percent>(&mode_)) {
        surface->showMagnification(percent->magnification, false, false);
        setMagnification(percent->magnification);
    }
}

QString StageController::zoomLabel() const {
    if (std::holds_alternative<Fit>(mode_)) return "Fit";
    if (std::holds_alternative<Whole>(mode_)) return "Whole";
    return QString::number(static_cast<long long>(std::round(magnification_ * 100))) + " %";
}

std::optional<double> StageController::fitting(const QSizeF& content, const QSizeF& available, double reservedBottom,
                                               FitRule rule, const Mode& mode) {
    // Phrased as "not greater than zero" so that NaN is turned away along with sizes that would
    // divide by zero.
    if (!(content.width() > 0) || !(content.height() > 0)) return std::nullopt;
    // Content of 2000 by 1000 in 800 by 600 with 100 reserved gives 0.5 by height and 0.4 by
    // width. Fit under the height rule takes 0.5, Whole takes 0.4. A reserve taller than the view
    // makes the ratio negative, and the clamp lifts it to the minimum.
    const double heightRatio = (available.height() - reservedBottom) / content.height();
    const double widthRatio = available.width() / content.width();
    // A listing fitted by its height fills the height and scrolls across.
    const double ratio =
        rule == FitRule::height && std::holds_alternative<Fit>(mode) ? heightRatio : std::min(heightRatio, widthRatio);
    return std::clamp(ratio, minimum, maximum);
}

QRectF StageController::sceneRect(const QSizeF& content, const QSizeF& viewport, double magnification,
                                  double reservedBottom) {
    const double scale = magnification > 0 ? magnification : 1;
    // From here on sizes are in content units: a viewport of 800 at magnification 0.5 shows 1600.
    const QSizeF visible = viewport / scale;
    const double band = reservedBottom / scale;
    QRectF scene(0, 0, content.width(), content.height() + band);
    if (visible.width() > content.width()) {
        // QRectF::setX moves the left edge and keeps the right one, which changes the width, so
        // the width is set afterwards. The same holds for setY and the height.
        scene.setX((content.width() - visible.width()) * 0.5);
        scene.setWidth(visible.width());
    }
    // The reserve counts for at most half the visible height when centring.
    const double reserve = std::min(visible.height() * 0.5, band);
    if (visible.height() - reserve > content.height()) {
        // Centres the content in the part above the reserve: height 500 in a visible 1600 with 200
        // reserved starts the scene at -450, leaving 450 free above and below it.
        scene.setY((content.height() - (visible.height() - reserve)) * 0.5);
        scene.setHeight(visible.height());
    }
    return scene;
}

std::optional<double> StageController::revealOrigin(double x, double width, const QRectF& visible,
                                                    double contentWidth) {
    if (x >= visible.left() && x + width <= visible.right()) return std::nullopt;
    // Past the right edge it scrolls just far enough: x 500 and width 100 in a view 400 wide give
    // 200. A span wider than the view shows its start instead.
    double origin = x < visible.left() ? x : std::min(x, x + width - visible.width());
    origin = std::min(origin, contentWidth - visible.width());
    // Content narrower than the view makes the origin negative, which becomes 0.
    return origin <= 0 ? 0 : origin;
}

double StageController::wheelMagnification(double current, double delta) {
    // A delta of 10 takes 0.5 to 0.55; one below -100 would turn the factor negative, and the
    // clamp gives the minimum.
    return std::clamp((1 + 0.01 * delta) * current, minimum, maximum);
}

double StageController::wheelDelta(const QPoint& pixelDelta, const QPoint& angleDelta) {
    // Pixel deltas win when present. An ordinary wheel notch is 120 in Qt's angle units, so it
    // counts as 10.
    return pixelDelta.y() != 0 ? pixelDelta.y() : angleDelta.y() / 12.0;
}

}  // namespace veltrix::ui
