/*
 * Draws a device frame from a handful of lengths in points. pose fills three nested rounded
 * rectangles into the body bitmap, puts the island on an overlay of the same size, and takes the
 * screen's path from outline. pixels, outline and pose add the same border, bezel plus rim with
 * the same defaults, so their results agree for one scale. problem has to return nothing before
 * the others are used, because they index screen without checking its length.
 */
#include "VeltrixKit/Render/Poses/FlatDevice.h"

#include "VeltrixKit/Core/JsonCoding.h"
#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Render/Poses/Pose.h"
#include "VeltrixKit/Render/Templates/DecimalText.h"
#include "VeltrixKit/Render/Templates/Template.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <future>

namespace veltrix {

namespace {

const std::vector<double> defaultIsland{126, 37, 11};

// The fallback stands in for an absent colour, the grey for text that doesn't parse. A rimColor
// that can't be read is thus drawn as 0.65 grey, not as "#A7A7AD".
QColor partColour(const std::optional<std::string>& text, std::string_view fallback, double grey) {
    if (auto c = HexColor::parse(text.value_or(std::string(fallback)))) {
        return QColor::fromRgbF(static_cast<float>(c->red), static_cast<float>(c->green), static_cast<float>(c->blue),
                                static_cast<float>(c->alpha));
    }
    return QColor::fromRgbF(static_cast<float>(grey), static_cast<float>(grey), static_cast<float>(grey), 1);
}

QPainterPath rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    // Qt limits each radius to half the side it runs along.
    path.addRoundedRect(rect, std::max(radius, 0.0), std::max(radius, 0.0));
    return path;
}

}  // namespace

// Optional members missing from the value keep what d already held, so callers pass a fresh
// FlatDevice. Array lengths and signs aren't checked here but in problem.
void decode(const json::Value& value, FlatDevice& d) {
    d.screen = json::decodeArray<double>(value.required("screen"));
    d.cornerRadius = value.required("cornerRadius").number();
    if (auto v = value.optional("bezel")) d.bezel = v->number();
    if (auto v = value.optional("rim")) d.rim = v->number();
    if (auto v = value.optional("bezelColor")) d.bezelColor = v->string();
    if (auto v = value.optional("rimColor")) d.rimColor = v->string();
    if (auto v = value.optional("island")) d.island = json::decodeArray<double>(*v);
    if (auto v = value.optional("hasIsland")) d.hasIsland = v->boolean();
}

// Unset members are left out rather than written as their defaults, so reading the result back
// gives an equal FlatDevice.
json::Node encode(const FlatDevice& d) {
    auto list = [](const std::vector<double>& values) {
        json::Node node = json::Node::array();
        for (double v : values) node.push(v);
        return node;
    };
    json::Node node = json::Node::object();
    node.set("screen", list(d.screen));
    node.set("cornerRadius", d.cornerRadius);
    if (d.bezel) node.set("bezel", *d.bezel);
    if (d.rim) node.set("rim", *d.rim);
    if (d.bezelColor) node.set("bezelColor", *d.bezelColor);
    if (d.rimColor) node.set("rimColor", *d.rimColor);
    if (d.island) node.set("island", list(*d.island));
    if (d.hasIsland) node.set("hasIsland", *d.hasIsland);
    return node;
}

std::optional<std::string> FlatDevice::problem(double scale) const {
    // Tested first because the lines below index screen. Conditions here are written as !(x > 0),
    // not x <= 0, so that a NaN is refused too.
    if (screen.size() != 2 || !(screen[0] > 0) || !(screen[1] > 0))
        return "flat.screen must be [width, height] in points";
    if (!(cornerRadius >= 0) || (bezel && !(*bezel >= 0)) || (rim && !(*rim >= 0))) {
        return "flat.cornerRadius, bezel and rim can't be negative";
    }
    if (island && (island->size() != 3 || !((*island)[0] > 0) || !((*island)[1] > 0) || !((*island)[2] >= 0))) {
        return "flat.island must be [width, height, distance from the top] in points";
    }
    // The longer side with its border on both ends: a 400 by 800 screen with the default bezel and
    // rim at scale 3 gives 3 * (800 + 2 * 14.5) = 2487. There is no lower limit, so callers test
    // for a positive scale themselves.
    const double across =
        scale * (std::max(screen[0], screen[1]) + 2 * (bezel.value_or(defaultBezel) + rim.value_or(defaultRim)));
    if (!(across <= 16384)) return "flat is more than 16384 px across at scale " + decimalText(scale);
    return std::nullopt;
}

// A 390 by 844 screen with the default border at scale 3 gives 3 * 419 = 1257 by 3 * 873 = 2619.
PixelSize FlatDevice::pixels(double s) const {
    const double t = bezel.value_or(defaultBezel) + rim.value_or(defaultRim);
    return {static_cast<int>(std::round(s * (screen[0] + 2 * t))),
            static_cast<int>(std::round(s * (screen[1] + 2 * t)))};
}

