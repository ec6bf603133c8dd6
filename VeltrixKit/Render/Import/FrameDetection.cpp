// Finding the see-through screen of a device-frame picture.

#include "VeltrixKit/Core/NumberText.h"
#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Render/Import/FrameDetector.h"
#include "VeltrixKit/Render/Import/RegionFloods.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace veltrix::FrameDetector {

namespace {

// Works from alpha alone: a flood from the border marks what lies outside the device, the clear
// areas left are numbered, and the largest becomes the screen. That area is grown through its soft
// rim, traced, simplified and fitted with four corners. The buffers share the index y * width + x
// and build on each other: labels need the background, the enclosed pixels need the labels, and
// the growth needs all three. Hopeless pictures end in noScreen, after which the code relies on
// not being resumed; merely odd ones return with doubts or notes.
constexpr int maximumAreas = 10000;

// Used twice: when growth reaches the background at every level, and when the traced outline has
// fewer than four points.
const std::string leaks = "Its see-through area runs out to the edge of the device, so there's no screen to find.";

}  // namespace

// The finite test comes first because clamp would let a NaN through. 0.153 gives "15%", and a
// negative ratio gives "0%".
std::string percent(double ratio) {
    if (!std::isfinite(ratio)) return "an impossible amount";
    return fixedText(std::clamp(ratio * 100, 0.0, 1000000.0), 0) + "%";
}

// Copied line by line because an image's line may be longer than its pixels, while `values` is
// packed with no gaps.
Alpha alpha(const QImage& picture) {
    if (picture.width() < 1 || picture.height() < 1) {
        throw DetectionError(DetectionError::Kind::unreadable, "The picture is empty.");
    }
    const QImage pixels = Images::forDrawing(picture);
    if (pixels.isNull()) throw DetectionError(DetectionError::Kind::unreadable, "The picture couldn't be read.");
    Alpha out;
    out.width = pixels.width();
    out.height = pixels.height();
    out.values.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    std::uint8_t* target = out.values.data();
    for (int y = 0; y < out.height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < out.width; ++x) *target++ = static_cast<std::uint8_t>(qAlpha(row[x]));
    }
    return out;
}

FrameDetection detect(const QImage& picture, const std::optional<QRectF>& knownScreen) {
    return detect(alpha(picture), knownScreen);
}

// The picture's own border is 2 * (width + height), so the limit is four times that: 24000 for
// 1000 × 2000. Called before the outline is traced, so a ragged region is refused first.
void checkEdgeLength(const Region& region, int width, int height) {
    const std::int64_t edge = RegionFloods::edgeCount(region, width, height);
    if (edge > 8 * (static_cast<std::int64_t>(width) + height))
        noScreen("Its screen's edge is far too ragged to be a screen's.");
}

