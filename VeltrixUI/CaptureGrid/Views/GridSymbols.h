#pragma once
// The grid's symbols as pixmaps, made once per symbol, tint and size: making
// one reads and renders its SVG file, far too slow for every tile and header
// of every paint. Main thread only.

#include <QPixmap>

class QColor;
class QString;

namespace veltrix::ui::GridSymbols {

// What SymbolIcons::icon(symbol, tint, pixels).pixmap(pixels, pixels) gives.
QPixmap pixmap(const QString& symbol, const QColor& tint, int pixels);

}  // namespace veltrix::ui::GridSymbols
