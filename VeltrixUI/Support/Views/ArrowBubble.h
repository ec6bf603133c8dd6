#pragma once
// The shape of a tip: a rounded bubble with an arrow on its bottom edge that
// points down at what the tip speaks of.

#include <QPainterPath>
#include <QRectF>

namespace veltrix::ui {

// Inside `frame`, whose lowest `arrow` points the arrow takes; its point at `tipX`.
QPainterPath arrowBubble(const QRectF& frame, double radius, double arrow, double tipX);

}  // namespace veltrix::ui
