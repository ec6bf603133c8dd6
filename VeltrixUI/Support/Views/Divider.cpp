#include "VeltrixUI/Support/Views/Divider.h"

#include "VeltrixUI/Support/Palette.h"

#include <QPainter>

namespace veltrix::ui {

Divider::Divider(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), orientation_(orientation) {
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

QColor Divider::ink() { return color(PaletteColor::separatorStrong); }

// Painted at each paint, so a change of appearance needs no palette of its own.
void Divider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ink());
}

}  // namespace veltrix::ui
