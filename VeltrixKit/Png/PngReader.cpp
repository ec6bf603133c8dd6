#include "VeltrixKit/Png/PngReader.h"

#include "VeltrixKit/Png/Adler32.h"
#include "VeltrixKit/Png/BitmapRecycler.h"

#include <QByteArray>
#include <QColorSpace>
#include <QPointF>
#include <QtGlobal>

#include <png.h>
#include <zlib.h>
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

namespace veltrix::PngReader {

namespace {

// What the header says, copied out of libpng's structures; pointers stay
// valid until the read struct is destroyed.
struct Header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
    bool transparentColour = false;  // a tRNS chunk
    png_colorp palette = nullptr;
    int paletteSize = 0;
    png_bytep paletteAlpha = nullptr;
    int paletteAlphaSize = 0;
    png_bytep icc = nullptr;
    png_uint_32 iccSize = 0;
    int sRGBIntent = -1;
    double gamma = 0;
    bool chromaticities = false;
    double white[2]{}, red[2]{}, green[2]{}, blue[2]{};
};

// The pixel layouts Qt's reader gives for the PNGs read here.
enum class Layout { rgb32, argb32, rgbx64, rgba64, grayscale8, grayscale16, indexed8 };

[[noreturn]] void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignoreWarning(png_structp, png_const_charp) {}

// Kept free of C++ objects with destructors: libpng reports errors by longjmp.
bool readHeader(png_structp png, png_infop info, std::FILE* file, Header* h) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    // Some encoders' streams need the largest window to inflate.
    png_set_option(png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
    png_read_info(png, info);
    png_get_IHDR(png, info, &h->width, &h->height, &h->bitDepth, &h->colorType, &h->interlace, nullptr, nullptr);
    h->transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (h->colorType == PNG_COLOR_TYPE_PALETTE) {
        png_get_PLTE(png, info, &h->palette, &h->paletteSize);
        png_color_16p unused = nullptr;
        if (h->transparentColour) png_get_tRNS(png, info, &h->paletteAlpha, &h->paletteAlphaSize, &unused);
    }
    if (png_get_valid(png, info, PNG_INFO_iCCP)) {
        png_charp name = nullptr;
        int compression = 0;
        png_get_iCCP(png, info, &name, &compression, &h->icc, &h->iccSize);
    }
    if (png_get_valid(png, info, PNG_INFO_sRGB)) png_get_sRGB(png, info, &h->sRGBIntent);
    if (png_get_valid(png, info, PNG_INFO_gAMA)) png_get_gAMA(png, info, &h->gamma);
    if (png_get_valid(png, info, PNG_INFO_cHRM)) {
        h->chromaticities = true;
        png_get_cHRM(png, info, &h->white[0], &h->white[1], &h->red[0], &h->red[1], &h->green[0], &h->green[1],
                     &h->blue[0], &h->blue[1]);
    }
    return true;
}

std::optional<Layout> layoutOf(const Header& h) {
    if (h.interlace != PNG_INTERLACE_NONE) return std::nullopt;
    const bool colour = (h.colorType & PNG_COLOR_MASK_COLOR) != 0;
    const bool alpha = (h.colorType & PNG_COLOR_MASK_ALPHA) != 0;
    if (h.colorType == PNG_COLOR_TYPE_PALETTE) {
        if (h.bitDepth == 1 || !h.palette || h.paletteSize < 1 || h.paletteSize > 256) return std::nullopt;
        return Layout::indexed8;
    }
    if (h.colorType == PNG_COLOR_TYPE_GRAY) {
        if (h.transparentColour) return std::nullopt;
        if (h.bitDepth == 8) return Layout::grayscale8;
        if (h.bitDepth == 16) return Layout::grayscale16;
        return std::nullopt;
    }
    if (h.bitDepth == 16) {
        if (h.transparentColour) return std::nullopt;
        return alpha ? Layout::rgba64 : Layout::rgbx64;
    }
    if (h.bitDepth != 8 || (!colour && !alpha)) return std::nullopt;
    return alpha || h.transparentColour ? Layout::argb32 : Layout::rgb32;
}

QImage::Format formatOf(Layout layout) {
    switch (layout) {
    case Layout::rgb32: return QImage::Format_RGB32;
    case Layout::argb32: return QImage::Format_ARGB32;
    case Layout::rgbx64: return QImage::Format_RGBX64;
    case Layout::rgba64: return QImage::Format_RGBA64;
    case Layout::grayscale8: return QImage::Format_Grayscale8;
    case Layout::grayscale16: return QImage::Format_Grayscale16;
    case Layout::indexed8: return QImage::Format_Indexed8;
    }
    return QImage::Format_Invalid;
}

// The colour space Qt's reader gives the file: an ICC profile first, then the
// sRGB mark, then a gamma with its chromaticities (sRGB's when they don't hold).
QColorSpace colourSpaceOf(const Header& h) {
    if (h.icc && h.iccSize > 0) {
        const QColorSpace icc = QColorSpace::fromIccProfile(
            QByteArray(reinterpret_cast<const char*>(h.icc), static_cast<qsizetype>(h.iccSize)));
        if (icc.isValid()) return icc;
    }
    if (h.sRGBIntent >= 0 && h.sRGBIntent <= 3) return QColorSpace(QColorSpace::SRgb);
    if (h.gamma > 0) {
        // The file gives the encoding exponent; a colour space takes the decoding one.
        const float gamma = 1.0f / static_cast<float>(h.gamma);
        if (h.chromaticities) {
            const QColorSpace given(QPointF(h.white[0], h.white[1]), QPointF(h.red[0], h.red[1]),
                                    QPointF(h.green[0], h.green[1]), QPointF(h.blue[0], h.blue[1]),
                                    QColorSpace::TransferFunction::Gamma, gamma);
            if (given.isValid()) return given;
        }
        return QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Gamma, gamma);
    }
    return QColorSpace();
}

