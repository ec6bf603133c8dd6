#pragma once
// Paints the grid's pinned headers from their content values, in viewport
// coordinates, and measures texts in the fonts it draws them with.

#include "VeltrixUI/CaptureGrid/GridHeaders.h"

#include <QFont>
#include <QRectF>
#include <QString>

#include <optional>

#include <string>

class QPainter;
class QPalette;

namespace veltrix::ui {

namespace GridHeaderPainter {

QFont headline();
QFont subheadline();
QFont caption(bool monospacedDigits = false);
QFont caption2();

double headlineWidth(const std::string& text);
DeviceHeader::Measure deviceMeasure();

// Where a column header's parts go: the locale, cut at its tail where the
// header is narrow, then the appearance symbol, which a narrow header keeps,
// then the appearance word, whole or not at all.
struct ColumnLine {
    QString locale;
    std::optional<QRectF> symbol;
    std::optional<QString> word;
    double wordX = 0;
};
ColumnLine columnLine(const QRectF& rect, const VariantHeader& header);

// The part of a device header's frame that shows between the pinned row
// headers' edge and the viewport's right: its line stays in view while its
// group scrolls, as the column headers above the tiles do.
QRectF pinnedDevice(const QRectF& frame, double left, double right);

void band(QPainter& painter, const QRectF& rect, const QPalette& palette);
void corner(QPainter& painter, const QRectF& rect, const QPalette& palette);
void column(QPainter& painter, const QRectF& rect, const VariantHeader& header, const QPalette& palette);
// `pinned`: `rect` is the shown part of a wider header; its line never wraps then, the name is cut instead.
void device(QPainter& painter, const QRectF& rect, const DeviceHeader& header, const QPalette& palette,
            bool pinned = false);
void row(QPainter& painter, const QRectF& rect, const RowHeader& header, const QPalette& palette);

}  // namespace GridHeaderPainter

}  // namespace veltrix::ui
