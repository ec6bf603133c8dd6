// The status-bar check: strip heights, strip masks and their cache, the
// outliers of a group and the difference of two overrides.

#include "VeltrixKit/Preflight/StatusBarCheck.h"

#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Png/PngReader.h"
#include "tests/support/ClaimedSizePng.h"
#include "tests/support/LibpngFile.h"

#include <QColorSpace>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace veltrix;
using Mask = StatusBarCheck::Mask;

namespace {

// StatusBarCheck::identity counts seconds from this moment, so the tests write file times as
// offsets from it: referenceDate + 100 appears as 100.0 in the identity.
constexpr time_t referenceDate = 978307200;  // 2001-01-01 00:00:00 UTC

QImage uniform(int width, int height, QColor color = QColor(250, 250, 250)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// A largest-iPhone screenshot whose status bar shows a time and a battery
// filled to `battery` percent; the rest of the screen is the same in all.
QImage screenshot(const QString& time, int battery = 100) {
    // At this size the strip is the top 157 rows. The clock, signal bars and battery lie within it
    // and outside the middle band, so each can show up in the mask.
    QImage image = uniform(1290, 2796);
    QPainter p(&image);
    p.setPen(Qt::black);
    QFont font("Inter");
    font.setPixelSize(54);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(90, 40, 300, 90), Qt::AlignLeft | Qt::AlignVCenter, time);
    p.drawRect(1080, 62, 110, 48);
    // The fill is a share of 102 pixels: a battery of 40 gives 102 * 40 / 100 = 40 pixels, and 100
    // gives the full width.
    p.fillRect(1084, 66, 102 * battery / 100, 40, Qt::black);
    // Each bar is 12 pixels taller and starts 12 higher than the one before, so all four end at
    // row 110: the last starts at 64 and is 46 tall.
    for (int bar = 0; bar < 4; ++bar) p.fillRect(880 + bar * 30, 100 - bar * 12, 20, 10 + bar * 12, Qt::black);
    p.fillRect(0, 400, 1290, 600, QColor(47, 125, 79));  // content below the strip
    return image;
}

Mask maskOf(const QImage& image) {
    const auto mask = StatusBarCheck::mask(image);
    EXPECT_TRUE(mask);
    return mask.value_or(Mask{});
}

// A w × h mask with the given bits set.
Mask maskWith(int w, int h, const std::vector<int>& ones) {
    // Bit i is the pixel at column i % w of row i / w. The indexes must be below w * h, as the
    // vector's operator[] checks nothing.
    std::vector<bool> bits(static_cast<std::size_t>(w * h), false);
    for (int i : ones) bits[static_cast<std::size_t>(i)] = true;
    return Mask(w, h, bits);
}

void setTime(const std::string& path, time_t seconds, long nanoseconds) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

void writeFile(const std::string& path, const QByteArray& bytes) {
    // The file is closed, and its buffer written out, when `file` goes out of scope at the end. A
    // caller that wants a certain modification time must therefore set it after this call.
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Same length, not an image.
void overwriteWithJunk(const std::string& path) {
    // The size is read before writeFile opens the file with Truncate, since arguments are
    // evaluated before the call. Size is half of the file's identity, so keeping it lets a test
    // change the content unnoticed once the time is restored too.
    writeFile(path, QByteArray(QFile(QString::fromStdString(path)).size(), 'x'));
}

// A PNG of one kind, as other encoders write them.
struct PngKind {
    const char* name;
    int colorType;
    int bitDepth;
    bool partial = true;  // read strip by strip, not left to a whole decode
    bool interlaced = false;
    bool transparentColour = false;  // a tRNS chunk
    bool sRGB = false;
    double gamma = 0;
    bool chromaticities = false;
    bool icc = false;
};

// Random samples (palette indices within the palette), so that any mix-up of
// channels, byte order or rows changes the pixels.
bool writePng(const std::string& path, const PngKind& kind, int width, int height) {
    const int channels = kind.colorType == PNG_COLOR_TYPE_RGB_ALPHA    ? 4
                         : kind.colorType == PNG_COLOR_TYPE_RGB        ? 3
                         : kind.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                       : 1;
    // Rounds up to whole bytes for samples smaller than a byte: 200 pixels of a 4-bit palette take
    // (200 * 1 * 4 + 7) / 8 = 100 bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * channels * kind.bitDepth + 7) / 8;
    // An 8-bit palette has just 200 entries, so its indices are drawn modulo 200 below. At lower
    // depths the palette has an entry for each value the bits can form, and any random byte is
    // valid.
    const int paletteSize = kind.bitDepth == 8 ? 200 : 1 << kind.bitDepth;
    // The seed depends on colour type and depth alone, so a failing picture comes out the same on
    // the next run.
    std::mt19937 random(static_cast<unsigned>(kind.colorType * 100 + kind.bitDepth));
    std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(height), std::vector<png_byte>(rowBytes));
    for (auto& row : rows)
        for (auto& byte : row)
            byte = static_cast<png_byte>(kind.colorType == PNG_COLOR_TYPE_PALETTE && kind.bitDepth == 8
                                             ? random() % static_cast<unsigned>(paletteSize)
                                             : random() % 256);
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    std::vector<png_color> palette(static_cast<std::size_t>(paletteSize));
    // Half as many alpha values as colours: PNG lets the list stop early, and the remaining
    // colours are opaque.
    std::vector<png_byte> alpha(static_cast<std::size_t>(paletteSize / 2));
    for (auto& c : palette)
        c = {static_cast<png_byte>(random()), static_cast<png_byte>(random()), static_cast<png_byte>(random())};
    for (auto& a : alpha) a = static_cast<png_byte>(random());
    png_color_16 colour{};
    // The transparent colour is taken from the first bytes of the first row, so in an 8-bit grey
    // or RGB picture the top left pixel matches it and the strip has a transparent pixel. The
    // modulo keeps the index inside very short rows.
    colour.gray = static_cast<png_uint_16>(rows[0][0]);
    colour.red = rows[0][0], colour.green = rows[0][1 % rowBytes], colour.blue = rows[0][2 % rowBytes];
    const QByteArray icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();

    return veltrix::testing::writeWithLibpng(
        path,
        [&](png_structp png, png_infop info) {
            // The header comes first because libpng checks palette and transparency against the
            // colour type and depth set here.
            png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), kind.bitDepth,
                         kind.colorType, kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
                png_set_PLTE(png, info, palette.data(), paletteSize);
                if (kind.transparentColour)
                    png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
            } else if (kind.transparentColour) {
                png_set_tRNS(png, info, nullptr, 0, &colour);
            }
            if (kind.sRGB) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
            if (kind.gamma > 0) png_set_gAMA(png, info, kind.gamma);
            if (kind.chromaticities)
                png_set_cHRM(png, info, 0.3127, 0.3290, 0.64, 0.33, 0.21, 0.71, 0.15, 0.06);  // wide-gamut primaries
            if (kind.icc)
                png_set_iCCP(png, info, "Display P3", PNG_COMPRESSION_TYPE_BASE,
                             reinterpret_cast<png_const_bytep>(icc.constData()), static_cast<png_uint_32>(icc.size()));
        },
        [&](png_structp png) { png_write_image(png, pointers.data()); });
}