// Free of C++ objects with destructors, as readHeader.
bool setTransforms(png_structp png, png_infop info, Layout layout, bool grey, int bitDepth, qsizetype bytesPerLine) {
    if (setjmp(png_jmpbuf(png))) return false;
    switch (layout) {
    case Layout::rgb32:
    case Layout::argb32:
        png_set_expand(png);
        if (grey) png_set_gray_to_rgb(png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        if (layout == Layout::rgb32) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
        png_set_bgr(png);
#else
        if (layout == Layout::rgb32) png_set_filler(png, 0xff, PNG_FILLER_BEFORE);
        png_set_swap_alpha(png);
#endif
        break;
    case Layout::rgbx64:
    case Layout::rgba64:
        if (layout == Layout::rgbx64) png_set_filler(png, 0xffff, PNG_FILLER_AFTER);
        if (grey) png_set_gray_to_rgb(png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        png_set_swap(png);
#endif
        break;
    case Layout::grayscale16:
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        png_set_swap(png);
#endif
        break;
    case Layout::grayscale8: break;
    case Layout::indexed8:
        if (bitDepth < 8) png_set_packing(png);
        break;
    }
    png_read_update_info(png, info);
    // The transformed row must fit the image's line, or the file is not what its header said.
    return png_get_rowbytes(png, info) <= static_cast<std::size_t>(bytesPerLine);
}

// Free of C++ objects with destructors, as readHeader.
bool readRows(png_structp png, uchar* data, qsizetype bytesPerLine, int rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    for (int y = 0; y < rows; ++y) png_read_row(png, data + y * bytesPerLine, nullptr);
    return true;
}

struct ReadStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ReadStruct() {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignoreWarning);
        if (png) info = png_create_info_struct(png);
    }
    ~ReadStruct() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
    ReadStruct(const ReadStruct&) = delete;
    ReadStruct& operator=(const ReadStruct&) = delete;
};

