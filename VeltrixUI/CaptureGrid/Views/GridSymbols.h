#pragma once
// The grid's symbols as pixmaps, made once per symbol, tint and size: making
// one reads and renders its SVG file, far too slow for every tile and header
// of every paint. Main thread only.

#include <QPixmap>

class QColor;
class QString;

namespace veltrix::ui::GridSymbols {

// The symbol in `pixels` × `pixels` device pixels at ratio 1, whatever the screen's ratio.
QPixmap pixmap(const QString& symbol, const QColor& tint, int pixels);

}  // namespace veltrix::ui::GridSymbols
