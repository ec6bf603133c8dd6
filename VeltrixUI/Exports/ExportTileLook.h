#pragma once
// How an exported file's tile looks at a tile height: its picture area (the
// group's aspect across, the height down), the caption under it, the ring
// of the selected tile or the thin edge of the others, and the thumbnail
// budget, the capture tiles' own.

#include <QSizeF>

#include <filesystem>

namespace veltrix::ui::ExportTileLook {

inline constexpr double captionGap = 4;
inline constexpr double corner = 4;
inline constexpr double ringWidth = 3;
inline constexpr double edgeWidth = 1;

// The longest side of the thumbnail asked for.
int pixels(double height);
QSizeF pictureSize(double height, double aspect);
// The picture, the gap and one caption line `captionHeight` high.
QSizeF tileSize(double height, double aspect, double captionHeight);
// 3 points in the accent when selected, else 1 in the tile edge colour.
double borderWidth(bool selected);

// One thumbnail load: a file at a budget. A new budget is a new load.
struct Load {
    std::filesystem::path file;
    int pixels = 0;
    bool operator==(const Load&) const = default;
};

}  // namespace veltrix::ui::ExportTileLook
