#pragma once
// Where the keys are, for the controls that draw themselves or are drawn by
// a style sheet: a ring two points wide in the accent colour (in the window's
// text colour over an accent fill), shown once the keys came by the
// keyboard, as the style shows its own controls' focus.

#include <QColor>
#include <QRectF>
#include <QRegion>
#include <QString>

class QPainter;
class QPalette;
class QWidget;

namespace veltrix::ui::FocusRing {

constexpr double width = 2;

// The widget holds the keys and its window has moved them by the keyboard.
bool shown(const QWidget& widget);
// The ring's colour over a plain background, and over one filled with the accent.
QColor plain(const QPalette& palette);
QColor overAccent(const QPalette& palette);
// A ring just inside `rect`.
void paint(QPainter& painter, const QRectF& rect, const QColor& color, double radius = 4);
// What that ring covers of `rect`: what to repaint as the keys come and go.
QRegion band(const QRect& rect);
// A style sheet's rule for `selector` while it has the keys: a ring of that
// colour as its border, `padding` keeping its content where it was.
QString styleRule(const QString& selector, const QColor& color, const QString& padding = {});

}  // namespace veltrix::ui::FocusRing
