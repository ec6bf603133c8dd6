#include "VeltrixUI/CaptureGrid/Views/GridSymbols.h"

#include "VeltrixUI/Support/SymbolIcons.h"

#include <QCache>
#include <QColor>
#include <QString>

namespace veltrix::ui::GridSymbols {

QPixmap pixmap(const QString& symbol, const QColor& tint, int pixels) {
    // A handful of symbols in a few tints and sizes; a zoom through many sizes lets the oldest go.
    static QCache<QString, QPixmap> made(512);
    const QString key = symbol + QLatin1Char('#') + QString::number(tint.rgba(), 16) + QLatin1Char('#') +
                        QString::number(pixels);
    if (const QPixmap* found = made.object(key)) return *found;
    QPixmap drawn = SymbolIcons::icon(symbol, tint, pixels).pixmap(pixels, pixels);
    made.insert(key, new QPixmap(drawn));
    return drawn;
}

}  // namespace veltrix::ui::GridSymbols
