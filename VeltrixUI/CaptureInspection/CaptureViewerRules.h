#pragma once
// The capture viewer's plain rules: the identity of the picture it loads
// (its file and the capture's date, so a capture taken again into the same
// file loads again), the stage's content size, when pixels are drawn
// sharp, and the filmstrip's texts.

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QSizeF>

#include <filesystem>
#include <optional>
#include <string>

namespace veltrix {
struct Cell;
}

namespace veltrix::ui {

struct ViewerSource {
    std::filesystem::path url;
    std::optional<QDateTime> capturedAt;
    bool operator==(const ViewerSource&) const = default;
};

namespace CaptureViewerRules {

// Around the picture on the stage, on every side.
inline constexpr double margin = 32;
// The stage's content at 100 %: one picture pixel a screen pixel and the
// margins; 660 × 1434 points without a picture.
QSizeF contentSize(const std::optional<QSize>& pixels, double displayScale);
// Smoothed up to 200 %, single pixels as squares beyond.
bool sharp(double magnification);
// "home, en-US, iphone-6.9, light".
std::string toolTip(const Cell& cell);
std::string accessibleName(const Cell& cell);
// The full-size picture, decoded once and made ready to draw; any thread.
// Null when the file gives none.
QImage decoded(const std::filesystem::path& file);

}  // namespace CaptureViewerRules
}  // namespace veltrix::ui
