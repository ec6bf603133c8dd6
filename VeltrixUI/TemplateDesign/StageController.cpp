#include "VeltrixUI/TemplateDesign/StageController.h"

#include "VeltrixUI/Support/Observed.h"

namespace veltrix::ui {

StageController::StageController(FitRule fitRule, QObject* parent) : QObject(parent), fitRule_(fitRule) {}

void StageController::setMode(Mode mode) { assign(this, mode_, std::move(mode), &StageController::modeChanged); }

void StageController::setMagnification(double magnification) {
    assign(this, magnification_, magnification, &StageController::magnificationChanged);
}

void StageController::zoomIn() {
    if (!view_) return;
    for (double stop : steps)
        if (magnification_ + 0.001 < stop) return goToPercent(stop);
}

void StageController::zoomOut() {
    if (!view_) return;
    for (auto stop = steps.rbegin(); stop != steps.rend(); ++stop)
        if (*stop < magnification_ - 0.001) return goToPercent(*stop);
}

void StageController::goToPercent(double magnification) {
    setMode(Percent{magnification});
    setMagnification(magnification);
}

void StageController::apply(const Mode& mode) {
    if (const auto* percent = std::get_if<Percent>(&mode)) return goToPercent(percent->magnification);
    // The fitting magnification needs the view; it works it out on its next layout.
    setMode(mode);
}

void StageController::toggleActualSize() {
    if (mode_ == Mode{Percent{1}} && previousMode_) {
        const Mode previous = *previousMode_;
        previousMode_.reset();
        apply(previous);
        return;
    }
    previousMode_ = mode_;
    goToPercent(1);
}

void StageController::remember(const Mode& mode) { apply(mode); }

void StageController::committed(double magnification) {
    setMagnification(magnification);
    setMode(Percent{magnification});
}

void StageController::attached(QObject* view) { view_ = view; }

}  // namespace veltrix::ui
