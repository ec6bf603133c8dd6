/*
 * Works out a tile's measures from its height, keeping no state; aspect is width over height.
 */
#include "VeltrixUI/Exports/ExportTileLook.h"

#include "VeltrixUI/RunControl/TileImage.h"

namespace veltrix::ui::ExportTileLook {

int pixels(double height) { return TileImage::pixels(height); }

QSizeF pictureSize(double height, double aspect) { return {height * aspect, height}; }

// Height 100, aspect 0.5 and caption 16 give 50 by 120.
QSizeF tileSize(double height, double aspect, double captionHeight) {
    return {height * aspect, height + captionGap + captionHeight};
}

double borderWidth(bool selected) { return selected ? ringWidth : edgeWidth; }

}  // namespace veltrix::ui::ExportTileLook