std::optional<PngReader::Top> topOf(const std::string& path, int rows) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    return PngReader::top(file.get(), [rows](int, int) { return rows; });
}

}  // namespace

TEST(StatusBarCheck, StripHeight) {
    // Results are rounded to the nearest row: 2796 * 0.056 = 156.6 gives 157, and 2732 * 0.0185 =
    // 50.5 gives 51. The 50 x 80 picture uses the smaller factor, as 80 * 0.0185 = 1.48 gives 1.
    // An empty picture gives 0.
    const struct {
        int width, height, expected;
    } cases[] = {
        {1290, 2796, 157},  // tall phone: 5.6 percent
        {2048, 2732, 51},   // iPad: 1.85 percent
        {2796, 1290, 72},   // landscape phone: the aspect counts, the factor applies to the height
        {1320, 2868, 161}, {50, 80, 1}, {0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatusBarCheck::stripHeight(c.width, c.height), c.expected) << c.width << " x " << c.height;
}

TEST(StatusBarCheck, MaskSizeFollowsTheStripAtHalfResolution) {
    // Both sides are halved and rounded down: 1290 and 157 become 645 and 78. A width of 1 stays 1
    // instead of falling to 0, and a strip of 6 rows gives 3.
    const struct {
        int width, height, maskWidth, maskHeight;
    } cases[] = {{1290, 2796, 645, 78}, {2048, 2732, 1024, 25}, {1, 100, 1, 3}};
    for (const auto& c : cases) {
        const Mask mask = maskOf(uniform(c.width, c.height));
        EXPECT_EQ(mask.width, c.maskWidth);
        EXPECT_EQ(mask.height, c.maskHeight);
        EXPECT_EQ(mask.words.size(), static_cast<std::size_t>((c.maskWidth * c.maskHeight + 63) / 64));
        EXPECT_EQ(mask.ones(), 0u) << "a uniform strip has no foreground";
    }
    // A light and a black picture are at distance 0, as a mask records what stands out from its
    // row, not the colour.
    EXPECT_EQ(maskOf(uniform(1290, 2796)).distance(maskOf(uniform(1290, 2796, Qt::black))), 0.0);
}

TEST(StatusBarCheck, NoMaskForATinyStripOrNoImage) {
    EXPECT_FALSE(StatusBarCheck::mask(uniform(50, 80)));    // strip of 1 pixel
    EXPECT_FALSE(StatusBarCheck::mask(uniform(200, 200)));  // strip of 4 pixels
    EXPECT_TRUE(StatusBarCheck::mask(uniform(200, 300)));   // strip of 6 pixels
    EXPECT_FALSE(StatusBarCheck::mask(QImage()));
}

TEST(StatusBarCheck, ForegroundAgainstEachRowsBackgroundOutsideTheMiddleBand) {
    QImage image = uniform(1290, 2796, QColor(240, 240, 240));
    QPainter p(&image);
    p.fillRect(100, 40, 40, 40, Qt::black);               // left: foreground
    p.fillRect(600, 40, 40, 40, Qt::black);               // middle band (412 to 798 at full size): never foreground
    p.fillRect(0, 120, 1290, 20, Qt::black);              // a whole-width line is its rows' background
    // The difference is summed over the three channels: 3 * (240 - 200) = 120 counts, while 3 *
    // (240 - 215) = 75 on the next line doesn't.
    p.fillRect(1000, 10, 20, 10, QColor(200, 200, 200));  // 120 from the background: foreground
    p.fillRect(1100, 10, 20, 10, QColor(215, 215, 215));  // 75 from the background: not
    p.end();
    const Mask mask = maskOf(image);
    const auto bit = [&](int x, int y) {
        const int i = y * mask.width + x;
        return (mask.words[static_cast<std::size_t>(i / 64)] >> (i % 64)) & 1;
    };
    // Mask coordinates are half those of the picture: (60, 30) is pixel (120, 60) in the left
    // square, (310, 30) is (620, 60) in the middle one, (10, 65) is (20, 130) on the line, and
    // (505, 7) and (555, 7) fall in the two grey patches.
    EXPECT_EQ(bit(60, 30), 1u);
    EXPECT_EQ(bit(310, 30), 0u);
    EXPECT_EQ(bit(10, 65), 0u);
    EXPECT_EQ(bit(505, 7), 1u);
    EXPECT_EQ(bit(555, 7), 0u);
    EXPECT_EQ(bit(5, 5), 0u);
}

TEST(StatusBarCheck, MaskPacksBitsRowByRowLeastSignificantFirst) {
    EXPECT_EQ(maskWith(3, 2, {0, 5}).words, (std::vector<std::uint64_t>{0b100001}));
    // 13 * 5 = 65 bits need a second word: bit 63 is the top of the first, bit 64 the lowest of
    // the second.
    EXPECT_EQ(maskWith(13, 5, {63, 64}).words, (std::vector<std::uint64_t>{std::uint64_t{1} << 63, 1}));
    EXPECT_EQ(Mask(0, 0, {}).words.size(), 0u);
}

TEST(StatusBarCheck, Distance) {
    // The distance is the number of differing bits over the bits set in either mask: {1, 2, 3} and
    // {2, 3, 4} differ in 1 and 4 out of four, which gives 0.5. Two empty masks give 0 instead of
    // dividing by zero, and a different size gives 1 even where the bit counts match, as in 8 x 8
    // and 4 x 16.
    const struct {
        const char* name;
        Mask a, b;
        double expected;
    } cases[] = {
        {"both empty", maskWith(8, 8, {}), maskWith(8, 8, {}), 0},
        {"same bits", maskWith(8, 8, {1, 2, 3}), maskWith(8, 8, {1, 2, 3}), 0},
        {"two of four differ", maskWith(8, 8, {1, 2, 3}), maskWith(8, 8, {2, 3, 4}), 0.5},
        {"disjoint", maskWith(8, 8, {1}), maskWith(8, 8, {2}), 1},
        {"other width", maskWith(8, 8, {}), maskWith(4, 16, {}), 1},
        {"other height", maskWith(8, 8, {}), maskWith(8, 9, {}), 1},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.a.distance(c.b), c.expected) << c.name;
}

TEST(StatusBarCheck, HashIsFnv1aOverTheWords) {
    EXPECT_EQ(Mask(0, 0, {}).hash(), 14695981039346656037ULL);
    // One word of value 1 goes through a single round: the starting value xor 1, times the prime.
    // The word is folded in whole, not byte by byte, and width and height don't enter.
    EXPECT_EQ(maskWith(1, 1, {0}).hash(), 0xaf63bc4c8601b62cULL);
    EXPECT_NE(maskWith(8, 8, {1}).hash(), maskWith(8, 8, {2}).hash());
}

TEST(StatusBarCheck, TheCaptureWithAnotherClockIsTheOutlier) {
    const Mask usual = maskOf(screenshot("9:41"));
    const Mask again = maskOf(screenshot("9:41"));
    const Mask other = maskOf(screenshot("10:09", 40));
    // The outlier result below makes sense just when the two status bars differ by more than the
    // limit, so that is checked first.
    ASSERT_GT(other.distance(usual), StatusBarCheck::outlierDistance);
    EXPECT_EQ(usual.distance(again), 0.0);

    const auto outliers = StatusBarCheck::outliers({{"a", usual}, {"b", other}, {"c", again}}, std::nullopt);
    EXPECT_EQ(outliers, (StatusBarCheck::Outliers{{"b", "a"}}));
}

TEST(StatusBarCheck, Outliers) {
    const Mask plain = maskWith(10, 10, {1, 2, 3, 4, 5, 6});
    const Mask near = maskWith(10, 10, {1, 2, 3, 4, 5, 6, 7});  // 1 of 7: not an outlier
    // Shares three bits with `plain`: six of the nine bits set in either differ, a distance of
    // 0.67.
    const Mask far = maskWith(10, 10, {1, 2, 3, 40, 41, 42});
    std::vector<int> many;
    for (int i = 0; i < 30; ++i) many.push_back(i);
    const Mask dense = maskWith(10, 10, many);  // 30 percent: left out
    const Mask small = maskWith(5, 5, {1, 2, 3});
    // The outcome maps each outlier to the reference it is compared with. In a group of two
    // neither can be outvoted, so both are listed, each naming the other. In the last row the two
    // voters agree on bits 1, 2 and 3 alone and each has three more, so even the reference "a" is
    // far from what the group agrees on and is listed under its own name.
    const struct {
        const char* name;
        StatusBarCheck::Masks masks;
        StatusBarCheck::Outliers expected;
    } cases[] = {
        {"none", {}, {}},
        {"one", {{"a", plain}}, {}},
        {"two alike", {{"a", plain}, {"b", near}}, {}},
        {"two that differ name each other", {{"a", plain}, {"b", far}}, {{"a", "b"}, {"b", "a"}}},
        {"the dense one takes no part", {{"a", plain}, {"d", dense}}, {}},
        {"the dense one is left out before comparing",
         {{"d", dense}, {"a", plain}, {"b", far}},
         {{"a", "b"}, {"b", "a"}}},
        {"three: the odd one out", {{"a", plain}, {"b", far}, {"c", near}}, {{"b", "a"}}},
        {"equal distances: the first is the reference", {{"b", far}, {"a", plain}, {"c", plain}}, {{"b", "a"}}},
        // Only the most common size votes; the other size is counted but always far.
        {"another size", {{"a", plain}, {"s", small}, {"c", plain}}, {{"s", "a"}}},
        {"one odd size first: the rest still agree", {{"s", small}, {"a", plain}, {"c", plain}}, {{"s", "a"}}},
        // Two voters of the common size cannot reach a majority of three where they differ.
        {"all unlike: even the reference",
         {{"s", small}, {"a", plain}, {"b", far}},
         {{"s", "a"}, {"a", "a"}, {"b", "a"}}},
    };
    // Without a key each row is computed; a shared key would bring back the result of an earlier
    // row.
    for (const auto& c : cases) EXPECT_EQ(StatusBarCheck::outliers(c.masks, std::nullopt), c.expected) << c.name;
}

TEST(StatusBarCheck, OutliersAreCachedByKey) {
    const Mask plain = maskWith(10, 10, {1, 2, 3});
    const Mask far = maskWith(10, 10, {40, 41, 42});
    const StatusBarCheck::Outliers differ{{"a", "b"}, {"b", "a"}};
    // The key has to change whenever the masks do, since the cache doesn't compare them. The calls
    // below reuse it with other masks to show that the stored result comes back.
    const std::string key = "/out|phone|light|a@1.0/1|b@1.0/2";
    EXPECT_EQ(StatusBarCheck::outliers({{"a", plain}, {"b", far}}, key), differ);
    // The same key comes back with the stored map, whatever the masks.
    EXPECT_EQ(StatusBarCheck::outliers({{"a", plain}, {"b", plain}}, key), differ);
    EXPECT_TRUE(StatusBarCheck::outliers({{"a", plain}, {"b", plain}}, std::nullopt).empty());
    // Past 64 keys the cache starts again, so the first key is computed anew.
    for (int i = 0; i < 70; ++i) StatusBarCheck::outliers({{"a", plain}}, key + "#" + std::to_string(i));
    EXPECT_TRUE(StatusBarCheck::outliers({{"a", plain}, {"b", plain}}, key).empty());
}

TEST(StatusBarCheck, IdentityIsTimeSinceTwoThousandOneAndSize) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("shot.png").toStdString();
    writeFile(path, "12345");
    setTime(path, referenceDate + 10, 500000000);
    EXPECT_EQ(StatusBarCheck::identity(path), "10.5/5");
    setTime(path, referenceDate + 100, 0);
    EXPECT_EQ(StatusBarCheck::identity(path), "100.0/5");
    // Before the reference date the nanoseconds still count forwards: -2 + 0.25 = -1.75.
    setTime(path, referenceDate - 2, 250000000);
    EXPECT_EQ(StatusBarCheck::identity(path), "-1.75/5");
    EXPECT_FALSE(StatusBarCheck::identity(dir.filePath("missing.png").toStdString()));
}

