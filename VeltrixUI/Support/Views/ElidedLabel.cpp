#include "VeltrixUI/Support/Views/ElidedLabel.h"

#include "VeltrixUI/Support/Palette.h"

#include <QPainter>

namespace veltrix::ui {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), mode_(mode) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

ElidedLabel* ElidedLabel::line(const QString& name, Qt::TextElideMode mode, QFont::Weight weight, qreal scale) {
    auto* label = new ElidedLabel(mode);
    label->setObjectName(name);
    QFont font = label->font();
    font.setWeight(weight);
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    return label;
}

void ElidedLabel::setSecondary() {
    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, color(PaletteColor::secondary));
    setPalette(secondary);
}

QSize ElidedLabel::minimumSizeHint() const { return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3, fontMetrics().height()}; }

QString ElidedLabel::shownText() const { return fontMetrics().elidedText(text(), mode_, contentsRect().width()); }

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, shownText());
}

}  // namespace veltrix::ui
