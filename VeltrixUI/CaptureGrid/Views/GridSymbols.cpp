#include "VeltrixUI/CaptureGrid/Views/GridSymbols.h"

#include "VeltrixUI/Support/SymbolIcons.h"

#include <QCache>
#include <QColor>
#include <QString>

namespace veltrix::ui::GridSymbols {

QPixmap pixmap(const QString& symbol, const QColor& tint, int pixels) {
    // A handful of symbols in a few tints and sizes; a zoom through many sizes lets the oldest go.
    static QCache<QString, QPixmap> made(512);
    const QString key =
        symbol + QLatin1Char('#') + QString::number(tint.rgba(), 16) + QLatin1Char('#') + QString::number(pixels);
    if (const QPixmap* found = made.object(key)) return *found;
    // `pixels` are device pixels already: asked at the screen's own ratio, a 2× screen would get
    // twice as many, and the callers, who cut `pixels` of them, their top-left quarter.
    QPixmap drawn = SymbolIcons::icon(symbol, tint, pixels).pixmap(QSize(pixels, pixels), 1.0);
    made.insert(key, new QPixmap(drawn));
    return drawn;
}

}  // namespace veltrix::ui::GridSymbols