TEST(StatusBarCheck, MaskOfAFile) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("shot.png").toStdString();
    const QImage image = screenshot("9:41");
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    const auto masked = StatusBarCheck::mask(std::filesystem::path(path));
    ASSERT_TRUE(masked);
    // PNG is lossless, so the mask read from the file equals the one of the picture in memory. The
    // second half of the pair is the file's identity.
    EXPECT_EQ(masked->first, maskOf(image));
    EXPECT_EQ(masked->second, StatusBarCheck::identity(path));

    EXPECT_FALSE(StatusBarCheck::mask(std::filesystem::path(dir.filePath("missing.png").toStdString())));
    const std::string text = dir.filePath("notes.png").toStdString();
    writeFile(text, "not an image");
    EXPECT_FALSE(StatusBarCheck::mask(std::filesystem::path(text)));
    const std::string tiny = dir.filePath("tiny.png").toStdString();
    ASSERT_TRUE(uniform(50, 80).save(QString::fromStdString(tiny), "PNG"));
    EXPECT_FALSE(StatusBarCheck::mask(std::filesystem::path(tiny)));
}

TEST(StatusBarCheck, AFileOfUnchangedTimeAndSizeIsNotDecodedAgain) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("shot.png").toStdString();
    ASSERT_TRUE(screenshot("9:41").save(QString::fromStdString(path), "PNG"));
    // The time is set by hand so that the same identity can be restored after the file is
    // overwritten, which would otherwise give it the current time.
    setTime(path, referenceDate + 1000, 0);
    const auto first = StatusBarCheck::mask(std::filesystem::path(path));
    ASSERT_TRUE(first);

    // Junk of the same size and time: the cached mask still answers.
    overwriteWithJunk(path);
    setTime(path, referenceDate + 1000, 0);
    EXPECT_EQ(StatusBarCheck::mask(std::filesystem::path(path)), first);

    // A new time makes it read again, and junk has no mask.
    setTime(path, referenceDate + 2000, 0);
    EXPECT_FALSE(StatusBarCheck::mask(std::filesystem::path(path)));

    // Rewritten as an image with another status bar: masked anew.
    ASSERT_TRUE(screenshot("10:09").save(QString::fromStdString(path), "PNG"));
    setTime(path, referenceDate + 3000, 0);
    const auto rewritten = StatusBarCheck::mask(std::filesystem::path(path));
    ASSERT_TRUE(rewritten);
    EXPECT_NE(rewritten->first, first->first);
}