PoseOutline FlatDevice::outline(double s) const {
    const double t = bezel.value_or(defaultBezel) + rim.value_or(defaultRim);
    const auto [pw, ph] = pixels(s);
    // The scale is worked back from the rounded width, so that body width over scale is again the
    // exact width in points. At 1.5 a 419 point body rounds from 628.5 to 629 pixels, and the
    // scale becomes 629 / 419, about 1.5012.
    return {QSize(pw, ph), pw / (screen[0] + 2 * t), rounded(QRectF(t, t, screen[0], screen[1]), cornerRadius)};
}

Pose FlatDevice::pose(const std::string& name, double s, PoseDrawing drawing) const {
    if (auto message = problem(s)) throw VeltrixError::poseInvalid(name, *message);
    const double b = bezel.value_or(defaultBezel);
    const double r = rim.value_or(defaultRim);
    const double t = b + r;
    const double w = screen[0];
    const double h = screen[1];
    const double c = cornerRadius;
    const double W = w + 2 * t;
    const double H = h + 2 * t;
    const auto [pw, ph] = pixels(s);

    // The island covers the screen, over a clear bitmap of the body's size
    // whose memory is taken only where the island is drawn.
    const std::vector<double>& is = island.value_or(defaultIsland);
    // Centred across the screen and measured down from its top edge: with a 390 point screen and
    // the defaults, x is 14.5 + 195 - 63 = 146.5 and y is 14.5 + 11 = 25.5.
    const QRectF islandRect(t + w / 2 - is[0] / 2, t + is[2], is[0], is[1]);
    auto drawOverlay = [&]() -> std::optional<QImage> {
        if (!hasIsland.value_or(true)) return std::nullopt;
        QImage picture = Images::makeClearBitmap(pw, ph);
        if (picture.isNull()) throw VeltrixError::renderFailed("couldn't draw pose " + name);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(s, s);
        painter.fillPath(rounded(islandRect, is[1] / 2), Qt::black);
        // Painting has to end before the image moves into the returned optional.
        painter.end();
        return picture;
    };
    // Declared after drawOverlay, which captures locals by reference. If drawing the body throws,
    // the destructor of a future from std::async waits for the task, so the task never outlives
    // what it refers to.
    std::future<std::optional<QImage>> overlayDrawn;
    if (drawing == PoseDrawing::sideBySide) overlayDrawn = std::async(std::launch::async, drawOverlay);

    QImage bodyPicture = Images::makeClearBitmap(pw, ph);
    if (bodyPicture.isNull()) throw VeltrixError::renderFailed("couldn't draw pose " + name);
    {
        QPainter painter(&bodyPicture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(s, s);
        painter.setPen(Qt::NoPen);
        const QRectF outer(0, 0, W, H);
        // Each layer's radius shrinks by its inset, which keeps the corners concentric. With
        // corner radius 50, bezel 11 and rim 3.5 the radii are 64.5, 62.4 and 61 at insets 0, 2.1
        // and 3.5. The last fill covers the screen area as well.
        painter.fillPath(rounded(outer, c + t), partColour(rimColor, "#A7A7AD", 0.65));
        painter.fillPath(rounded(outer.adjusted(0.6 * r, 0.6 * r, -0.6 * r, -0.6 * r), b + c + 0.4 * r),
                         QColor::fromRgbF(0.25f, 0.25f, 0.25f, 1));
        painter.fillPath(rounded(outer.adjusted(r, r, -r, -r), b + c), partColour(bezelColor, "#0B0B0D", 0.04));
    }

    const PoseOutline drawn = outline(s);
    Pose pose;
    pose.name = name;
    pose.body = bodyPicture;
    // get waits for the other thread and rethrows what it threw. Without a task, the overlay is
    // drawn here.
    pose.overlay = overlayDrawn.valid() ? overlayDrawn.get() : drawOverlay();
    if (pose.overlay) {
        // The island's pixels, a pixel more on each side for its smoothed edge.
        const QRectF scaledIsland(islandRect.topLeft() * s, islandRect.size() * s);
        // At scale 1 the example island, 126 by 37 at (146.5, 25.5), aligns to 127 by 38 at (146,
        // 25) and grows to 129 by 40 at (145, 24). The intersection keeps it inside the picture.
        pose.overlayBounds = scaledIsland.toAlignedRect().adjusted(-1, -1, 1, 1) & pose.overlay->rect();
    }
    pose.scale = drawn.scale;
    pose.corners = {QPointF(t, t), QPointF(t + w, t), QPointF(t + w, t + h), QPointF(t, t + h)};
    pose.screenPath = drawn.screen;
    return pose;
}

}  // namespace veltrix
