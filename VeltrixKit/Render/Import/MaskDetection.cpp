// The screen of a frame folder from its mask: white where the screen is.

#include "VeltrixKit/Core/NumberText.h"
#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Render/Import/FrameDetector.h"
#include "VeltrixKit/Render/Import/RegionFloods.h"

#include <algorithm>
#include <cmath>

namespace veltrix::FrameDetector {

// Finds a frame's screen in its mask by flooding the white area around the middle of the screen
// the caller names. maskRegions does this for both other functions and also marks what the white
// area encloses. detect traces and fits the white area and collects doubts about its shape, while
// maskOverlay cuts the enclosed pixels out of the frame. A mask that can't be used ends in a
// DetectionError.
MaskRegions maskRegions(const QImage& mask, const QRectF& screen, const PixelSize& frameSize) {
    // The regions found here are later applied to the frame's pixels by the same index, so both
    // must have the same size.
    if (mask.width() != frameSize.width || mask.height() != frameSize.height) {
        noScreen("Its mask is " + std::to_string(mask.width()) + " × " + std::to_string(mask.height()) +
                 " px and its frame " + std::to_string(frameSize.width) + " × " + std::to_string(frameSize.height) +
                 ": they don't line up.");
    }
    // Over black, as a grey bitmap without alpha would take it.
    const QImage pixels = mask.isNull() ? QImage() : mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull()) throw DetectionError(DetectionError::Kind::unreadable, "Its mask couldn't be read.");
    MaskRegions out;
    out.width = pixels.width();
    out.height = pixels.height();
    const std::size_t n = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
    out.gray.resize(n);
    std::size_t i = 0;
    for (int y = 0; y < out.height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        // qGray ignores alpha, but the colours are already multiplied by it: white at alpha 128
        // reads as 128 and just counts as white, at alpha 127 it doesn't.
        for (int x = 0; x < out.width; ++x) out.gray[i++] = static_cast<std::uint8_t>(qGray(row[x]));
    }

    const QPointF middle = screen.center();
    // Checked before the conversion to int below, which is undefined for NaN and for values an int
    // can't hold.
    if (!(std::isfinite(middle.x()) && std::isfinite(middle.y()) && middle.x() >= 0 && middle.x() < out.width &&
          middle.y() >= 0 && middle.y() < out.height)) {
        noScreen("Its mask isn't white in the middle of the screen it names.");
    }
    const std::size_t start =
        static_cast<std::size_t>(static_cast<int>(middle.y())) * static_cast<std::size_t>(out.width) +
        static_cast<std::size_t>(static_cast<int>(middle.x()));
    if (out.gray[start] < 128) noScreen("Its mask isn't white in the middle of the screen it names.");

    RegionFloods flood(out.width, out.height);
    out.inside.assign(n, 0);
    out.inside[start] = 1;
    flood.grow(out.inside, std::vector<std::size_t>{start}, [&](std::size_t j) { return out.gray[j] >= 128; });
    Region reachable(n, 0);
    // Starts at the picture's border and may pass through everything that isn't screen. What it
    // doesn't reach is shut in by the screen, such as a camera island.
    flood.fromBorder(reachable, [&](std::size_t j) { return !out.inside[j]; });
    out.enclosed.assign(n, 0);
    for (std::size_t j = 0; j < n; ++j) {
        out.enclosed[j] = !out.inside[j] && !reachable[j];
        // The entries are 0 or 1, so their sum is the number of enclosed pixels.
        out.holes += out.enclosed[j];
    }
    return out;
}

FrameDetection detect(const QImage& mask, const QRectF& screen, const PixelSize& frameSize) {
    const MaskRegions regions = maskRegions(mask, screen, frameSize);
    checkEdgeLength(regions.inside, regions.width, regions.height);
    const Points traced = contour(
        regions.width, regions.height,
        [&](int x, int y) -> double {
            const std::size_t i =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(regions.width) + static_cast<std::size_t>(x);
            // contour looks for low values, so the grey is turned over: a screen pixel has at
            // least 128 and becomes 127 or less, below the level. The greys at the edge still
            // shift the outline; a 200 puts it 0.365 pixels past the centre, a 255 puts it 0.502.
            // White patches outside the region count as 255 and aren't traced.
            return regions.inside[i] ? 255.0 - regions.gray[i] : 255.0;
        },
        128);
    if (traced.size() < 4) noScreen("Its mask has no screen in it.");

    FrameDetection result;
    result.imageSize = frameSize;
    result.outline = simplify(traced, 0.2);
    const Quad quad = fitQuad(result.outline);
    result.corners = quad.corners;
    result.rotation = quad.rotation;
    // The same limit as in maskOverlay, which returns nothing below 20. Change both together, or a
    // detection could announce an overlay that isn't made.
    result.hasOverlay = regions.holes > 19;
    result.notes.push_back("Its screen isn't see-through, so the outline is its mask's.");
    // Only a note: it is told, but unlike a doubt it leaves isConfident true.
    if (const double off = distanceOff(screen, quad.corners); off > 4) {
        result.notes.push_back("The screen it names is " + fixedText(off, 0) +
                               " px off its mask; the mask's own was used.");
    }
    if (quad.wander > 1.2) {
        result.doubts.push_back("Its mask's edges aren't straight (they wander " + fixedText(quad.wander, 1) +
                                " px from a line).");
    }
    if (const double fill = fillOf(result.outline, quad.corners); fill < 0.96) {
        result.doubts.push_back("Its mask isn't the shape of a screen: it fills " + percent(fill) +
                                " of the four-sided shape around it.");
    }
    return result;
}

std::optional<QImage> maskOverlay(const QImage& frame, const QImage& mask, const QRectF& screen) {
    const MaskRegions regions = maskRegions(mask, screen, {frame.width(), frame.height()});
    if (regions.holes < 20) return std::nullopt;
    QImage clip = Images::makeBitmap(regions.width, regions.height);
    QImage source = Images::forDrawing(frame);
    // A bitmap that couldn't be made gives the same empty result as a mask without enclosed
    // pixels.
    if (clip.isNull() || source.isNull()) return std::nullopt;
    // The frame's own pixels where the mask encloses them, nothing elsewhere.
    std::size_t i = 0;
    for (int y = 0; y < regions.height; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(clip.scanLine(y));
        // Every pixel is written, 0 being fully transparent, so the clip needs no clearing first.
        // Both bitmaps are read as 32-bit pixels.
        for (int x = 0; x < regions.width; ++x, ++i) to[x] = regions.enclosed[i] ? from[x] : 0;
    }
    return clip;
}

}  // namespace veltrix::FrameDetector
