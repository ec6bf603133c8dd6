/*
 * Places a caption and up to two devices on a canvas, turning fractions of the canvas into pixel
 * rectangles. The caption's width is settled first, since its height depends on how the text
 * wraps; the measured box then goes to the overflow check and to the layout. The layout takes the
 * caption's strip off the canvas and fits the devices into what is left. Both use the same margins
 * and the same 3% gap, so a change to one has to be made in the other.
 */
#include "VeltrixKit/Render/Templates/FrameLayout.h"

#include "VeltrixKit/Core/UserLocale.h"
#include "VeltrixKit/Render/Templates/StyleFields.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace veltrix {

namespace {

// The largest size of this aspect (width over height) inside bw by bh, then scaled. An aspect of
// 0.5 in a 100 by 100 box gives 50 by 100. The scale comes last, so above 1 the result outgrows
// the box.
QSizeF fitted(double aspect, double bw, double bh, double scale) {
    const QSizeF size = bw < aspect * bh ? QSizeF(bw, bw / aspect) : QSizeF(aspect * bh, bh);
    return size * scale;
}

QRectF centredAt(QPointF centre, QSizeF size) {
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

std::string pixels(double value) {
    return userLocale().toString(static_cast<qlonglong>(std::round(value))).toStdString();
}

}  // namespace

double FrameLayout::captionWidth(double canvasWidth, std::optional<double> fraction) {
    return canvasWidth * fraction.value_or(*StyleFields::row(&CaptionStyle::width).drawn);
}

double FrameLayout::fittedCaptionWidth(double width, double canvasWidth, TextAlignment align, double margin) {
    // A side-aligned caption gives up its margin on one side only and may run to the opposite
    // edge.
    const double room = align == TextAlignment::center ? canvasWidth : canvasWidth * (1 - margin);
    return std::min(width, room);
}

std::optional<std::string> FrameLayout::overflow(const CaptionBox& box, QSizeF canvas, Layout layout) {
    const double H = canvas.height();
    // A centred caption ignores its inset. Its top turns negative once it is taller than the
    // canvas, which the check below catches.
    const double t = box.position == CaptionPosition::center ? (H - box.height) / 2 : box.inset * H;
    if (box.cut) return "it's taller than the " + pixels(H) + " px canvas";
    if (t < 0 || box.height + t > H) {
        return "it's " + pixels(box.height) + " px tall on a " + pixels(H) + " px canvas";
    }
    if (box.position == CaptionPosition::center || layout == Layout::none) return std::nullopt;
    // The same sum as the device area's height in compute, less the gap. On a 1000 px canvas with
    // insets of 0.055, a caption 870 px tall leaves 20 px, under the 30 px gap, so it is reported.
    if (H - edgeMargin * H - box.inset * H - box.height <= 0.03 * H) {
        return "it's " + pixels(box.height) + " px tall, which leaves the device no room";
    }
    return std::nullopt;
}

FrameLayout FrameLayout::compute(QSizeF canvas, Layout layout, const std::optional<CaptionBox>& caption,
                                 const std::vector<double>& aspects, double scale, QPointF offset) {
    const double W = canvas.width();
    const double H = canvas.height();
    const double g = 0.03 * H;
    const double e = edgeMargin * H;
    FrameLayout out;

    // A caption with no usable height gets no rectangle and takes no room, though its position
    // still steers the devices through `bottom` below.
    const bool counts = caption && std::isfinite(caption->height) && caption->height > 0;
    double areaTop = e;
    double areaHeight = H - 2 * e;
    if (counts) {
        const CaptionBox& c = *caption;
        double x = (W - c.width) / 2;
        if (c.align == TextAlignment::left) x = c.margin * W;
        if (c.align == TextAlignment::right) x = W - c.margin * W - c.width;
        double y = 0;
        switch (c.position) {
        case CaptionPosition::top:
            y = c.inset * H;
            areaTop = c.inset * H + c.height + g;
            areaHeight = H - e - c.inset * H - c.height - g;
            break;
        case CaptionPosition::bottom:
            y = H - c.inset * H - c.height;
            areaHeight = H - e - c.inset * H - c.height - g;
            break;
        // The device area stays whole here, so a centred caption shares its space with the
        // devices.
        case CaptionPosition::center: y = (H - c.height) / 2; break;
        }
        out.caption = QRectF(x, y, c.width, c.height);
    }
    const double areaX = sideMargin * W;
    const double areaW = W - 2 * sideMargin * W;
    const double midX = areaX + areaW / 2;
    const double midY = areaTop + areaHeight / 2;
    const double areaBottom = areaTop + areaHeight;
    const bool bottom = caption && caption->position == CaptionPosition::bottom;

    // With no aspect given a device is drawn half as wide as tall; a missing second aspect repeats
    // the first.
    const double a1 = aspects.empty() ? 0.5 : aspects[0];
    const double a2 = aspects.size() < 2 ? a1 : aspects[1];
    switch (layout) {
    case Layout::centered:
        out.devices.push_back(centredAt(QPointF(midX, midY), fitted(a1, areaW, areaHeight, scale)));
        break;
    case Layout::bleed: {
        const QSizeF size = fitted(a1, 0.95 * W, 1.25 * areaHeight, scale);
        // The device runs at least 8% of the height past the canvas edge opposite the caption.
        // With H 1000 and areaTop 200, a 700 px device starts at 380 and ends at 1080; a 900 px
        // one is held at 200, clear of the caption, and ends at 1100.
        const double y =
            bottom ? std::min(-0.08 * H, areaBottom - size.height()) : std::max(areaTop, 1.08 * H - size.height());
        out.devices.emplace_back(0.5 * W - size.width() / 2, y, size.width(), size.height());
        break;
    }
    case Layout::twoDevices: {
        // The second device moves away from the caption: down under a top one, up over a bottom
        // one.
        const double shift = (bottom ? -1 : 1) * 0.05 * areaHeight;
        out.devices.push_back(
            centredAt(QPointF(0.35 * W, midY + shift), fitted(a2, 0.68 * W, 0.9 * areaHeight, scale)));
        out.devices.push_back(centredAt(QPointF(0.65 * W, midY), fitted(a1, 0.72 * W, 0.96 * areaHeight, scale)));
        break;
    }
    case Layout::none: break;
    }
    // The offset is a fraction of the canvas and moves the devices together, after fitting; the
    // caption stays put.
    for (QRectF& r : out.devices) r.translate(offset.x() * W, offset.y() * H);
    return out;
}

}  // namespace veltrix
