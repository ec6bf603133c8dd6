/*
 * Builds a button icon wider than its symbol by painting the symbol into transparent pixmaps, with
 * the spare room on the side facing the title. The layout direction is read once per call, so a
 * later change of direction needs another call.
 */
#include "VeltrixUI/Support/Views/SymbolButton.h"

#include "VeltrixUI/Support/SymbolIcons.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPixmap>

namespace veltrix::ui::SymbolButton {

void set(QAbstractButton& button, const QString& symbol, const QColor& tint, int pixels) {
    const QIcon square = SymbolIcons::icon(symbol, tint, pixels);
    QIcon padded;
    const bool leading = button.layoutDirection() == Qt::LeftToRight;
    // One pixmap for each pixel ratio: at 16 pixels with a gap of 4 they are 20 by 16 and 40 by
    // 32, and both measure 20 by 16 points.
    for (int scale : {1, 2}) {
        QPixmap wide((pixels + gap) * scale, pixels * scale);
        wide.setDevicePixelRatio(scale);
        wide.fill(Qt::transparent);
        QPainter painter(&wide);
        painter.drawPixmap(leading ? 0 : gap, 0, square.pixmap(QSize(pixels, pixels), qreal(scale)));
        painter.end();
        padded.addPixmap(wide);
    }
    button.setIcon(padded);
    button.setIconSize(QSize(pixels + gap, pixels));
}

}  // namespace veltrix::ui::SymbolButton
