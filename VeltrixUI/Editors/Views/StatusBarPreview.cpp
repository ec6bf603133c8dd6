/*
 * Paints the two sample strips and works out how their texts share the room. setBar() turns a
 * StatusBar into a StatusBarLook, and the painting reads that look_. paintEvent() paints a light
 * and a dark strip through paintStrip(), which asks layout() for the cut texts and their places
 * and then draws the symbols itself. Both methods take the same widths and gaps off the right edge
 * in the same order, so a change to a symbol's size or place has to be made in both.
 */
#include "VeltrixUI/Editors/Views/StatusBarPreview.h"

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace veltrix::ui {
namespace {

constexpr double padding = 16;
constexpr double gap = 4;

QFont timeFont() { return TextStyles::sized(15, QFont::DemiBold); }
QFont captionFont() { return TextStyles::callout(); }
QFont levelFont() { return TextStyles::subheadline(); }

// Four bars 3 wide with 1.5 between them make 16.5. paintBars() steps by 4.5, so its last bar
// starts at 13.5 and ends at 16.5.
constexpr double barsWidth = 4 * 3 + 3 * 1.5;
constexpr double arcsWidth = 15;
constexpr double batteryWidth = 22;

double textWidth(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }

// Four bars rising left to right; those beyond `filled` faint.
void paintBars(QPainter& painter, QPointF bottomLeft, int filled, const QColor& ink) {
    for (int i = 0; i < 4; ++i) {
        // Heights run 4, 6.3, 8.6 and 10.9. As y grows downwards, the height is taken off the
        // bottom edge, which keeps the bars' feet on one line.
        const double height = 4 + i * 2.3;
        QColor shade = ink;
        if (i >= filled) shade.setAlphaF(0.25);
        const QRectF bar(bottomLeft.x() + i * 4.5, bottomLeft.y() - height, 3, height);
        painter.setBrush(shade);
        painter.drawRoundedRect(bar, 0.8, 0.8);
    }
}

// A dot under three arcs fanning up; arcs beyond `filled` faint.
void paintArcs(QPainter& painter, QPointF bottomCentre, int filled, const QColor& ink) {
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        QColor shade = ink;
        if (i >= filled) shade.setAlphaF(0.25);
        QPen pen(shade, 1.8, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        const double radius = 3.2 + i * 3.2;
        const QRectF circle(bottomCentre.x() - radius, bottomCentre.y() - radius, radius * 2, radius * 2);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so 45
        // to 135 degrees is the quarter that faces up.
        painter.drawArc(circle, 45 * 16, 90 * 16);
    }
    // The pen goes back to none so that neither the dot nor the bars painted next get an outline.
    painter.setPen(Qt::NoPen);
    QColor dot = ink;
    if (filled < 1) dot.setAlphaF(0.25);
    painter.setBrush(dot);
    painter.drawEllipse(QRectF(bottomCentre.x() - 1.2, bottomCentre.y() - 1.2, 2.4, 2.4));
}

}  // namespace

StatusBarPreview::StatusBarPreview(QWidget* parent) : QWidget(parent), look_(StatusBarLook::of({})) {
    setObjectName("statusBarPreview");
    setAccessibleName(look_.accessibleName);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatusBarPreview::setBar(const StatusBar& bar) {
    StatusBarLook look = StatusBarLook::of(bar);
    if (look == look_) return;
    look_ = std::move(look);
    setAccessibleName(look_.accessibleName);
    update();
}

QSize StatusBarPreview::sizeHint() const { return {2 * 260 + spacing, stripHeight}; }
QSize StatusBarPreview::minimumSizeHint() const { return {2 * 180 + spacing, stripHeight}; }

void StatusBarPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At the hinted width of 532, (532 - 12) / 2 gives two strips of 260. A widget taller than a
    // strip centres them.
    const double width = (this->width() - spacing) / 2.0;
    const double top = (height() - stripHeight) / 2.0;
    paintStrip(painter, QRectF(0, top, width, stripHeight), false);
    paintStrip(painter, QRectF(width + spacing, top, width, stripHeight), true);
}

StatusBarPreview::Layout StatusBarPreview::layout(const QRectF& strip) const {
    Layout out;
    // A strip from 0 to 260 with no level starts at 244 and loses 22 + 4 + 15 + 4 + 16.5 = 61.5,
    // so the symbols begin at 182.5 and the texts end by 178.5.
    double right = strip.right() - padding;
    if (look_.level) right -= textWidth(levelFont(), *look_.level) + gap;
    right -= batteryWidth + gap + arcsWidth + gap + barsWidth;
    out.symbolsLeft = right;
    const double left = strip.left() + padding;
    // Room below zero counts as 0, as happens on a strip too narrow for its symbols.
    const auto cut = [](const QFont& font, const QString& text, double room) {
        return QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max(0.0, room));
    };
    // Texts end a gap before the symbols, and never reach into each other.
    const double end = right - gap;
    // The time has the first claim on the room: it is cut against the whole stretch, and the other
    // two texts share what it leaves.
    out.time = cut(timeFont(), look_.time, end - left);
    const double timeWidth = textWidth(timeFont(), out.time);
    out.timeArea = QRectF(left, strip.top(), timeWidth, strip.height());
    const double room = std::max(0.0, end - (left + timeWidth + gap));
    const double dateWants = look_.date ? textWidth(captionFont(), *look_.date) : 0;
    // The gap is added to the carrier's wish here and taken off again when its text is cut, which
    // keeps it apart from the date. With room for 100, a date of 40 and a carrier of 80, the
    // carrier wants 84, gets 60 and is cut to 56.
    const double carrierWants = look_.carrier ? textWidth(captionFont(), *look_.carrier) + gap : 0;
    // The date is short and set; the carrier, free text, takes what is left.
    const double dateRoom = std::min(dateWants, room);
    const double carrierRoom = std::min(carrierWants, room - dateRoom);
    const double dateLeft = left + timeWidth + gap;
    if (look_.date) {
        out.date = cut(captionFont(), *look_.date, dateRoom);
        out.dateArea = QRectF(dateLeft, strip.top(), textWidth(captionFont(), out.date), strip.height());
    }
    if (look_.carrier) {
        out.carrier = cut(captionFont(), *look_.carrier, carrierRoom - gap);
        // Measured after the cut and set against the right end, so a short carrier sits beside the
        // signal bars and not beside the date.
        const double w = textWidth(captionFont(), out.carrier);
        out.carrierArea = QRectF(end - w, strip.top(), w, strip.height());
    }
    return out;
}

