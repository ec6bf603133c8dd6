#include "VeltrixKit/Png/PngReader.h"

#include "VeltrixKit/Png/HugePages.h"

#include <QByteArray>
#include <QColorSpace>
#include <QPointF>
#include <QtGlobal>

#include <csetjmp>
#include <vector>
#include <png.h>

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
    case Layout::grayscale8:
        break;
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
    QImage image(width(), rows, formatOf(state_->layout));
    if (image.isNull()) return image;
    preferHugePages(image.bits(), static_cast<std::size_t>(image.sizeInBytes()));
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

std::optional<Top> top(std::FILE* file, const std::function<int(int width, int height)>& rowsFor,
                       const RowReader::Options& options) {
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
