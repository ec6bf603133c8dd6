#pragma once
// What a picture file is by its own bytes, not its name: the format its
// signature names and, for a PNG, what the chunks before its image data say
// (an animation, a palette with see-through entries).

#include <QByteArray>
#include <QIODevice>

#include <optional>
#include <string_view>

namespace veltrix::PngHead {

enum class Format { png, jpeg, gif, webp, heif, tiff, bmp, other };

// From the file's first bytes (16 are enough).
Format formatOf(const QByteArray& first);
// "a JPEG picture", "a GIF picture", …; "something other than a picture" for other.
std::string_view description(Format format);

struct Chunks {
    bool animated = false;      // an acTL chunk: an animated PNG
    bool paletteAlpha = false;  // a palette whose transparency chunk hides part of an entry
};

// The chunks before the image data, read from the device's start. Nothing
// when it isn't a PNG or ends before its image data.
std::optional<Chunks> chunks(QIODevice& device);

}  // namespace veltrix::PngHead