// `knownScreen` never steers the result; it is only compared with the corners found, and may add a
// note.
FrameDetection detect(const Alpha& a, const std::optional<QRectF>& knownScreen) {
    const int w = a.width;
    const int h = a.height;
    if (w < 1 || h < 1) throw DetectionError(DetectionError::Kind::unreadable, "The picture is empty.");
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    RegionFloods flood(w, h);
    const std::vector<std::uint8_t>& alpha = a.values;

    // Around the device: see-through pixels joined to the picture's border.
    Region background(n, 0);
    // Alpha 0 to 8 counts as see-through throughout this function, 9 and above as part of the
    // device.
    flood.fromBorder(background, [&](std::size_t i) { return alpha[i] < 9; });

    // See-through areas inside the device, numbered in scan order.
    std::vector<std::int32_t> labels(n, 0);
    // Entry 0 is a filler, so a label indexes its own count, label 0 means "none yet", and the
    // number of areas is size() - 1.
    std::vector<std::int64_t> counts{0};
    for (std::size_t i = 0; i < n; ++i) {
        if (alpha[i] >= 9 || background[i] || labels[i]) continue;
        // Tested before a new area is numbered: exactly 10000 areas pass, and meeting the next one
        // stops the search.
        if (counts.size() - 1 >= static_cast<std::size_t>(maximumAreas)) {
            noScreen("It has more than " + std::to_string(maximumAreas) +
                     " separate see-through areas, so it isn't a device frame.");
        }
        // The flood labels the whole area at once, so the scan skips its other pixels and counts
        // each area once.
        const auto label = static_cast<std::int32_t>(counts.size());
        counts.push_back(flood.label(labels, i, label,
                                     [&](std::size_t j) { return alpha[j] < 9 && !background[j] && labels[j] == 0; }));
    }
    if (counts.size() == 1) {
        noScreen(
            "It has no see-through screen: nothing inside the device is transparent. Veltrix puts the capture "
            "where a frame's screen is clear.");
    }
    std::vector<std::int32_t> order(counts.size() - 1);
    std::iota(order.begin(), order.end(), 1);
    // Stable, so of two areas equally large the one met first in scan order is the screen.
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t x, std::int32_t y) { return counts[x] > counts[y]; });
    const std::int32_t screenLabel = order.front();
    const std::int64_t screenCount = counts[static_cast<std::size_t>(screenLabel)];

    FrameDetection result;
    result.imageSize = {w, h};
    if (order.size() >= 2) {
        const double second = static_cast<double>(counts[static_cast<std::size_t>(order[1])]);
        // With a first area of 100000 pixels, a second of 20000 raises the doubt (20%) and one of
        // 10000 doesn't.
        if (second >= 0.15 * static_cast<double>(screenCount)) {
            result.doubts.push_back("It has " + std::to_string(order.size()) +
                                    " see-through areas inside the device, and the second is " +
                                    percent(second / static_cast<double>(screenCount)) +
                                    " the size of the first. The largest was taken as the screen.");
        }
    }

    // Pixels the screen surrounds: not reached from the border without crossing it.
    Region enclosed(n, 0);
    flood.fromBorder(enclosed, [&](std::size_t i) { return labels[i] != screenLabel; });
    // Until here `enclosed` held the pixels the flood reached, so it is turned round. Screen
    // pixels weren't reached either and have to be left out by label.
    for (std::size_t i = 0; i < n; ++i) enclosed[i] = !enclosed[i] && labels[i] != screenLabel;

    // Growth can only start at the screen's own edge: its inner pixels have
    // nothing but screen around them.
    std::vector<std::size_t> edge;
    for (std::size_t i = 0; i < n; ++i) {
        if (labels[i] != screenLabel) continue;
        const std::size_t x = i % static_cast<std::size_t>(w);
        // The bounds come first so that no neighbour is read outside the picture or from the next
        // row. A screen pixel on the picture's border therefore counts as edge.
        const bool inner = x > 0 && x + 1 < static_cast<std::size_t>(w) && i >= static_cast<std::size_t>(w) &&
                           i + static_cast<std::size_t>(w) < n && labels[i - 1] == screenLabel &&
                           labels[i + 1] == screenLabel && labels[i - static_cast<std::size_t>(w)] == screenLabel &&
                           labels[i + static_cast<std::size_t>(w)] == screenLabel;
        if (!inner) edge.push_back(i);
    }
    Region region(n, 0);
    int kept = 0;
    // From the most generous level to the strictest; the first that doesn't leak is kept. With a
    // body of alpha 200 reaching to the border, 254 runs through it to the background, while 128
    // stops at the body.
    for (int level : {254, 128, 9}) {
        Region& grown = region;
        // Refilled for each level, since a leaking try leaves its grown pixels behind.
        for (std::size_t i = 0; i < n; ++i) grown[i] = labels[i] == screenLabel;
        bool leaking = false;
        flood.grow(grown, edge, [&](std::size_t j) {
            if (!(enclosed[j] || alpha[j] < level)) return false;
            // Background alpha is below 9 and so passes the test above at every level. The pixel
            // is refused as well as noted, which keeps the growth from spreading outside the
            // device.
            if (background[j]) {
                leaking = true;
                return false;
            }
            return true;
        });
        if (!leaking) {
            kept = level;
            break;
        }
    }
    if (kept == 0) noScreen(leaks);
    checkEdgeLength(region, w, h);

    // Three passes in all strip the soft rim, whose half-clear pixels would otherwise count as
    // overlay. What is left with alpha 9 or more, at least 20 pixels of it, is something lying
    // over the screen.
    Region eroded = RegionFloods::eroded(region, w, h);
    for (int pass = 1; pass < 3; ++pass) eroded = RegionFloods::eroded(eroded, w, h);
    std::int64_t covered = 0;
    for (std::size_t i = 0; i < n; ++i) covered += eroded[i] && alpha[i] >= 9;
    result.hasOverlay = covered > 19;
    if (kept != 254) {
        result.notes.push_back(
            "The frame isn't fully opaque around the screen, so the outline follows the see-through "
            "area more closely.");
    }

    const Points outline = contour(
        w, h,
        [&](int x, int y) -> double {
            const std::size_t i =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
            // Outside the region reads as fully opaque, and enclosed pixels read as clear whatever
            // their alpha, so a camera makes no hole in the outline. Only the rim gives its real
            // alpha, compared with the level that was kept.
            if (!region[i]) return 255;
            if (labels[i] == screenLabel || enclosed[i]) return 0;
            return alpha[i];
        },
        kept);
    if (outline.size() < 4) noScreen(leaks);
    result.outline = simplify(outline, 0.2);
    const Quad quad = fitQuad(result.outline);
    result.corners = quad.corners;
    result.rotation = quad.rotation;

    if (quad.wander > 1.2) {
        result.doubts.push_back("The screen's edges aren't straight (they wander " + fixedText(quad.wander, 1) +
                                " px from a line).");
    }
    if (knownScreen) {
        if (const double off = distanceOff(*knownScreen, quad.corners); off > 4) {
            result.notes.push_back("The screen it names is " + fixedText(off, 0) +
                                   " px off the see-through area in its frame; the frame's own was used, so nothing "
                                   "shows through.");
        }
    }
    if (const double fill = fillOf(result.outline, quad.corners); fill < 0.96) {
        result.doubts.push_back("The see-through area isn't the shape of a screen: it fills " + percent(fill) +
                                " of the four-sided shape around it.");
    }
    const QSizeF size = result.screenSize();
    const double shape = std::min(size.width(), size.height()) / std::max(size.width(), size.height());
    // Short side over long side, so landscape is judged like portrait: 1170 × 2532 gives 0.46 and
    // passes, a square gives 1 and doesn't. Written as a negated range so that the NaN of an empty
    // size raises the doubt too.
    if (!(shape >= 0.4 && shape <= 0.82)) {
        result.doubts.push_back("Its screen is " + fixedText(size.width(), 0) + " × " + fixedText(size.height(), 0) +
                                " px, which isn't the shape of an iPhone or iPad screen.");
    }
    std::int64_t backgroundCount = 0;
    for (std::uint8_t b : background) backgroundCount += b;
    // Measured against the device without its surroundings: a screen of 100000 pixels in a device
    // of 1000000 is under 15% and raises the doubt.
    if (0.15 * static_cast<double>(static_cast<std::int64_t>(n) - backgroundCount) > static_cast<double>(screenCount)) {
        result.doubts.push_back(
            "The see-through area is small for a screen: it may be a camera or a cut-out, not the "
            "display.");
    }
    if (quad.perspective > 1.5) {
        result.doubts.push_back("The screen is in perspective (its corners are " + fixedText(quad.perspective, 1) +
                                "° off square). Check the corners.");
    }
    if (std::abs(quad.rotation) >= 0.2) result.notes.push_back("Turned " + fixedText(quad.rotation, 1) + "°.");
    if (size.width() > size.height()) result.notes.push_back("The screen is landscape: it suits landscape captures.");
    return result;
}

}  // namespace veltrix::FrameDetector
