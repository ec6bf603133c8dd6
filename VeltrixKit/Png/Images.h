#pragma once
// Image files of the engine: reading, thumbnails for comparison, opaque PNGs
// that replace their destination in one rename, header sizes and digests.

#include "VeltrixKit/Png/PixelBuffer.h"
#include "VeltrixKit/Project/PixelSize.h"
#include "VeltrixKit/Project/VeltrixError.h"

#include <QImage>

class QIODevice;

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace veltrix::Images {

// Every reader of pictures asks this first: a picture whose header claims
// more than Veltrix draws (PixelSize::isDrawable) is refused before anything
// decodes it, with VeltrixError::imageTooLarge naming its size. Reads the
// header at the device's position and goes back there; none for a picture
// within the bound or a header that doesn't read (the decode then says so).
std::optional<VeltrixError> oversized(QIODevice& device, const std::filesystem::path& path);
// The same for a file, opened as record files are.
std::optional<VeltrixError> oversized(const std::filesystem::path& path);

// The first image of the file; VeltrixError::imageUnreadable otherwise, or
// imageTooLarge without decoding it.
QImage load(const std::filesystem::path& path);
// The same from the file's bytes already read; `path` names it in the error.
QImage decode(const QByteArray& bytes, const std::filesystem::path& path);
// The same for a screenshot the simulator just wrote, a little faster.
QImage loadScreenshot(const std::filesystem::path& path);
// The first image of the file as drawing wants it: in sRGB (an embedded
// profile converted, an untagged file taken as sRGB), 8-bit premultiplied.
QImage loadForDrawing(const std::filesystem::path& path);
// The same conversion for a picture in memory.
QImage forDrawing(QImage image);
// A bitmap within the reader's allocation limit; null when it would pass it,
// since the system may hand out the memory and kill the process later.
QImage makeBitmap(int width, int height, QImage::Format format = QImage::Format_ARGB32_Premultiplied);
// The same with every byte zero (clear, in a format with alpha), whose
// memory the system hands out only where it is drawn on.
QImage makeClearBitmap(int width, int height, QImage::Format format = QImage::Format_ARGB32_Premultiplied);
PixelSize size(const QImage& image);
// Width and height divided (rounded down, at least 1); a divisor below 1 counts as 1.
PixelBuffer thumbnail(const QImage& image, int divisor);
// A screenshot decoded once: the picture as `loadScreenshot` reads it, kept
// for the capture to store, and the same thumbnail as `thumbnail(picture)`,
// a PNG's reduced a band of rows at a time as the rows arrive.
struct DecodedScreenshot {
    QImage picture;
    PixelBuffer thumbnail;
};
// From a file's bytes. `path` names the file in the error,
// VeltrixError::imageUnreadable.
DecodedScreenshot decodeScreenshot(const QByteArray& bytes, const std::filesystem::path& path, int divisor);
// Composes over black, writes beside the destination and renames; returns the
// file's SHA-256. Failing, the destination is as it was and nothing is left behind.
// A picture handed over (moved in) is flattened in place instead of copied.
// A write the system refused (a full disk) throws FileWriteError naming the
// destination. `beforeReplacing` runs once the new file is whole, just before
// the rename; what it throws leaves the destination as it was.
std::string writeOpaquePNG(QImage image, const std::filesystem::path& destination,
                           const std::function<void()>& beforeReplacing = {});
// From the header, without decoding the pixels.
std::optional<PixelSize> pixelSize(const std::filesystem::path& path);
std::optional<PixelSize> pixelSizeOf(const QByteArray& bytes);
// Streams the file; none when it cannot be opened.
std::optional<std::string> sha256(const std::filesystem::path& path);

}  // namespace veltrix::Images
