#include "VeltrixUI/Support/Views/SymbolButton.h"

#include "VeltrixUI/Support/SymbolIcons.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPixmap>

namespace veltrix::ui::SymbolButton {

void set(QAbstractButton& button, const QString& symbol, const QColor& tint, int pixels) {
    const QIcon square = SymbolIcons::icon(symbol, tint, pixels);
    QIcon padded;
    for (int scale : {1, 2}) {
        QPixmap wide((pixels + gap) * scale, pixels * scale);
        wide.fill(Qt::transparent);
        QPainter painter(&wide);
        const bool leading = button.layoutDirection() == Qt::LeftToRight;
        painter.drawPixmap(leading ? 0 : gap * scale, 0, square.pixmap(QSize(pixels, pixels), qreal(scale)));
        painter.end();
        wide.setDevicePixelRatio(scale);
        padded.addPixmap(wide);
    }
    button.setIcon(padded);
    button.setIconSize(QSize(pixels + gap, pixels));
}

}  // namespace veltrix::ui::SymbolButton
