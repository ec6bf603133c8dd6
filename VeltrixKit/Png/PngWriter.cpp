#include "VeltrixKit/Png/PngWriter.h"

#include "VeltrixKit/Png/Adler32.h"

#include <QImage>
#include <QtGlobal>

#include <array>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>
#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

namespace veltrix::PngWriter {

namespace {

void sendBytes(png_structp png, png_bytep data, png_size_t length) {
    const auto* sink = static_cast<const Sink*>(png_get_io_ptr(png));
    if (!(*sink)(data, length)) png_error(png, "the file refused the bytes");
}

void flushNothing(png_structp) {}

// Screens are mostly flat areas repeated line over line: the "up" filter with
// zlib's fastest level keeps them small at a fraction of the time. Kept free
// of C++ objects with destructors: libpng reports errors by longjmp.
bool writeRows(png_structp png, png_infop info, const QImage& rgb, const Options& options, const Sink* sink) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, const_cast<Sink*>(sink), sendBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rgb.width()), static_cast<png_uint_32>(rgb.height()), 8,
                 options.alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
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

bool writeWithLibpng(const QImage& rgb, const Options& options, const Sink& sink) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    const bool written = info && writeRows(png, info, rgb, options, &sink);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return written;
}

// The opaque RGB file libpng writes with these options, byte for byte, made
// without its per-byte row transforms and filter loop: each row's colour
// bytes taken from the 32-bit words and filtered "up" in one pass, zlib fed
// a row at a time as libpng feeds it, and the stream cut into libpng's
// 8192-byte IDAT chunks. Small pictures, for which libpng narrows zlib's
// window, stay with libpng.
constexpr std::size_t idatSize = 8192;

void put32(unsigned char* at, std::uint32_t value) {
    at[0] = static_cast<unsigned char>(value >> 24);
    at[1] = static_cast<unsigned char>(value >> 16);
    at[2] = static_cast<unsigned char>(value >> 8);
    at[3] = static_cast<unsigned char>(value);
}

class Chunks {
public:
    explicit Chunks(const Sink& sink) : sink_(sink) {}
    bool ok() const { return ok_; }
    void bytes(const unsigned char* data, std::size_t size) { ok_ = ok_ && sink_(data, size); }
    void chunk(const char* type, const unsigned char* data, std::size_t size) {
        unsigned char head[8];
        put32(head, static_cast<std::uint32_t>(size));
        std::memcpy(head + 4, type, 4);
        uLong crc = crc32_z(0, head + 4, 4);
        if (size > 0) crc = crc32_z(crc, data, size);
        unsigned char tail[4];
        put32(tail, static_cast<std::uint32_t>(crc));
        bytes(head, sizeof head);
        if (size > 0) bytes(data, size);
        bytes(tail, sizeof tail);
    }
    // The image data stream, cut into chunks as it comes.
    void stream(const unsigned char* data, std::size_t size) {
        while (size > 0 && ok_) {
            const std::size_t n = std::min(size, idatSize - used_);
            std::memcpy(idat_.data() + used_, data, n);
            used_ += n;
            data += n;
            size -= n;
            if (used_ == idatSize) endStream();
        }
    }
    void endStream() {
        if (used_ > 0) chunk("IDAT", idat_.data(), used_);
        used_ = 0;
    }

private:
    const Sink& sink_;
    bool ok_ = true;
    std::array<unsigned char, idatSize> idat_{};
    std::size_t used_ = 0;
};

// Per byte, a - b modulo 256, four bytes at once.
inline std::uint32_t bytewiseMinus(std::uint32_t a, std::uint32_t b) {
    return ((a | 0x80808080u) - (b & 0x7f7f7f7fu)) ^ ((a ^ ~b) & 0x80808080u);
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels a step: the words subtracted bytewise, then their colour
// bytes gathered into twelve. Writes up to four bytes past the row's end.
__attribute__((target("ssse3"))) int upFilteredPixelsSSSE3(const std::uint32_t* row, const std::uint32_t* above,
                                                           int width, unsigned char* out) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i words = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(words, order));
        out += 12;
    }
    return x;
}
const bool hasSSSE3 = __builtin_cpu_supports("ssse3");
#endif

void upFilteredRow(const std::uint32_t* row, const std::uint32_t* above, int width, unsigned char* out) {
    *out++ = 2;  // "up"
    int x = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (hasSSSE3) {
        x = upFilteredPixelsSSSE3(row, above, width, out);
        out += 3 * x;
    }
#endif
    for (; x < width; ++x) {
        const std::uint32_t d = bytewiseMinus(row[x], above[x]);
        out[0] = static_cast<unsigned char>(d >> 16);
        out[1] = static_cast<unsigned char>(d >> 8);
        out[2] = static_cast<unsigned char>(d);
        out += 3;
    }
}

struct Deflater {
    z_stream z{};
    bool ready = false;
    ~Deflater() {
        if (ready) deflateEnd(&z);
    }
};

