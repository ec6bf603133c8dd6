#pragma once
// Paints the grid's pinned headers from their content values, in viewport
// coordinates, and measures texts in the fonts it draws them with.

#include "VeltrixUI/CaptureGrid/GridHeaders.h"

#include <QFont>
#include <QRectF>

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

void band(QPainter& painter, const QRectF& rect, const QPalette& palette);
void corner(QPainter& painter, const QRectF& rect, const QPalette& palette);
void column(QPainter& painter, const QRectF& rect, const VariantHeader& header, const QPalette& palette);
void device(QPainter& painter, const QRectF& rect, const DeviceHeader& header, const QPalette& palette);
void row(QPainter& painter, const QRectF& rect, const RowHeader& header, const QPalette& palette);

}  // namespace GridHeaderPainter

}  // namespace veltrix::ui