// Free of C++ objects with destructors, as readHeader.
bool readAllRows(png_structp png, png_infop info, png_bytep row, png_uint_32 height) {
    if (setjmp(png_jmpbuf(png))) return false;
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row, nullptr);
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool isWhole(std::FILE* file) {
    if (!file || std::fseek(file, 0, SEEK_SET) != 0) return false;
    png_byte signature[8];
    if (std::fread(signature, 1, sizeof signature, file) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0)
        return false;
    ReadStruct read;
    if (!read.info) return false;
    png_set_sig_bytes(read.png, sizeof signature);
    // A checksum that doesn't match fails the file, in ancillary chunks too.
    png_set_crc_action(read.png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_user_limits(read.png, 1u << 20, 1u << 20);
    Header header;
    if (!readHeader(read.png, read.info, file, &header)) return false;
    std::vector<png_byte> row(png_get_rowbytes(read.png, read.info));
    return !row.empty() && readAllRows(read.png, read.info, row.data(), header.height);
}

struct RowReader::State {
    ReadStruct read;
    Header header;
    Layout layout = Layout::rgb32;
    QColorSpace space;
    bool transformed = false;
    bool failed = false;
};

RowReader::RowReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
RowReader::~RowReader() = default;

std::unique_ptr<RowReader> RowReader::open(std::FILE* file, const Options& options) {
    if (!file) return nullptr;
    png_byte signature[8];
    if (std::fread(signature, 1, sizeof signature, file) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0)
        return nullptr;
    auto state = std::make_unique<State>();
    if (!state->read.info) return nullptr;
    png_set_sig_bytes(state->read.png, sizeof signature);
    if (!options.checksums) png_set_option(state->read.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    if (!readHeader(state->read.png, state->read.info, file, &state->header)) return nullptr;
    const std::optional<Layout> layout = layoutOf(state->header);
    if (!layout || state->header.width > 1u << 20 || state->header.height > 1u << 20) return nullptr;
    state->layout = *layout;
    state->space = colourSpaceOf(state->header);
    return std::unique_ptr<RowReader>(new RowReader(std::move(state)));
}

int RowReader::width() const { return static_cast<int>(state_->header.width); }
int RowReader::height() const { return static_cast<int>(state_->header.height); }

QImage RowReader::bitmap(int rows) const {
    QImage image = newBitmap(width(), rows, formatOf(state_->layout));
    if (image.isNull()) return image;
    const Header& h = state_->header;
    if (state_->layout == Layout::indexed8) {
        QList<QRgb> table;
        for (int i = 0; i < h.paletteSize; ++i) {
            const png_color& c = h.palette[i];
            table.push_back(qRgba(c.red, c.green, c.blue, i < h.paletteAlphaSize ? h.paletteAlpha[i] : 0xff));
        }
        image.setColorTable(table);
    }
    if (state_->space.isValid()) image.setColorSpace(state_->space);
    return image;
}

bool RowReader::read(uchar* data, qsizetype bytesPerLine, int count) {
    State& s = *state_;
    if (s.failed) return false;
    const Header& h = s.header;
    if (!s.transformed) {
        const bool grey = (h.colorType & PNG_COLOR_MASK_COLOR) == 0;
        s.transformed = true;
        if (!setTransforms(s.read.png, s.read.info, s.layout, grey, h.bitDepth, bytesPerLine)) s.failed = true;
    }
    if (s.failed || !readRows(s.read.png, data, bytesPerLine, count)) {
        s.failed = true;
        return false;
    }
    if (s.layout == Layout::indexed8) {
        // An index past the palette reads as its first colour.
        for (int y = 0; y < count; ++y) {
            uchar* line = data + y * bytesPerLine;
            for (int x = 0; x < width(); ++x)
                if (line[x] >= h.paletteSize) line[x] = 0;
        }
    }
    return true;
}

namespace {

// A whole non-interlaced 8-bit RGB or RGBA picture decoded in one pass:
// zlib inflates each row, the row is unfiltered and its pixels laid out in
// the words Qt's reader gives (opaque RGB32, or ARGB32), and the stream's
// Adler-32 is checked a block at a time. libpng does the same with a
// transform pass per byte. Anything this leaves to libpng (a palette, a
// transparent colour, a colour profile or gamma, a checksum that doesn't
// match, a stream that ends early or runs on) gives nothing, and the file
// is read again as before, so what libpng accepts or refuses stays so.
class Bytes {
public:
    explicit Bytes(std::vector<unsigned char> data) : data_(std::move(data)) {}
    std::size_t size() const { return data_.size(); }
    const unsigned char* at(std::size_t offset) const { return data_.data() + offset; }
    std::uint32_t word(std::size_t offset) const {
        const unsigned char* p = at(offset);
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    }

private:
    std::vector<unsigned char> data_;
};

// The file after what was read of it already; none past a size no picture
// Veltrix draws needs, which libpng then reads as it streams.
std::optional<std::vector<unsigned char>> rest(std::FILE* file, std::vector<unsigned char> data) {
    unsigned char block[1 << 16];
    for (;;) {
        const std::size_t n = std::fread(block, 1, sizeof block, file);
        data.insert(data.end(), block, block + n);
        if (n < sizeof block) break;
        if (data.size() > (std::size_t(1) << 29)) return std::nullopt;
    }
    if (std::ferror(file)) return std::nullopt;
    return data;
}

inline unsigned char paeth(unsigned char a, unsigned char b, unsigned char c) {
    const int p = int(a) + int(b) - int(c);
    const int pa = std::abs(p - int(a));
    const int pb = std::abs(p - int(b));
    const int pc = std::abs(p - int(c));
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Undoes the row's filter in place; false for a filter PNG doesn't have.
bool unfilter(unsigned filter, unsigned char* __restrict row, const unsigned char* __restrict above, std::size_t size,
              std::size_t bpp) {
    switch (filter) {
    case 0: return true;
    case 1:
        for (std::size_t i = bpp; i < size; ++i) row[i] = static_cast<unsigned char>(row[i] + row[i - bpp]);
        return true;
    case 2: {
        std::size_t i = 0;
#if defined(__SSE2__)
        for (; i + 16 <= size; i += 16) {
            const __m128i sum = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)),
                                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), sum);
        }
#endif
        for (; i < size; ++i) row[i] = static_cast<unsigned char>(row[i] + above[i]);
        return true;
    }
    case 3:
        for (std::size_t i = 0; i < bpp; ++i) row[i] = static_cast<unsigned char>(row[i] + (above[i] >> 1));
        for (std::size_t i = bpp; i < size; ++i)
            row[i] = static_cast<unsigned char>(row[i] + ((unsigned(row[i - bpp]) + above[i]) >> 1));
        return true;
    case 4:
        for (std::size_t i = 0; i < bpp; ++i) row[i] = static_cast<unsigned char>(row[i] + above[i]);
        for (std::size_t i = bpp; i < size; ++i)
            row[i] = static_cast<unsigned char>(row[i] + paeth(row[i - bpp], above[i], above[i - bpp]));
        return true;
    default: return false;
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels a step into Qt's words; reads up to four bytes past the last
// pixel of a row of colour bytes.
__attribute__((target("ssse3"))) std::uint32_t wordsSSSE3(const unsigned char* pixels, QRgb* out, std::uint32_t width,
                                                          bool alpha) {
    const __m128i fromRGB = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i fromRGBA = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
    std::uint32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + (alpha ? 4 : 3) * x));
        const __m128i words =
            alpha ? _mm_shuffle_epi8(in, fromRGBA) : _mm_or_si128(_mm_shuffle_epi8(in, fromRGB), opaque);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), words);
    }
    return x;
}
const bool hasSSSE3 = __builtin_cpu_supports("ssse3");
#endif

