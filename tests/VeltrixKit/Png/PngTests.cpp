// The opaque writer's files against libpng's for the same settings, byte for
// byte: renders and captures are compared by their files' digests, so a
// faster writer must not change a single byte. And the one-pass reading of
// common PNGs against Qt's own reader, with the damaged files it refuses.

#include "VeltrixKit/Png/Adler32.h"
#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Png/PngWriter.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "tests/support/LibpngFile.h"

#include <QColorSpace>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csetjmp>
#include <fstream>
#include <functional>
#include <random>

#include <png.h>
#include <zlib.h>

using namespace veltrix;

namespace {

// Flat bands, a gradient and noise, so rows differ and zlib finds both long
// matches and none.
QImage picture(int width, int height, unsigned seed, QImage::Format format) {
    QImage image(width, height, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(238, 245, 236, 255));
    gradient.setColorAt(1, QColor(31, 59, 42, 120));
    p.fillRect(image.rect(), gradient);
    for (int y = 0; y + 9 < height; y += 23) p.fillRect(QRect(width / 8, y, width / 2, 9), QColor(255, 255, 255, 200));
    p.end();
    std::mt19937 random(seed);
    for (int i = 0; i < width * height / 7; ++i)
        image.setPixel(static_cast<int>(random() % width), static_cast<int>(random() % height),
                       qRgba(random() % 256, random() % 256, random() % 256, random() % 256));
    return image.convertToFormat(format);
}

void appendTo(png_structp png, png_bytep data, png_size_t length) {
    static_cast<QByteArray*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}
void flushNothing(png_structp) {}

// What libpng writes for an RGB32 picture with the writer's settings.
QByteArray libpngFile(const QImage& rgb, int level, int strategy) {
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendTo, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rgb.width()), static_cast<png_uint_32>(rgb.height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, PngWriter::dotsPerMeterAt72, PngWriter::dotsPerMeterAt72, PNG_RESOLUTION_METER);
    png_set_filter(png, 0, PNG_FILTER_UP);
    png_set_compression_level(png, level);
    if (strategy >= 0) png_set_compression_strategy(png, strategy);
    png_write_info(png, info);
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < rgb.height(); ++y) png_write_row(png, const_cast<png_bytep>(rgb.constScanLine(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct Kind {
    int colorType;  // PNG_COLOR_TYPE_RGB or _RGBA
    int filters;    // libpng's filter choice
    bool sRGB;
    bool text;      // a tEXt chunk before the image data
    int idatBytes;  // libpng's compression buffer: the image data's chunk size
};

// A file as another program might write it: any filter, chunks of any size.
bool writeWithLibpng(const QImage& argb, const Kind& kind, const std::string& path) {
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>("Software");
    text.text = const_cast<char*>("a test");
    return veltrix::testing::writeWithLibpng(
        path,
        [&](png_structp png, png_infop info) {
            png_set_IHDR(png, info, static_cast<png_uint_32>(argb.width()), static_cast<png_uint_32>(argb.height()), 8,
                         kind.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            if (kind.sRGB) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
            if (kind.text) png_set_text(png, info, &text, 1);
            png_set_filter(png, 0, kind.filters);
            png_set_compression_buffer_size(png, static_cast<std::size_t>(kind.idatBytes));
        },
        [&](png_structp png) {
            png_set_bgr(png);
            if (kind.colorType == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0, PNG_FILLER_AFTER);
            for (int y = 0; y < argb.height(); ++y) png_write_row(png, const_cast<png_bytep>(argb.constScanLine(y)));
        });
}

QByteArray fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

void putBytes(const std::string& path, const QByteArray& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

quint32 bigEndian(const char* p) {
    return quint32(uchar(p[0])) << 24 | quint32(uchar(p[1])) << 16 | quint32(uchar(p[2])) << 8 | uchar(p[3]);
}

// The file with the last image data chunk changed by `change` and its CRC made right again.
QByteArray withLastIdat(QByteArray file, const std::function<void(QByteArray&)>& change) {
    int at = 8, last = -1;
    while (at + 8 <= file.size()) {
        const int length = static_cast<int>(bigEndian(file.constData() + at));
        if (file.mid(at + 4, 4) == "IDAT") last = at;
        at += 12 + length;
    }
    const int length = static_cast<int>(bigEndian(file.constData() + last));
    QByteArray body = file.mid(last + 8, length);
    change(body);
    QByteArray chunk = "IDAT" + body;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.constData()), static_cast<uInt>(chunk.size()));
    QByteArray framed(4, 0);
    for (int k = 0; k < 4; ++k) framed[k] = static_cast<char>(body.size() >> (24 - 8 * k));
    framed += chunk;
    for (int k = 0; k < 4; ++k) framed += static_cast<char>(crc >> (24 - 8 * k));
    return file.left(last) + framed + file.mid(last + 12 + length);
}

}  // namespace

TEST(PngReader, CommonFilesReadAsQtsReaderGivesThem) {
    const Kind kinds[] = {
        {PNG_COLOR_TYPE_RGB, PNG_FILTER_UP, false, false, 8192},
        {PNG_COLOR_TYPE_RGB, PNG_ALL_FILTERS, true, true, 8192},
        {PNG_COLOR_TYPE_RGBA, PNG_ALL_FILTERS, false, true, 8192},
        {PNG_COLOR_TYPE_RGBA, PNG_FILTER_PAETH, true, false, 8192},
        {PNG_COLOR_TYPE_RGB, PNG_FILTER_SUB | PNG_FILTER_AVG, false, false, 7},  // the zlib header split across chunks
    };
    QTemporaryDir folder;
    int n = 0;
    for (const Kind& kind : kinds) {
        for (const QSize size : {QSize(1, 1), QSize(17, 5), QSize(333, 61)}) {
            SCOPED_TRACE(n);
            const std::string path = folder.filePath(QString("%1.png").arg(n++)).toStdString();
            ASSERT_TRUE(writeWithLibpng(
                picture(size.width(), size.height(), static_cast<unsigned>(n), QImage::Format_ARGB32), kind, path));
            QImageReader qt(QString::fromStdString(path));
            const QImage expected = qt.read();
            ASSERT_FALSE(expected.isNull());
            const QImage read = Images::load(path);
            EXPECT_EQ(read.format(), expected.format());
            EXPECT_EQ(read.colorSpace(), expected.colorSpace());
            EXPECT_EQ(read, expected);
            // Read for drawing, an opaque picture skips the conversion and keeps its words.
            const QImage drawn = Images::loadForDrawing(path);
            const QImage converted = Images::forDrawing(expected);
            EXPECT_EQ(drawn.format(), converted.format());
            EXPECT_EQ(drawn, converted);
        }
    }
}

TEST(PngReader, DamagedImageDataIsRefusedAsBefore) {
    QTemporaryDir folder;
    const std::string good = folder.filePath("good.png").toStdString();
    const QImage original = picture(300, 200, 9, QImage::Format_ARGB32).convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(writeWithLibpng(original, {PNG_COLOR_TYPE_RGB, PNG_FILTER_UP, false, false, 8192}, good));
    const std::string wrongSum = folder.filePath("sum.png").toStdString();
    putBytes(wrongSum, withLastIdat(fileBytes(good), [](QByteArray& body) {
                 body[body.size() - 1] = static_cast<char>(body[body.size() - 1] ^ 0x5a);
             }));
    // The Adler-32 is looked at unless a screenshot just taken is read.
    EXPECT_THROW(Images::load(wrongSum), VeltrixError);
    EXPECT_EQ(Images::loadScreenshot(wrongSum), original);
    const std::string cut = folder.filePath("cut.png").toStdString();
    putBytes(cut, withLastIdat(fileBytes(good), [](QByteArray& body) { body.chop(body.size() / 2); }));
    EXPECT_THROW(Images::load(cut), VeltrixError);
    EXPECT_THROW(Images::loadScreenshot(cut), VeltrixError);
}

TEST(PngWriter, OpaqueFilesAreLibpngsByteForByte) {
    const struct {
        int width, height, level, strategy;
    } cases[] = {
        {1, 1, 1, -1},       // libpng's small-window case
        {60, 90, 1, -1},     // just under 16 KB of image data
        {61, 90, 1, -1},     // just over
        {333, 517, 1, -1},   // an odd width: rows not a multiple of 4 bytes
        {1320, 420, 1, -1},  // a screen's width, many IDAT chunks
        {640, 480, 2, -1},  {640, 480, 6, Z_DEFAULT_STRATEGY}, {640, 480, 3, Z_RLE}, {640, 480, 1, Z_HUFFMAN_ONLY},
    };
    for (const auto& c : cases) {
        const QImage rgb =
            picture(c.width, c.height, static_cast<unsigned>(c.width * 31 + c.level), QImage::Format_RGB32);
        const QByteArray expected = libpngFile(rgb, c.level, c.strategy);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(PngWriter::encode(rgb, {.level = c.level, .strategy = c.strategy}), expected)
            << c.width << " x " << c.height << " level " << c.level << " strategy " << c.strategy;
    }
}

TEST(PngWriter, PremultipliedOverBlackIsTheFlattenedPicture) {
    const QImage premultiplied = picture(700, 300, 7, QImage::Format_ARGB32_Premultiplied);
    QImage flattened(premultiplied.size(), QImage::Format_RGB32);
    flattened.fill(Qt::black);
    QPainter(&flattened).drawImage(0, 0, premultiplied);
    EXPECT_EQ(PngWriter::encode(premultiplied, {.overBlack = true}), libpngFile(flattened, 1, -1));

    // The file writer hands the picture over and names the written file's digest.
    QTemporaryDir folder;
    const std::filesystem::path file = folder.filePath("framed.png").toStdString();
    const std::string digest = Images::writeOpaquePNG(premultiplied, file);
    EXPECT_EQ(Images::sha256(file), digest);
    EXPECT_EQ(Images::load(file).convertToFormat(QImage::Format_RGB32), flattened);
}

TEST(PngWriter, ASinkThatRefusesStopsTheWrite) {
    const QImage rgb = picture(400, 400, 3, QImage::Format_RGB32);
    std::size_t taken = 0;
    const bool written =
        PngWriter::write(rgb, [&](const unsigned char*, std::size_t size) { return (taken += size) < 20000; }, {});
    EXPECT_FALSE(written);
}

TEST(PngWriter, AdlerIsZlibsForAnyLengthAndStart) {
    std::mt19937 random(11);
    std::vector<unsigned char> bytes(70000);
    for (auto& b : bytes) b = static_cast<unsigned char>(random() % 4 == 0 ? 255 : random());
    for (std::size_t start : {0, 1, 7, 15}) {
        for (std::size_t size : {0, 1, 15, 16, 17, 5551, 5552, 5553, 11104, 69000}) {
            const uLong expected = adler32(adler32(0, nullptr, 0), bytes.data() + start, static_cast<uInt>(size));
            EXPECT_EQ(Png::adler32(1, bytes.data() + start, size), expected) << start << " " << size;
        }
    }
    // Continued over two calls, as a writer feeds it row by row.
    const uLong whole = adler32(1, bytes.data(), 60000);
    EXPECT_EQ(Png::adler32(Png::adler32(1, bytes.data(), 12345), bytes.data() + 12345, 60000 - 12345), whole);
}
