#pragma once
// Symbols by name, drawn from the bundled SVG icons (see symbols.txt) in a
// chosen colour.

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace mossgate {

// Draws the symbol fitted and centred in the rectangle.
void drawSymbol(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color);

}  // namespace mossgate
