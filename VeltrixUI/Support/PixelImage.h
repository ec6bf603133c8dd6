#pragma once
// The engine's pixels as an image, for the grid's live tiles and the
// inspector's live frame.

#include "VeltrixKit/Png/PixelBuffer.h"

#include <QImage>

#include <optional>

namespace veltrix::ui {

// An image over the buffer's own bytes, no copy: valid while the buffer
// lives and is not changed. None for a size of 0 or fewer bytes than the
// size needs. The fourth byte of each pixel is taken as opaque, as the
// engine's frames are: Qt expects 255 there.
std::optional<QImage> imageOf(const PixelBuffer& buffer);

}  // namespace veltrix::ui
