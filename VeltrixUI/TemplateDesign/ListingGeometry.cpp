/*
 * Turns a listing's frames into rectangles, edges, seams and labels in content points. The joined
 * flags come first, from names and panoramas; sizes come from the pictures, and of() walks both in
 * step to place the row. Hit tests then read the finished rectangles, while the line and bracket
 * sizes follow from the zoom alone.
 */
#include "VeltrixUI/TemplateDesign/ListingGeometry.h"

#include "VeltrixKit/Render/Templates/Template.h"

#include <algorithm>
#include <cmath>

namespace veltrix::ui {

// Two neighbours join when they share an equal panorama and also stand side by side in its list.
// For a panorama of a, b, c the names a, b, c give false, true, true; the names a, c give false,
// false, as b follows a there.
std::vector<bool> FrameHit::joined(const std::vector<std::string>& names,
                                   const std::function<std::optional<Panorama>(const std::string&)>& panorama) {
    std::vector<bool> out(names.size(), false);
    for (std::size_t i = 1; i < names.size(); ++i) {
        const auto before = panorama(names[i - 1]);
        const auto now = panorama(names[i]);
        if (!before || !now || !(*before == *now)) continue;
        const auto& list = now->frames;
        const auto at = std::find(list.begin(), list.end(), names[i - 1]);
        out[i] = at != list.end() && at + 1 != list.end() && *(at + 1) == names[i];
    }
    return out;
}

// The bounds test lets callers ask about the frame after the last one, as of() does for trailing
// edges.
bool FrameHit::isJoined(const std::vector<bool>& joined, int i) {
    return i > 0 && i < static_cast<int>(joined.size()) && joined[static_cast<std::size_t>(i)];
}

// Each frame that is not joined closes the run before it: flags false, true, false with a count of
// 3 give 0 to 2 and 2 to 3.
std::vector<std::pair<int, int>> FrameHit::runs(const std::vector<bool>& joined, int count) {
    std::vector<std::pair<int, int>> out;
    if (count <= 0) return out;
    int start = 0;
    for (int i = 1; i < count; ++i) {
        if (isJoined(joined, i)) continue;
        out.emplace_back(start, i);
        start = i;
    }
    out.emplace_back(start, count);
    return out;
}

QString PanoramaLabel::text(const std::vector<RenderedFrame>& frames) {
    int low = 0;
    int high = 0;
    QStringList names;
    for (const RenderedFrame& frame : frames) {
        // An empty name list marks the first frame, whose position starts both ends of the range.
        low = names.isEmpty() ? frame.position : std::min(low, frame.position);
        high = names.isEmpty() ? frame.position : std::max(high, frame.position);
        names << QString::fromStdString(frame.name);
    }
    return QString::asprintf("%02d\u2013%02d panorama: ", low, high) + names.join(" + ");
}

QString FrameLabel::text(const RenderedFrame& frame) {
    return QString::asprintf("%02d  ", frame.position) + QString::fromStdString(frame.name);
}

QString FrameLabel::spoken(const RenderedFrame& frame) {
    return QString::asprintf("%02d ", frame.position) + QString::fromStdString(frame.name);
}

QSizeF ListingGeometry::displayedSize(const RenderedFrame& frame, double devicePixelRatio) {
    const double display = devicePixelRatio > 0 ? devicePixelRatio : 1;
    // The failed size is given for a ratio of 2, so it is scaled to this display: 660 by 1434
    // points at 2, 1320 by 2868 at 1.
    if (!frame.image || frame.image->isNull()) return failedSize * (2 / display);
    // Pixels are divided by both ratios: 1320 pixels at scale 1 on a display of 2 are 660 points.
    // A scale that is not positive counts as 1.
    const double over = (frame.scale > 0 ? frame.scale : 1) * display;
    return QSizeF(frame.image->width() / over, frame.image->height() / over);
}

std::vector<QSizeF> ListingGeometry::displayedSizes(const std::vector<RenderedFrame>& frames, double devicePixelRatio) {
    const auto rendered = std::find_if(
        frames.begin(), frames.end(), [](const RenderedFrame& frame) { return frame.image && !frame.image->isNull(); });
    const QSizeF failed = displayedSize(rendered != frames.end() ? *rendered : RenderedFrame{}, devicePixelRatio);
    std::vector<QSizeF> sizes;
    for (const RenderedFrame& frame : frames)
        sizes.push_back(frame.image && !frame.image->isNull() ? displayedSize(frame, devicePixelRatio) : failed);
    return sizes;
}

// Two frames of 100 by 200 stand at x 32 and 156, or at 32 and 132 when the second is joined.
// Joined, they share one label from 32 to 232 at y 240, and the content is 264 wide. With no sizes
// the content keeps its default.
ListingGeometry ListingGeometry::of(const std::vector<QSizeF>& sizes, const std::vector<bool>& joined) {
    ListingGeometry g;
    const int count = static_cast<int>(sizes.size());
    double x = margin;
    double tallest = 0;
    for (int i = 0; i < count; ++i) {
        const bool isJoined = FrameHit::isJoined(joined, i);
        if (i > 0 && !isJoined) x += gap;
        const QSizeF& size = sizes[static_cast<std::size_t>(i)];
        g.frames.emplace_back(x, margin, size.width(), size.height());
        x += size.width();
        tallest = std::max(tallest, size.height());
        // Outer edges only: a joined pair gets 7 (top, bottom, leading) and 11 (top, bottom,
        // trailing), a frame alone 15.
        int edges = top | bottom;
        if (!isJoined) edges |= leading;
        if (!FrameHit::isJoined(joined, i + 1)) edges |= trailing;
        g.edges.push_back(edges);
        if (isJoined) g.seams.push_back(i);
    }
    const double labelTop = margin + tallest + rowSpacing;
    for (const auto& [first, end] : FrameHit::runs(joined, count)) {
        const QRectF& left = g.frames[static_cast<std::size_t>(first)];
        const QRectF& right = g.frames[static_cast<std::size_t>(end - 1)];
        g.labels.push_back({first, end, QRectF(left.left(), labelTop, right.right() - left.left(), labelHeight)});
    }
    if (count > 0) g.content = QSizeF(std::max(1.0, x + margin), tallest + labelHeight + 16 + 64);
    return g;
}

// With the end excluded, the line where two joined frames meet belongs to the right one, so no x
// hits two frames. The height is not tested.
std::optional<int> ListingGeometry::hit(double x) const {
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (x >= frames[i].left() && x < frames[i].right()) return static_cast<int>(i);
    return std::nullopt;
}

// At a zoom of 2 this is 0.5; the floor of 0.1 also keeps a zoom of zero from dividing by zero.
double ListingGeometry::lineWidth(double magnification) { return 1 / std::max(magnification, 0.1); }

// Six screen points until the cap: 6 at a zoom of 1, 12 at 0.5, and still 12 at 0.25.
double ListingGeometry::bracketHeight(double magnification) { return std::min(6 * lineWidth(magnification), 12.0); }

int ListingGeometry::thumbnailWidth(const std::optional<QSize>& pixels) {
    // A picture of 1320 by 2868 gives about 25.77, rounded to 26, the same as the fallback for no
    // picture. A height of zero counts as 1.
    const double width = pixels ? static_cast<double>(pixels->width()) / std::max(pixels->height(), 1) * 56 : 25.76;
    return static_cast<int>(std::lround(width));
}

double ListingGeometry::thumbnailGap(const std::vector<bool>& joined, int i) {
    return i == 0 || FrameHit::isJoined(joined, i) ? 0 : 6;
}

}  // namespace veltrix::ui