void StatusBarPreview::paintStrip(QPainter& painter, const QRectF& strip, bool dark) const {
    const QColor ink = dark ? Qt::white : Qt::black;
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark ? Qt::black : Qt::white);
    painter.drawRoundedRect(strip, 10, 10);
    // A white strip on a light pane needs an edge to read as one.
    if (!dark) {
        painter.setPen(QPen(color(PaletteColor::tileEdge), 1));
        painter.setBrush(Qt::NoBrush);
        // Moved in by half the pen's width, so the line lies wholly inside the strip.
        painter.drawRoundedRect(strip.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.setPen(Qt::NoPen);
    }
    // Undone at the end. A clip left on would cut off the next strip's background, which is filled
    // before that strip sets its own clip.
    painter.save();
    painter.setClipRect(strip.adjusted(padding, 0, -padding, 0));
    const double middle = strip.center().y();
    // Centres the font's full height on the middle: an ascent of 12 and a descent of 4 put the
    // baseline 4 below it, and the text spans 8 up and 8 down.
    const auto baselineFor = [&](const QFont& font) {
        const QFontMetricsF metrics(font);
        return middle + (metrics.ascent() - metrics.descent()) / 2;
    };

    // Leading: the time, then the date.
    const Layout texts = layout(strip);
    painter.setPen(ink);
    painter.setFont(timeFont());
    painter.drawText(QPointF(texts.timeArea.left(), baselineFor(timeFont())), texts.time);
    if (look_.date) {
        painter.setFont(captionFont());
        painter.drawText(QPointF(texts.dateArea.left(), baselineFor(captionFont())), texts.date);
    }

    // Trailing, right to left: the level, the battery, Wi-Fi, the bars, the carrier.
    double right = strip.right() - padding;
    if (look_.level) {
        const double w = textWidth(levelFont(), *look_.level);
        painter.setFont(levelFont());
        painter.drawText(QPointF(right - w, baselineFor(levelFont())), *look_.level);
        right -= w + gap;
    }
    // The icon set's battery stands upright; a status bar's lies on its side, its tip to the right.
    const int batteryPixels = static_cast<int>(batteryWidth);
    const QPixmap battery = SymbolIcons::icon(look_.battery, ink, batteryPixels).pixmap(batteryPixels, batteryPixels);
    painter.save();
    painter.translate(right - batteryWidth / 2, middle);
    painter.rotate(90);
    // The origin is now the battery's centre, so the turn leaves it in place. The whole pixmap,
    // whatever its size in pixels, is scaled into the 22 by 22 square.
    painter.drawPixmap(QRectF(-batteryWidth / 2, -batteryWidth / 2, batteryWidth, batteryWidth), battery,
                       QRectF(battery.rect()));
    painter.restore();
    right -= batteryWidth + gap;
    painter.setPen(Qt::NoPen);
    paintArcs(painter, QPointF(right - arcsWidth / 2, middle + 5), look_.wifiArcs(), ink);
    right -= arcsWidth + gap;
    // The left edge used here is the same point as layout()'s symbolsLeft.
    paintBars(painter, QPointF(right - barsWidth, middle + 5), look_.cellularBars(), ink);
    right -= barsWidth + gap;
    if (look_.carrier) {
        painter.setPen(ink);
        painter.setFont(captionFont());
        painter.drawText(QPointF(texts.carrierArea.left(), baselineFor(captionFont())), texts.carrier);
    }
    painter.restore();
}

}  // namespace veltrix::ui