TEST(StatusBarCheck, TheMaskCacheForgetsTheOldestPathBeyondItsLimit) {
    QTemporaryDir dir;
    // 100 rows give a strip of 6, enough for a mask, while the 2001 files stay small to write and
    // decode.
    const QImage small = uniform(10, 100);
    std::vector<std::string> paths;
    // The <= makes one file more than the cache holds, which is what forces a single path out.
    for (int i = 0; i <= StatusBarCheck::maskCacheLimit; ++i) {
        paths.push_back(dir.filePath(QString("shot-%1.png").arg(i)).toStdString());
        ASSERT_TRUE(small.save(QString::fromStdString(paths.back()), "PNG"));
        setTime(paths.back(), referenceDate + 5000, 0);
    }
    // The first two files become junk under an unchanged identity after they were masked, so from
    // now on only the cache can still give a mask for them.
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(StatusBarCheck::mask(std::filesystem::path(paths[i])));
        overwriteWithJunk(paths[i]);
        setTime(paths[i], referenceDate + 5000, 0);
    }
    for (std::size_t i = 2; i < paths.size(); ++i) ASSERT_TRUE(StatusBarCheck::mask(std::filesystem::path(paths[i])));
    // 2001 paths were stored: the first was dropped and is read (as junk) again,
    // the second is still cached.
    EXPECT_FALSE(StatusBarCheck::mask(std::filesystem::path(paths[0])));
    // Asked after the failed read of the first path, which must not have cost the second its
    // place.
    EXPECT_TRUE(StatusBarCheck::mask(std::filesystem::path(paths[1])));
}

