/*
 * Paints the grid's headers into rectangles the caller supplies, and answers the measurements that
 * layout needs for them. Column and device headers draw no background, so the band has to be
 * painted before them, while a row header fills its own. The widths that pick a device header's
 * form come from the same fonts that later draw it, so the two must change together. Nothing is
 * kept between calls, but the painter comes back with its font, pen or brush changed.
 */
#include "VeltrixUI/CaptureGrid/Views/GridHeaderPainter.h"

#include "VeltrixUI/CaptureGrid/Views/GridSymbols.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>

#include <cmath>

namespace veltrix::ui::GridHeaderPainter {

namespace {

QColor secondary(const QPalette& palette) { return palette.color(QPalette::PlaceholderText); }

void symbol(QPainter& painter, const QRectF& rect, const std::string& name, const QColor& tint) {
    // The pixmap is requested in device pixels, rounded up so that it is never stretched: 11 units
    // at a ratio of 1.5 ask for 17 pixels. Only the width counts, so the rectangle should be
    // square.
    const int pixels = int(std::ceil(rect.width() * painter.device()->devicePixelRatioF()));
    painter.drawPixmap(rect, GridSymbols::pixmap(QString::fromStdString(name), tint, pixels),
                       QRectF(0, 0, pixels, pixels));
}

// Draws a text left-aligned and vertically centred in the line; answers its right edge. The
// room stays far below what the metrics hold in fixed point, where a huge width wraps to negative.
double text(QPainter& painter, double x, const QRectF& line, const QString& shown, const QFont& font, const QColor& ink,
            double room = 1e5, Qt::TextElideMode elide = Qt::ElideRight) {
    const QFontMetricsF metrics(font);
    // A caller in a narrow header may compute a negative room; it is treated as zero.
    const QString fitted = metrics.elidedText(shown, elide, std::max(0.0, room));
    painter.setFont(font);
    painter.setPen(ink);
    const double width = metrics.horizontalAdvance(fitted);
    // The extra unit keeps rounding from clipping the last glyph. It is left out of the returned
    // edge, so the next item's gap stays exact.
    painter.drawText(QRectF(x, line.top(), width + 1, line.height()), Qt::AlignVCenter | Qt::AlignLeft, fitted);
    return x + width;
}

constexpr double glyphSize = 14;

}  // namespace

// A step above the body, the body, the callout and the caption of the text
// scale: the headers stay a little larger than the tiles' own words.
QFont headline() { return TextStyles::sized(14, QFont::DemiBold); }
QFont subheadline() { return TextStyles::body(); }
QFont caption(bool monospacedDigits) {
    // Qt 6.4 has no font features: a fixed-pitch face keeps counts from jumping.
    return monospacedDigits ? TextStyles::monospaced(TextStyles::callout()) : TextStyles::callout();
}
QFont caption2() { return TextStyles::caption(); }

double headlineWidth(const std::string& shown) {
    return QFontMetricsF(headline()).horizontalAdvance(QString::fromStdString(shown));
}

// The fonts must stay those device() uses for the name, the simulator and the status, or a form
// could be chosen that doesn't fit. Each function keeps its own metrics, built once, for the
// repeated measuring.
DeviceHeader::Measure deviceMeasure() {
    const auto measure = [](QFont font) {
        return [metrics = QFontMetricsF(font)](const std::string& shown) {
            return metrics.horizontalAdvance(QString::fromStdString(shown));
        };
    };
    return {measure(headline()), measure(subheadline()), measure(caption(true)), glyphSize};
}

void band(QPainter& painter, const QRectF& rect, const QPalette& palette) {
    // Opaque: tiles scrolled beneath would show through without the blur a bar material has.
    painter.fillRect(rect, palette.color(QPalette::Window));
    // The separator lies inside the rectangle, on its last unit, so it covers nothing below the
    // band.
    painter.fillRect(QRectF(rect.left(), rect.bottom() - 1, rect.width(), 1), color(PaletteColor::separatorStrong));
}

void corner(QPainter& painter, const QRectF& rect, const QPalette& palette) {
    painter.fillRect(rect, palette.color(QPalette::Window));
}

// Lays the line out without painting. In a rectangle from 0 to 100, the symbol and its gap reserve
// 15, leaving the locale 85. A locale 40 wide puts the symbol at 44 to 55 and the word at 59,
// where it may be up to 41 wide. A header with a symbol must also have an appearance text, which
// is dereferenced here.
ColumnLine columnLine(const QRectF& rect, const VariantHeader& header) {
    const QFontMetricsF metrics(caption());
    const QString locale = QString::fromStdString(header.text());
    const auto name = header.symbol();
    ColumnLine line;
    // The symbol's room is kept first: the locale gives way to it.
    const double room = rect.width() - (name ? 4 + 11 : 0);
    line.locale = metrics.elidedText(locale, Qt::ElideRight, std::max(0.0, room));
    if (!name) return line;
    const double x = rect.left() + metrics.horizontalAdvance(line.locale);
    // Under 15 units of width not even the symbol fits, and the locale stands alone.
    if (x + 4 + 11 > rect.right()) return line;
    line.symbol = QRectF(x + 4, rect.center().y() - 5.5, 11, 11);
    // The word whole or not at all: a cut "li…" reads as neither appearance.
    const QString word = QString::fromStdString(*header.appearanceText());
    line.wordX = x + 4 + 11 + 4;
    if (metrics.horizontalAdvance(word) <= rect.right() - line.wordX) line.word = word;
    return line;
}

// Cuts the device's frame to the visible span, so its header stays in view while part of the group
// does. A frame from 100 to 400 with a span from 250 to 600 gives 250 to 400; one that ends at or
// before the span's left edge gives an empty rectangle.
QRectF pinnedDevice(const QRectF& frame, double left, double right) {
    const double from = std::max(frame.left(), left);
    const double to = std::min(frame.right(), right);
    return to > from ? QRectF(from, frame.top(), to - from, frame.height()) : QRectF();
}

void column(QPainter& painter, const QRectF& rect, const VariantHeader& header, const QPalette& palette) {
    const QColor ink = secondary(palette);
    const ColumnLine line = columnLine(rect, header);
    text(painter, rect.left(), rect, line.locale, caption(), ink, rect.width());
    if (line.symbol) symbol(painter, *line.symbol, *header.symbol(), ink);
    // The room is the one columnLine tested the word against, so it isn't elided here.
    if (line.word) text(painter, line.wordX, rect, *line.word, caption(), ink, rect.right() - line.wordX);
}

void device(QPainter& painter, const QRectF& rect, const DeviceHeader& header, const QPalette& palette, bool pinned) {
    const DeviceHeader::Measure measure = deviceMeasure();
    auto form = header.form(rect.width(), measure);
    // A pinned header keeps to one line: instead of wrapping, the name is elided at the right edge
    // below.
    if (pinned && form == DeviceHeader::Form::wrapped) form = DeviceHeader::Form::nameOnly;
    const QColor ink = secondary(palette);
    const QColor label = palette.color(QPalette::WindowText);
    const QString name = QString::fromStdString(header.device);
    if (form == DeviceHeader::Form::wrapped) {
        symbol(painter, QRectF(rect.left(), rect.top() + 2, glyphSize, glyphSize), header.glyph, ink);
        const QRectF room(rect.left() + glyphSize + 4, rect.top(), rect.width() - glyphSize - 4, rect.height());
        const QFontMetricsF metrics(headline());
        painter.setFont(headline());
        painter.setPen(label);
        // Two lines' worth of width, less 8 for what is lost where the line breaks: a room of 100
        // allows 192. Eliding in the middle keeps both ends of the name.
        const QString fitted = metrics.elidedText(name, Qt::ElideMiddle, room.width() * 2 - 8);
        painter.drawText(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, fitted);
        return;
    }
    symbol(painter, QRectF(rect.left(), rect.center().y() - glyphSize / 2, glyphSize, glyphSize), header.glyph, ink);
    const double nameX = rect.left() + glyphSize + 4;
    double x = text(painter, nameX, rect, name, headline(), label, pinned ? rect.right() - nameX : 1e5);
    // The forms drop parts step by step: the simulator shows only in the full form, the bar also
    // without the simulator, and the status in every single-line form but the name alone.
    const bool simulator = form == DeviceHeader::Form::full && header.simulator;
    const bool bar = (form == DeviceHeader::Form::full || form == DeviceHeader::Form::withoutSimulator) && header.bar();
    const auto status = form == DeviceHeader::Form::nameOnly ? std::nullopt : header.statusText();
    if (simulator) x = text(painter, x + 4, rect, QString::fromStdString(*header.simulator), subheadline(), ink);
    // What follows the spacer sits at the trailing edge.
    double right = rect.right();
    // Trailing items are placed from the right inwards. With the edge at 300 and a status 50 wide,
    // the status starts at 250 and the bar ends at 246; without a status the bar ends at 300.
    if (status) {
        const double width = measure.status(*status);
        right -= width;
        text(painter, right, rect, QString::fromStdString(*status), caption(true), ink);
        right -= 4;
    }
    if (bar) {
        const QRectF track(right - DeviceHeader::barWidth, rect.center().y() - 2, DeviceHeader::barWidth, 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color(PaletteColor::separatorStrong));
        painter.drawRoundedRect(track, 2, 2);
        painter.setBrush(palette.color(QPalette::Highlight));
        // Clamped so that a fraction outside 0 to 1 can't draw past the track or backwards.
        painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * std::clamp(*header.bar(), 0.0, 1.0), 4)),
                                2, 2);
    }
    (void)x;
}