// A row of colour bytes, RGB or RGBA, as Qt's words.
void toWords(const unsigned char* p, QRgb* out, std::uint32_t width, bool alpha) {
    std::uint32_t x = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (hasSSSE3) x = wordsSSSE3(p, out, width, alpha);
#endif
    if (alpha) {
        for (p += 4 * x; x < width; ++x, p += 4) out[x] = qRgba(p[0], p[1], p[2], p[3]);
    } else {
        for (p += 3 * x; x < width; ++x, p += 3) out[x] = qRgb(p[0], p[1], p[2]);
    }
}

struct Inflater {
    z_stream z{};
    bool ready = false;
    ~Inflater() {
        if (ready) inflateEnd(&z);
    }
};

std::optional<Top> quickWhole(std::FILE* file, const std::function<int(int, int)>& rowsFor,
                              const RowReader::Options& options) {
    unsigned char signature[8];
    if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) return std::nullopt;
    // The header first: a caller that wants only the top rows gets them from
    // libpng, which reads no further than those.
    std::vector<unsigned char> head(25);
    if (std::fread(head.data(), 1, head.size(), file) != head.size()) return std::nullopt;
    if (std::string(reinterpret_cast<const char*>(head.data() + 4), 4) != "IHDR") return std::nullopt;
    const auto headWord = [&](std::size_t at) {
        return std::uint32_t(head[at]) << 24 | std::uint32_t(head[at + 1]) << 16 | std::uint32_t(head[at + 2]) << 8 |
               head[at + 3];
    };
    const std::uint32_t claimedWidth = headWord(8), claimedHeight = headWord(12);
    if (claimedWidth == 0 || claimedHeight == 0 || claimedWidth > PNG_USER_WIDTH_MAX ||
        claimedHeight > PNG_USER_HEIGHT_MAX)
        return std::nullopt;
    if (rowsFor(static_cast<int>(claimedWidth), static_cast<int>(claimedHeight)) != static_cast<int>(claimedHeight))
        return std::nullopt;
    const std::optional<std::vector<unsigned char>> read = rest(file, std::move(head));
    if (!read) return std::nullopt;
    const Bytes bytes(std::move(*read));

    // The chunks up to the end of the image data, each one's CRC right.
    std::uint32_t width = 0, height = 0;
    int colorType = -1;
    bool sRGB = false;
    std::vector<std::pair<std::size_t, std::size_t>> data;  // the image data's pieces: offset, length
    for (std::size_t at = 0;;) {
        if (at + 12 > bytes.size()) return std::nullopt;
        const std::uint32_t length = bytes.word(at);
        if (length > 0x7fffffffu || at + 12 + length > bytes.size()) return std::nullopt;
        const std::string type(reinterpret_cast<const char*>(bytes.at(at + 4)), 4);
        if (!data.empty() && type != "IDAT") break;  // the image data ended
        const uLong crc = crc32_z(crc32_z(0, nullptr, 0), bytes.at(at + 4), length + 4);
        if (crc != bytes.word(at + 8 + length)) return std::nullopt;
        const unsigned char* body = bytes.at(at + 8);
        if (at == 0) {
            if (type != "IHDR" || length != 13) return std::nullopt;
            width = bytes.word(at + 8);
            height = bytes.word(at + 12);
            colorType = body[9];
            // 8 bits, RGB or RGBA, deflate, adaptive filtering, not interlaced.
            if (body[8] != 8 || (colorType != 2 && colorType != 6) || body[10] != 0 || body[11] != 0 || body[12] != 0)
                return std::nullopt;
            if (width == 0 || height == 0 || width > PNG_USER_WIDTH_MAX || height > PNG_USER_HEIGHT_MAX)
                return std::nullopt;
        } else if (type == "IDAT") {
            data.emplace_back(at + 8, length);
        } else if (type == "sRGB") {
            if (length != 1 || body[0] > 3) return std::nullopt;
            sRGB = true;
        } else if (type == "IEND" || type == "PLTE" || type == "tRNS" || type == "iCCP" || type == "gAMA" ||
                   type == "cHRM" || type == "IHDR" || (type[0] & 0x20) == 0) {
            // What changes the pixels or their colours, and the critical chunks
            // libpng alone knows what to do with.
            return std::nullopt;
        }
        at += 12 + length;
    }

    // zlib's header: deflate, a window it may have, no preset dictionary.
    std::size_t piece = 0;
    std::size_t used = 0;
    unsigned char header[2];
    for (unsigned char& h : header) {
        while (piece < data.size() && used == data[piece].second) ++piece, used = 0;
        if (piece == data.size()) return std::nullopt;
        h = *bytes.at(data[piece].first + used++);
    }
    if ((header[0] & 0x0f) != 8 || (header[0] >> 4) > 7 || (header[0] * 256 + header[1]) % 31 != 0 ||
        (header[1] & 0x20))
        return std::nullopt;

    const bool alpha = colorType == 6;
    const std::size_t bpp = alpha ? 4 : 3;
    const std::size_t rowBytes = bpp * width;
    const QImage::Format opaque = options.premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage image = newBitmap(static_cast<int>(width), static_cast<int>(height), alpha ? QImage::Format_ARGB32 : opaque);
    if (image.isNull()) return std::nullopt;
    if (sRGB) image.setColorSpace(QColorSpace(QColorSpace::SRgb));

    Inflater inflater;
    if (inflateInit2(&inflater.z, -15) != Z_OK) return std::nullopt;
    inflater.ready = true;
    z_stream& z = inflater.z;
    auto feed = [&] {
        while (z.avail_in == 0 && piece < data.size()) {
            z.next_in = const_cast<unsigned char*>(bytes.at(data[piece].first + used));
            z.avail_in = static_cast<uInt>(data[piece].second - used);
            ++piece;
            used = 0;
        }
    };
    // Two rows, and room for the wide steps' reads past the second.
    std::vector<unsigned char> rows(2 * (1 + rowBytes) + 16, 0);
    unsigned char* row = rows.data();
    unsigned char* above = rows.data() + 1 + rowBytes;  // zeros above the first row
    std::uint32_t adler = 1;
    for (std::uint32_t y = 0; y < height; ++y) {
        z.next_out = row;
        z.avail_out = static_cast<uInt>(1 + rowBytes);
        while (z.avail_out > 0) {
            feed();
            const int result = inflate(&z, Z_NO_FLUSH);
            if (result == Z_STREAM_END && z.avail_out > 0) return std::nullopt;  // too little data
            if (result != Z_OK && result != Z_STREAM_END) return std::nullopt;
            if (result == Z_OK && z.avail_in == 0 && piece == data.size() && z.avail_out > 0) return std::nullopt;
        }
        if (options.checksums) adler = Png::adler32(adler, row, 1 + rowBytes);
        if (!unfilter(row[0], row + 1, above + 1, rowBytes, bpp)) return std::nullopt;
        toWords(row + 1, reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y))), width, alpha);
        std::swap(row, above);
    }
    // The stream must end right after the last row, with its checksum.
    unsigned char spare;
    z.next_out = &spare;
    z.avail_out = 1;
    int result = Z_OK;
    while (result == Z_OK && z.avail_out == 1) {
        feed();
        if (z.avail_in == 0 && piece == data.size()) return std::nullopt;
        result = inflate(&z, Z_NO_FLUSH);
    }
    if (result != Z_STREAM_END || z.avail_out != 1) return std::nullopt;
    unsigned char check[4];
    for (unsigned char& c : check) {
        feed();
        if (z.avail_in == 0) return std::nullopt;
        c = *z.next_in++;
        --z.avail_in;
    }
    const std::uint32_t stored =
        std::uint32_t(check[0]) << 24 | std::uint32_t(check[1]) << 16 | std::uint32_t(check[2]) << 8 | check[3];
    if (options.checksums && stored != adler) return std::nullopt;

    Top out;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.rows = std::move(image);
    return out;
}

}  // namespace

std::optional<Top> top(std::FILE* file, const std::function<int(int width, int height)>& rowsFor,
                       const RowReader::Options& options) {
    // The whole picture of a common kind in one pass; else libpng from the same place.
    const long start = std::ftell(file);
    if (start >= 0) {
        if (std::optional<Top> whole = quickWhole(file, rowsFor, options)) return whole;
        if (std::fseek(file, start, SEEK_SET) != 0) return std::nullopt;
    }
    const std::unique_ptr<RowReader> reader = RowReader::open(file, options);
    if (!reader) return std::nullopt;
    Top out;
    out.width = reader->width();
    out.height = reader->height();
    const int rows = rowsFor(out.width, out.height);
    if (rows <= 0) return out;
    if (rows > out.height) return std::nullopt;
    QImage image = reader->bitmap(rows);
    if (image.isNull() || !reader->read(image.bits(), image.bytesPerLine(), rows)) return std::nullopt;
    out.rows = std::move(image);
    return out;
}

}  // namespace veltrix::PngReader
