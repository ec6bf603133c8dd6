#pragma once
// A fast PNG writer for screens, shared by the engine's saved captures and
// the device agent's screenshots. Qt's own writer tries every filter on every
// row and takes several times as long for a similar size.

#include <QByteArray>

#include <cstddef>
#include <cstdio>
#include <functional>

class QImage;

namespace veltrix::PngWriter {

inline constexpr int dotsPerMeterAt72 = 2835;  // 72 dpi, so point sizes read back exactly

struct Options {
    bool sRGB = false;   // mark the colours as sRGB
    bool alpha = false;  // keep transparency: 8-bit RGBA, straight alpha
    int level = 1;       // zlib's; the render bench weighs the others against file size
    int strategy = -1;   // zlib's; -1 leaves libpng's, Z_FILTERED for filtered rows
    // A premultiplied image's colour bytes taken as they are: the picture
    // over black, without flattening it first. Only without `alpha`.
    bool overBlack = false;
};

// Takes the file's bytes as they are made; false stops the writing.
using Sink = std::function<bool(const unsigned char* data, std::size_t size)>;

// Writes the image as 8-bit RGB (without alpha unless asked) at 72 dpi. False when the
// image is null or the file cannot take it.
bool write(const QImage& image, std::FILE* file, const Options& options = {});
// The same as bytes; empty on failure.
QByteArray encode(const QImage& image, const Options& options = {});
// The same into a sink.
bool write(const QImage& image, const Sink& sink, const Options& options = {});

}  // namespace veltrix::PngWriter
