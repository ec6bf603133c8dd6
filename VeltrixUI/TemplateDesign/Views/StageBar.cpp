/*
 * Lays a translucent bar over the foot of a viewer whose stage fills it entirely, and reports the
 * bar's height to the controller as reserved space.
 */
#include "VeltrixUI/TemplateDesign/Views/StageBar.h"

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/TemplateDesign/StageController.h"
#include "VeltrixUI/TemplateDesign/Views/StageView.h"

#include <QPainter>

namespace veltrix::ui {

void StageBar::placeOver(QWidget& viewer, StageView& stage, StageController& controller) {
    const int height = sizeHint().height();
    stage.setGeometry(viewer.rect());
    setGeometry(0, viewer.height() - height, viewer.width(), height);
    // The bar overlaps the stage, so it must be on top to be seen.
    raise();
    controller.setReservedBottom(height);
}

void StageBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor material = palette().color(QPalette::Window);
    material.setAlphaF(0.85);
    painter.fillRect(rect(), material);
    painter.setPen(QPen(color(PaletteColor::tileEdge), 1));
    painter.drawLine(rect().topLeft(), rect().topRight());
}

}  // namespace veltrix::ui