// Stacks number, name and flow line from the top down, with y carrying the next free position and
// a gap of 2 after each block.
void row(QPainter& painter, const QRectF& rect, const RowHeader& header, const QPalette& palette) {
    painter.fillRect(rect, palette.color(QPalette::Window));
    const QRectF inner = rect.adjusted(16, 4, -8, 0);
    const QColor ink = secondary(palette);
    double y = inner.top();
    const QFontMetricsF number(caption(true));
    painter.setFont(caption(true));
    painter.setPen(ink);
    painter.drawText(QRectF(inner.left(), y, inner.width(), number.height()), Qt::AlignLeft | Qt::AlignTop,
                     QString::fromStdString(header.number()));
    y += number.height() + 2;
    const QFont medium = TextStyles::sized(13, QFont::Medium);
    const QFontMetricsF nameMetrics(medium);
    painter.setFont(medium);
    painter.setPen(palette.color(QPalette::WindowText));
    const QString name = QString::fromStdString(header.name());
    const QString fitted = nameMetrics.elidedText(name, Qt::ElideMiddle, inner.width() * 2 - 8);
    // Measures the lines the name really takes, with the same width and wrapping as the drawing,
    // so that a one-line name leaves no hole above the flow line.
    const QRectF nameRect = nameMetrics.boundingRect(QRectF(inner.left(), y, inner.width(), nameMetrics.height() * 2),
                                                     Qt::AlignLeft | Qt::TextWrapAnywhere, fitted);
    painter.drawText(QRectF(inner.left(), y, inner.width(), nameMetrics.height() * 2),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, fitted);
    // Capped at the two lines the name is drawn in: with a line height of 16, y moves on by at
    // most 34.
    y += std::min(nameRect.height(), nameMetrics.height() * 2) + 2;
    if (const auto flow = header.flowLine()) {
        const QFontMetricsF small(caption2());
        painter.setFont(caption2());
        painter.setPen(ink);
        painter.drawText(QRectF(inner.left(), y, inner.width(), small.height()), Qt::AlignLeft | Qt::AlignTop,
                         small.elidedText(QString::fromStdString(*flow), Qt::ElideMiddle, inner.width()));
    }
}

}  // namespace veltrix::ui::GridHeaderPainter