bool writeOpaqueRows(const QImage& image, const Options& options, const Sink& sink) {
    const int width = image.width();
    const int height = image.height();
    const int level = options.level == Z_DEFAULT_COMPRESSION ? 6 : options.level;
    const int strategy = options.strategy >= 0 ? options.strategy : Z_FILTERED;
    Deflater deflater;
    // Raw deflate: the header and the Adler-32 are ours, the compressed bytes zlib's.
    if (deflateInit2(&deflater.z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) return false;
    deflater.ready = true;

    Chunks out(sink);
    static const unsigned char signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    out.bytes(signature, sizeof signature);
    unsigned char header[13];
    put32(header, static_cast<std::uint32_t>(width));
    put32(header + 4, static_cast<std::uint32_t>(height));
    header[8] = 8;   // bits a sample
    header[9] = 2;   // RGB
    header[10] = 0;  // deflate
    header[11] = 0;  // adaptive filtering
    header[12] = 0;  // not interlaced
    out.chunk("IHDR", header, sizeof header);
    unsigned char density[9];
    put32(density, dotsPerMeterAt72);
    put32(density + 4, dotsPerMeterAt72);
    density[8] = 1;  // per metre
    out.chunk("pHYs", density, sizeof density);

    // zlib's own header for these settings: a 32 KB window and the level's flag.
    const unsigned levelFlag = strategy >= Z_HUFFMAN_ONLY || level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned zheader = (0x78u << 8) | (levelFlag << 6);
    zheader += 31 - zheader % 31;
    const unsigned char zlibHeader[2] = {static_cast<unsigned char>(zheader >> 8), static_cast<unsigned char>(zheader)};
    out.stream(zlibHeader, 2);

    // The filtered row, with room for the wide steps' spill.
    std::vector<unsigned char> row(1 + 3 * static_cast<std::size_t>(width) + 4);
    const std::vector<std::uint32_t> nothingAbove(static_cast<std::size_t>(width), 0);
    std::array<unsigned char, 1 << 16> compressed;
    std::uint32_t adler = 1;
    auto deflateAll = [&](int flush) {
        for (;;) {
            deflater.z.next_out = compressed.data();
            deflater.z.avail_out = static_cast<uInt>(compressed.size());
            const int result = deflate(&deflater.z, flush);
            if (result == Z_STREAM_ERROR || result == Z_BUF_ERROR) return false;
            out.stream(compressed.data(), compressed.size() - deflater.z.avail_out);
            if (flush == Z_FINISH ? result == Z_STREAM_END : deflater.z.avail_in == 0 && deflater.z.avail_out > 0)
                return out.ok();
        }
    };
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        const auto* above =
            y > 0 ? reinterpret_cast<const std::uint32_t*>(image.constScanLine(y - 1)) : nothingAbove.data();
        upFilteredRow(line, above, width, row.data());
        const std::size_t rowBytes = 1 + 3 * static_cast<std::size_t>(width);
        adler = Png::adler32(adler, row.data(), rowBytes);
        deflater.z.next_in = row.data();
        deflater.z.avail_in = static_cast<uInt>(rowBytes);
        if (!deflateAll(Z_NO_FLUSH)) return false;
    }
    if (!deflateAll(Z_FINISH)) return false;
    unsigned char check[4];
    put32(check, adler);
    out.stream(check, sizeof check);
    out.endStream();
    out.chunk("IEND", nullptr, 0);
    return out.ok();
}

bool writeTo(const QImage& image, const Options& options, const Sink& sink) {
    if (image.isNull()) return false;
    const bool asIs = options.overBlack && !options.alpha && image.format() == QImage::Format_ARGB32_Premultiplied;
    // An image already in this form is shared, not copied.
    const QImage rgb =
        asIs ? image : image.convertToFormat(options.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (rgb.isNull()) return false;
    // libpng narrows zlib's window for image data up to 16 KB.
    const bool large = (3 * static_cast<double>(rgb.width()) + 1) * rgb.height() > 16384;
    if (!options.alpha && !options.sRGB && large) return writeOpaqueRows(rgb, options, sink);
    return writeWithLibpng(rgb, options, sink);
}

}  // namespace

bool write(const QImage& image, const Sink& sink, const Options& options) { return writeTo(image, options, sink); }

bool write(const QImage& image, std::FILE* file, const Options& options) {
    if (!file) return false;
    return writeTo(image, options, [file](const unsigned char* data, std::size_t size) {
        return std::fwrite(data, 1, size, file) == size;
    });
}

QByteArray encode(const QImage& image, const Options& options) {
    QByteArray out;
    out.reserve(1 << 20);
    const bool written = writeTo(image, options, [&out](const unsigned char* data, std::size_t size) {
        out.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
        return true;
    });
    return written ? out : QByteArray();
}

}  // namespace veltrix::PngWriter