TEST(StatusBarCheck, Difference) {
    // A field set to an empty string counts as set and differs from an unset one, which reads as
    // "unset". The row with every field fills StatusBar by position, so it depends on the order of
    // its members.
    const struct {
        const char* name;
        StatusBar capture, reference;
        std::string expected;
    } cases[] = {
        {"the same", {.time = "9:41"}, {.time = "9:41"}, ""},
        {"both empty", {}, {}, ""},
        {"Wi-Fi bars", {.wifiBars = 3}, {.wifiBars = 2}, "Wi-Fi bars 3, not 2"},
        {"carrier unset", {}, {.operatorName = "Moss"}, "carrier unset, not Moss"},
        {"an empty carrier is set", {.operatorName = ""}, {}, "carrier , not unset"},
        {"time and battery level",
         {.time = "9:41", .batteryLevel = 100},
         {.time = "10:09"},
         "time 9:41, not 10:09; battery level 100, not unset"},
        {"every field in order",
         {"9:41", "2026-01-13", "wifi", "active", 3, "active", 4, "Moss", "charged", 100},
         {"10:09", "2026-01-14", "5g", "failed", 1, "searching", 2, "Fern", "charging", 50},
         "time 9:41, not 10:09; date 2026-01-13, not 2026-01-14; network wifi, not 5g; Wi-Fi active, not failed; "
         "Wi-Fi bars 3, not 1; cellular active, not searching; cellular bars 4, not 2; carrier Moss, not Fern; "
         "battery charged, not charging; battery level 100, not 50"},
    };
    for (const auto& c : cases) EXPECT_EQ(StatusBarCheck::difference(c.capture, c.reference), c.expected) << c.name;
}

