/*
 * Decides when a focus ring shows and draws it, either painted or as a style sheet border. Both
 * forms and the repaint band take their size from the one width constant.
 */
#include "VeltrixUI/Support/Views/FocusRing.h"

#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace veltrix::ui::FocusRing {

bool shown(const QWidget& widget) {
    return widget.hasFocus() && widget.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

QColor plain(const QPalette& palette) { return palette.color(QPalette::Active, QPalette::Highlight); }

QColor overAccent(const QPalette& palette) { return palette.color(QPalette::Active, QPalette::WindowText); }

void paint(QPainter& painter, const QRectF& rect, const QColor& color, double radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so a width of 2 moves the path in by 1 and the stroke stays
    // inside the rect.
    const double half = width / 2;
    painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), radius, radius);
    painter.restore();
}

QRegion band(const QRect& rect) {
    // Two points of ring and one to spare make 3; a rect 6 or less across has no inside left and
    // is returned whole.
    const int inset = static_cast<int>(width) + 1;
    return QRegion(rect).subtracted(QRegion(rect.adjusted(inset, inset, -inset, -inset)));
}

QString styleRule(const QString& selector, const QColor& color, const QString& padding) {
    // The border is the ring: no focus frame of the style's inside it.
    QString rule =
        QStringLiteral("%1:focus { border: %2px solid %3; outline: none;").arg(selector).arg(width).arg(color.name());
    if (!padding.isEmpty()) rule += QStringLiteral(" padding: %1;").arg(padding);
    return rule + QStringLiteral(" }");
}

}  // namespace veltrix::ui::FocusRing
