/*
 * Lays its items out in one row when their natural widths and the gaps fit, otherwise in one
 * column. fitsRow() makes that choice for both heightForWidth() and setGeometry(), so the height a
 * parent reserves matches the placement at the same width. Empty items, such as hidden widgets,
 * are skipped in measuring and placing alike and take no gap.
 */
#include "VeltrixUI/CaptureInspection/Views/RowOrColumn.h"

#include <QWidget>

#include <algorithm>

namespace veltrix::ui {

namespace {
constexpr int gap = 8;
}

RowOrColumn::RowOrColumn(QWidget* parent) : ItemListLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(gap);
}

QSize RowOrColumn::rowSize() const {
    int width = 0;
    int height = 0;
    int shown = 0;
    for (QLayoutItem* item : items()) {
        if (item->isEmpty()) continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    // Widths 100, 60 and 80 give 240 + 2 * 8 = 256; with nothing shown, max keeps the gaps at 0
    // instead of -8.
    return {width + gap * std::max(shown - 1, 0), height};
}

QSize RowOrColumn::columnSize() const {
    int width = 0;
    int height = 0;
    int shown = 0;
    for (QLayoutItem* item : items()) {
        if (item->isEmpty()) continue;
        width = std::max(width, item->sizeHint().width());
        height += item->sizeHint().height();
        ++shown;
    }
    return {width, height + gap * std::max(shown - 1, 0)};
}

QSize RowOrColumn::sizeHint() const { return rowSize(); }
// The column's width lets a parent shrink this past the row; the height for that width then comes
// from heightForWidth().
QSize RowOrColumn::minimumSize() const { return {columnSize().width(), rowSize().height()}; }

bool RowOrColumn::fitsRow(int width) const { return rowSize().width() <= width; }

int RowOrColumn::heightForWidth(int width) const { return fitsRow(width) ? rowSize().height() : columnSize().height(); }

void RowOrColumn::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const bool row = fitsRow(rect.width());
    const int rowHeight = rowSize().height();
    int x = rect.left();
    int y = rect.top();
    for (QLayoutItem* item : items()) {
        if (item->isEmpty()) continue;
        // Each keeps its natural size: a label is never squeezed.
        const QSize size = item->sizeHint();
        if (row) {
            // Centred in the row: a 24-point item in a 30-point row starts 3 down.
            item->setGeometry(QRect(QPoint(x, y + (rowHeight - size.height()) / 2), size));
            x += size.width() + gap;
        } else {
            item->setGeometry(QRect(QPoint(x, y), size));
            y += size.height() + gap;
        }
    }
}

}  // namespace veltrix::ui
