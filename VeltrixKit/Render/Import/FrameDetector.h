#pragma once
// Finding the screen in a device-frame picture (its see-through area) or in a
// frame's mask, the outline geometry that turns a region into four corners,
// and the writing of a detected frame as a pose folder. Stateless: every
// function may run on any thread. Picture pixels, origin top-left, y down;
// the centre of pixel (x, y) is (x + 0.5, y + 0.5).

#include "VeltrixKit/Project/PixelSize.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {

using Points = std::vector<QPointF>;

struct FrameDetection {
    PixelSize imageSize;
    Points corners;       // top-left, top-right, bottom-right, bottom-left
    Points outline;       // simplified; the last point joins the first
    double rotation = 0;  // degrees, positive turns clockwise as seen
    bool hasOverlay = false;
    std::vector<std::string> doubts;
    std::vector<std::string> notes;

    bool isConfident() const { return doubts.empty(); }
    // Mean of the top and bottom edges by the mean of the left and right ones;
    // zero without four corners.
    QSizeF screenSize() const;
    bool operator==(const FrameDetection&) const = default;
};

namespace FrameDetector {

class DetectionError : public std::exception {
public:
    enum class Kind { noScreen, unreadable };
    DetectionError(Kind kind, std::string sentence) : kind_(kind), sentence_(std::move(sentence)) {}
    Kind kind() const { return kind_; }
    const std::string& description() const { return sentence_; }
    const char* what() const noexcept override { return sentence_.c_str(); }
    bool operator==(const DetectionError& other) const { return kind_ == other.kind_ && sentence_ == other.sentence_; }

private:
    Kind kind_;
    std::string sentence_;
};

[[noreturn]] inline void noScreen(const std::string& sentence) {
    throw DetectionError(DetectionError::Kind::noScreen, sentence);
}

// One alpha byte per pixel, rows from the top (index y * width + x).
struct Alpha {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> values;
};

// A byte per pixel, 1 for pixels of a region.
using Region = std::vector<std::uint8_t>;

// ---- outline geometry

struct Quad {
    Points corners;
    double rotation = 0;     // degrees
    double wander = 0;       // pixels
    double perspective = 0;  // degrees
};

// a·x + b·y = c with a² + b² = 1.
struct Line {
    double a = 0, b = 0, c = 0;
    double distance(QPointF p) const;
};

// The outline of the largest region below `level` (marching squares over
// pixel centres; outside the grid counts as 255). Empty when there is none.
Points contour(int width, int height, const std::function<double(int x, int y)>& value, double level);
double polygonArea(const Points& polygon);
// Four corners, every coordinate finite, enclosing a finite area above
// `least` square pixels: a screen a picture can be warped onto.
bool makesAScreen(const Points& corners, double least);
Points simplify(const Points& outline, double tolerance);
Points convexHull(Points points);
Points densify(const Points& polygon, double step);
std::optional<Line> fitLine(const Points& points, bool horizontal);
Quad fitQuad(const Points& outline);
Points grown(const Points& corners, double distance);

// ---- detection in pictures

// Throws DetectionError::unreadable.
Alpha alpha(const QImage& picture);
FrameDetection detect(const QImage& picture, const std::optional<QRectF>& knownScreen = std::nullopt);
FrameDetection detect(const Alpha& alpha, const std::optional<QRectF>& knownScreen = std::nullopt);
// Throws noScreen when the region's edge is far too long for a screen.
void checkEdgeLength(const Region& region, int width, int height);
std::string percent(double ratio);

// ---- detection in masks

struct MaskRegions {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> gray;
    Region inside;
    Region enclosed;
    std::int64_t holes = 0;
};

MaskRegions maskRegions(const QImage& mask, const QRectF& screen, const PixelSize& frameSize);
FrameDetection detect(const QImage& mask, const QRectF& screen, const PixelSize& frameSize);
// The frame's pixels the mask's screen encloses; nothing without an overlay.
std::optional<QImage> maskOverlay(const QImage& frame, const QImage& mask, const QRectF& screen);

// ---- writing a detected pose

// Creates the folder and writes body.png (a copy of the frame file), an
// overlay when there is one, and pose.json last.
void writePose(const std::filesystem::path& frame, const FrameDetection& detection,
               const std::optional<Points>& corners, const std::optional<QImage>& overlay, const std::string& source,
               const std::filesystem::path& folder);
// Keeps alpha. Throws VeltrixError::renderFailed "couldn't write <file name>".
void writePNG(const QImage& picture, const std::filesystem::path& file);
// The picture cut to the inside of the detection's outline.
std::optional<QImage> overlay(const QImage& picture, const FrameDetection& detection);
// At most two decimals, no trailing zeros, never "-0".
std::string number(double value);
std::optional<QImage> preview(const QImage& picture, const FrameDetection& detection,
                              const std::optional<Points>& corners, double maximumSide);

}  // namespace FrameDetector
}  // namespace veltrix
