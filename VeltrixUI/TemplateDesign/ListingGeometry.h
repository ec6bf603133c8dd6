#pragma once
// Where the pieces of a listing stand on the editor's stage, in content
// points: frames in one row from x = 32, 24 points apart except where a
// frame continues a panorama, a 40-point label row 8 points below, a
// 32-point margin all round. The model's hit test and reveal, the canvas's
// painting and the navigator all read these numbers from here.

#include "VeltrixKit/Records/RenderManifest.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veltrix {
struct Panorama;
}

namespace veltrix::ui {

namespace FrameHit {
// Entry i: frame i continues frame i − 1 within the same panorama; entry 0 is false.
std::vector<bool> joined(const std::vector<std::string>& names,
                         const std::function<std::optional<Panorama>(const std::string&)>& panorama);
// The half-open index ranges that share one label.
std::vector<std::pair<int, int>> runs(const std::vector<bool>& joined, int count);
// Whether frame i continues the one before it; past the end of `joined`, no.
bool isJoined(const std::vector<bool>& joined, int i);
}  // namespace FrameHit

namespace PanoramaLabel {
// "03–05 panorama: a + b + c".
QString text(const std::vector<RenderedFrame>& frames);
}  // namespace PanoramaLabel

namespace FrameLabel {
// "01  today".
QString text(const RenderedFrame& frame);
// "01 today", as assistive technology reads a navigator thumbnail.
QString spoken(const RenderedFrame& frame);
}  // namespace FrameLabel

struct ListingGeometry {
    static constexpr double margin = 32;
    static constexpr double gap = 24;
    static constexpr double labelHeight = 40;
    static constexpr double rowSpacing = 8;
    static constexpr double navigatorBand = 92;
    // A frame whose render failed, on a display of two pixels to the point.
    static constexpr QSizeF failedSize{660, 1434};

    enum Edge { top = 1, bottom = 2, leading = 4, trailing = 8 };
    struct Label {
        int first = 0;
        int end = 0;  // one past the last frame
        QRectF rect;
        bool operator==(const Label&) const = default;
    };

    std::vector<QRectF> frames;
    std::vector<int> edges;  // Edge flags per frame
    std::vector<int> seams;  // frames that carry a seam on their leading edge
    std::vector<Label> labels;
    QSizeF content{64, 121};

    // A frame's size in points: its pixels over its scale and the display's;
    // without a picture, the failed size's pixels over the display's.
    static QSizeF displayedSize(const RenderedFrame& frame, double devicePixelRatio);
    // The listing's frames in points: a failed frame takes the size of the
    // first that rendered, so it stands as large as its neighbours.
    static std::vector<QSizeF> displayedSizes(const std::vector<RenderedFrame>& frames, double devicePixelRatio);
    static ListingGeometry of(const std::vector<QSizeF>& sizes, const std::vector<bool>& joined);
    // The frame whose column holds x, end excluded; none in a gap or margin.
    std::optional<int> hit(double x) const;
    // The navigator floats over the stage from two frames on.
    static double reservedBottom(int frameCount) { return frameCount >= 2 ? navigatorBand : 0; }

    // One screen point at any zoom, at most 10 content points.
    static double lineWidth(double magnification);
    // The panorama bracket's height in content points.
    static double bracketHeight(double magnification);
    // A navigator thumbnail's width for a picture of that size, 56 points tall.
    static int thumbnailWidth(const std::optional<QSize>& pixels);
    // The gap before thumbnail i: 0 for the first and for a joined frame, else 6.
    static double thumbnailGap(const std::vector<bool>& joined, int i);
};

}  // namespace veltrix::ui