// Only the strip is decoded from a PNG, with the pixels a whole decode gives:
// format, colour table, colour space and values; the kinds left to a whole
// decode give the same too.
TEST(StatusBarCheck, AStripDecodedAloneIsTheTopOfTheWholePicture) {
    // Filled by position: after name, colour type and bit depth come partial, interlaced,
    // transparentColour, sRGB, gamma, chromaticities and icc.
    const PngKind kinds[] = {
        {"RGB", PNG_COLOR_TYPE_RGB, 8},
        {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {"RGB with a transparent colour", PNG_COLOR_TYPE_RGB, 8, true, false, true},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {"grey", PNG_COLOR_TYPE_GRAY, 8},
        {"16-bit grey", PNG_COLOR_TYPE_GRAY, 16},
        {"16-bit RGB", PNG_COLOR_TYPE_RGB, 16},
        {"16-bit RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 16},
        {"16-bit grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
        {"palette with alpha", PNG_COLOR_TYPE_PALETTE, 8, true, false, true},
        {"4-bit palette", PNG_COLOR_TYPE_PALETTE, 4},
        {"2-bit palette", PNG_COLOR_TYPE_PALETTE, 2},
        {"sRGB mark", PNG_COLOR_TYPE_RGB, 8, true, false, false, true},
        {"gamma alone", PNG_COLOR_TYPE_RGB, 8, true, false, false, false, 0.55},
        {"gamma and primaries", PNG_COLOR_TYPE_RGB, 8, true, false, false, false, 0.45455, true},
        {"ICC profile", PNG_COLOR_TYPE_RGB, 8, true, false, false, false, 0, false, true},
        {"ICC profile over sRGB and gamma", PNG_COLOR_TYPE_RGB_ALPHA, 16, true, false, false, true, 0.45455, false,
         true},
        {"interlaced", PNG_COLOR_TYPE_RGB, 8, false, true},
        {"1-bit palette", PNG_COLOR_TYPE_PALETTE, 1, false},
        {"4-bit grey", PNG_COLOR_TYPE_GRAY, 4, false},
        {"grey with a transparent colour", PNG_COLOR_TYPE_GRAY, 8, false, false, true},
    };
    QTemporaryDir dir;
    constexpr int width = 200, height = 420;
    const int rows = StatusBarCheck::stripHeight(width, height);
    for (const PngKind& kind : kinds) {
        const std::string path = dir.filePath("shot.png").toStdString();
        ASSERT_TRUE(writePng(path, kind, width, height)) << kind.name;
        const QImage whole = Images::load(path);
        const QImage expected = whole.copy(0, 0, width, rows);
        const std::optional<QImage> strip = StatusBarCheck::strip(path);
        ASSERT_TRUE(strip) << kind.name;
        EXPECT_EQ(strip->format(), expected.format()) << kind.name;
        EXPECT_EQ(strip->colorTable(), expected.colorTable()) << kind.name;
        EXPECT_EQ(strip->colorSpace(), expected.colorSpace()) << kind.name;
        EXPECT_TRUE(*strip == expected) << kind.name;
        EXPECT_EQ(StatusBarCheck::stripMask(*strip), StatusBarCheck::mask(whole)) << kind.name;

        const auto top = topOf(path, rows);
        // strip() gives a picture for each of these kinds, as it falls back to a whole decode.
        // This check tells whether the strip reader itself took the file, so `partial` must match
        // it exactly.
        EXPECT_EQ(top.has_value(), kind.partial) << kind.name;
        if (top) {
            EXPECT_EQ(top->rows.height(), rows) << kind.name;
        }
    }
}

TEST(StatusBarCheck, AStripReaderTakesOnlyPngsAndTheRowsAskedFor) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("shot.png").toStdString();
    ASSERT_TRUE(screenshot("9:41").save(QString::fromStdString(path), "PNG"));
    const auto top = topOf(path, 3);
    ASSERT_TRUE(top);
    EXPECT_EQ(std::pair(top->width, top->height), std::pair(1290, 2796));
    EXPECT_EQ(top->rows.size(), QSize(1290, 3));
    // Asking for no rows still succeeds, with a null picture, while one row more than the 2796
    // there are is refused.
    const auto none = topOf(path, 0);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->rows.isNull());
    EXPECT_FALSE(topOf(path, 2797));

    const std::string jpeg = dir.filePath("shot.jpg").toStdString();
    ASSERT_TRUE(screenshot("9:41").save(QString::fromStdString(jpeg), "JPEG"));
    EXPECT_FALSE(topOf(jpeg, 3));
    // Other formats are decoded whole, as before.
    const std::optional<QImage> strip = StatusBarCheck::strip(jpeg);
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->height(), StatusBarCheck::stripHeight(1290, 2796));
    // A PNG cut short inside the strip is left to the whole decode, which fails.
    const QByteArray bytes = [&] {
        // The first 200 bytes keep the start of the file and lose most of the picture data.
        QFile file(QString::fromStdString(path));
        file.open(QIODevice::ReadOnly);
        return file.read(200);
    }();
    const std::string cut = dir.filePath("cut.png").toStdString();
    writeFile(cut, bytes);
    EXPECT_FALSE(topOf(cut, 100));
    // strip() throws where the picture can't be decoded, while mask() on a file that is no image
    // gives an empty optional.
    EXPECT_ANY_THROW(StatusBarCheck::strip(cut));
}

// A screenshot whose header claims more than Veltrix draws takes no part: it
// is refused from its header, neither its strip nor the whole of it decoded.
TEST(StatusBarCheck, AScreenshotLargerThanVeltrixDrawsIsRefusedFromItsHeader) {
    QTemporaryDir dir;
    const std::filesystem::path claims = dir.filePath("claims.png").toStdString();
    const std::filesystem::path wide = dir.filePath("wide.png").toStdString();
    veltrix::testing::writeBytes(claims, veltrix::testing::pngClaiming(20000, 20000));
    // One side over the limit is enough: 400 rows are well within 16384, 20000 columns aren't.
    veltrix::testing::writeWidePng(wide, 20000, 400);
    for (const auto& [file, size] :
         {std::pair{claims, std::string("20000 \u00D7 20000")}, {wide, "20000 \u00D7 400"}}) {
        // Stays empty if nothing is thrown, and the comparison below then fails.
        std::string refusal;
        try {
            StatusBarCheck::strip(file);
        } catch (const VeltrixError& error) {
            refusal = error.description();
        }
        EXPECT_EQ(refusal, file.string() + " is " + size + " px, more than Veltrix draws (at most 16384 a side)");
        EXPECT_FALSE(StatusBarCheck::mask(file));
    }
}
