#include "VeltrixKit/Png/PngWriter.h"

#include <QImage>
#include <QtGlobal>

#include <csetjmp>
#include <png.h>

namespace veltrix::PngWriter {

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<QByteArray*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}

void flushNothing(png_structp) {}

// Screens are mostly flat areas repeated line over line: the "up" filter with
// zlib's fastest level keeps them small at a fraction of the time. Kept free
// of C++ objects with destructors: libpng reports errors by longjmp. Exactly
// one of `file` and `bytes` is given.
bool writeRows(png_structp png, png_infop info, const QImage& rgb, const Options& options, std::FILE* file,
               QByteArray* bytes) {
    if (setjmp(png_jmpbuf(png))) return false;
    if (file)
        png_init_io(png, file);
    else
        png_set_write_fn(png, bytes, appendBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rgb.width()), static_cast<png_uint_32>(rgb.height()), 8,
                 options.alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, dotsPerMeterAt72, dotsPerMeterAt72, PNG_RESOLUTION_METER);
    if (options.sRGB) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_set_filter(png, 0, PNG_FILTER_UP);
    png_set_compression_level(png, options.level);
    if (options.strategy >= 0) png_set_compression_strategy(png, options.strategy);
    png_write_info(png, info);
    // Rows are 32-bit 0xAARRGGBB words: order as RGB(A), dropping the
    // filler byte when alpha is not kept.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png);
    if (!options.alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
#else
    if (options.alpha)
        png_set_swap_alpha(png);
    else
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
#endif
    for (int y = 0; y < rgb.height(); ++y) png_write_row(png, const_cast<png_bytep>(rgb.constScanLine(y)));
    png_write_end(png, info);
    return true;
}

bool writeTo(const QImage& image, const Options& options, std::FILE* file, QByteArray* bytes) {
    if (image.isNull()) return false;
    // An image already in this form is shared, not copied.
    const QImage rgb = image.convertToFormat(options.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (rgb.isNull()) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    const bool written = info && writeRows(png, info, rgb, options, file, bytes);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return written;
}

}  // namespace

bool write(const QImage& image, std::FILE* file, const Options& options) {
    return file && writeTo(image, options, file, nullptr);
}

QByteArray encode(const QImage& image, const Options& options) {
    QByteArray out;
    out.reserve(1 << 20);
    return writeTo(image, options, nullptr, &out) ? out : QByteArray();
}

}  // namespace veltrix::PngWriter
