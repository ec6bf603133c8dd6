// Screenshots reduced as they are decoded, and settle waits that skip the
// decode of a repeated screenshot, against the whole decode they replace.

#include "VeltrixKit/Capture/SettleDetector.h"
#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Png/PngWriter.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/RecordFiles.h"

#include <QColorSpace>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

using namespace veltrix;
namespace fs = std::filesystem;

namespace {

// A screen with a gradient, cards and speckles, so neighbouring rows differ
// and any row a band got wrong shows in its thumbnail.
QImage paintedScreen(int width, int height, int seed, QImage::Format format = QImage::Format_RGB32) {
    QImage image(width, height, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient background(0, 0, width, height);
    background.setColorAt(0, QColor(240, 244, 236));
    background.setColorAt(1, QColor(20, 90, 60));
    p.fillRect(image.rect(), background);
    for (int y = 0; y + 40 < height; y += 57)
        p.fillRect(QRect(width / 10, y, width * 7 / 10, 40), QColor(255, 255, 255, 200));
    p.end();
    std::mt19937 random(seed);
    for (int i = 0; i < width * height / 50; ++i)
        image.setPixel(static_cast<int>(random() % width), static_cast<int>(random() % height),
                       qRgba(random() % 256, random() % 256, random() % 256,
                             format == QImage::Format_ARGB32 ? random() % 256 : 255));
    return image.convertToFormat(format);
}

// Written as the stand-in writes screenshots, or by Qt's own writer: other bytes for the same pixels.
void write(const QImage& image, const fs::path& file, bool qtWriter) {
    if (qtWriter) {
        ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
        return;
    }
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_TRUE(out);
    ASSERT_TRUE(PngWriter::write(image, out, {.sRGB = true, .alpha = image.hasAlphaChannel()}));
    std::fclose(out);
}

PixelBuffer wholeDecode(const fs::path& file) {
    return Images::thumbnail(Images::load(file), SettleDetector::thumbnailDivisor);
}
Images::DecodedScreenshot decoded(const fs::path& file) {
    return Images::decodeScreenshot(readWholeFile(file), file, SettleDetector::thumbnailDivisor);
}
PixelBuffer reduced(const fs::path& file) { return decoded(file).thumbnail; }

}  // namespace

TEST(ReducedScreenshot, EachBandedThumbnailIsTheWholeDecodesByteForByte) {
    struct Case {
        int width, height;
        QImage::Format format;
        bool qtWriter;
    };
    const Case cases[] = {
        {1320, 2868, QImage::Format_RGB32, false},   // the largest iPhone, as the stand-in writes it
        {1179, 2556, QImage::Format_RGB32, false},   // a width the divisor leaves a remainder of
        {2064, 2752, QImage::Format_RGB32, true},    // the largest iPad, by Qt's writer
        {750, 1334, QImage::Format_RGB32, false},    // a height the divisor leaves a remainder of
        {1242, 2208, QImage::Format_ARGB32, false},  // see-through pixels
        {301, 517, QImage::Format_Indexed8, true},   // a palette
        {97, 203, QImage::Format_Grayscale8, true}, {13, 17, QImage::Format_RGB32, false},
        {3, 3, QImage::Format_RGB32, false},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const fs::path file = dir.path().toStdString() + "/screen.png";
        write(paintedScreen(c.width, c.height, c.width), file, c.qtWriter);
        const PixelBuffer whole = wholeDecode(file);
        const Images::DecodedScreenshot once = decoded(file);
        EXPECT_EQ(once.thumbnail, whole);
        EXPECT_EQ(whole.width, std::max(c.width / 4, 1));
        // The picture kept for the capture is the one a second read would give.
        const QImage again = Images::loadScreenshot(file);
        EXPECT_EQ(once.picture, again);
        EXPECT_EQ(once.picture.colorSpace(), again.colorSpace());
    }
}

TEST(ReducedScreenshot, ADamagedOrForeignFileIsUnreadableAsBefore) {
    QTemporaryDir dir;
    const fs::path file = dir.path().toStdString() + "/screen.png";
    write(paintedScreen(400, 800, 1), file, false);
    QByteArray bytes = readWholeFile(file);
    std::ofstream(file, std::ios::binary).write(bytes.constData(), bytes.size() / 2);
    EXPECT_THROW(reduced(file), VeltrixError);
    std::ofstream(file, std::ios::binary) << "not a picture";
    EXPECT_THROW(reduced(file), VeltrixError);

    // A JPEG is no PNG to reduce in bands: it is decoded whole.
    const fs::path jpeg = dir.path().toStdString() + "/screen.jpg";
    ASSERT_TRUE(paintedScreen(64, 128, 2).save(QString::fromStdString(jpeg.string()), "JPG"));
    EXPECT_EQ(reduced(jpeg), wholeDecode(jpeg));
    EXPECT_EQ(decoded(jpeg).picture, Images::loadScreenshot(jpeg));
}

// Two screenshots in a row, as settle detection meets them: what it decides
// skipping the decode of a repeat and reducing in bands is what comparing
// whole decodes decides.
TEST(ReducedScreenshot, SettleDecidesOverRealPairsAsWithWholeDecodes) {
    const QImage base = paintedScreen(1320, 2868, 7);
    QImage onePixel = base;
    onePixel.setPixel(701, 1501, qRgb(255, 0, 0));  // a pixel the quarter-size filter reads
    QImage region = base;
    QPainter(&region).fillRect(QRect(100, 2000, 600, 300), QColor(30, 30, 200));
    struct Case {
        const char* name;
        QImage second;
        bool secondByQt;
    };
    const Case cases[] = {
        {"identical bytes", base, false},
        {"identical pixels, other bytes", base, true},
        {"one pixel changed", onePixel, false},
        {"a region changed", region, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const fs::path folder = dir.path().toStdString();
        const fs::path firstFile = folder / "first.png";
        const fs::path secondFile = folder / "second.png";
        write(base, firstFile, false);
        write(c.second, secondFile, c.secondByQt);
        const PixelComparison expected =
            wholeDecode(secondFile).compared(wholeDecode(firstFile), SettleDetector::tolerance);

        SettleOptions options;
        options.stableFrames = 1;
        options.minimumWait = 0;
        options.timeout = 0.5;
        options.threshold = 0;
        int taken = 0;
        std::vector<SettleProgress> frames;
        SettleDetector detector;
        detector.options = options;
        detector.takeScreenshot = [&](const fs::path& path, const Cancellation&) {
            fs::copy_file(taken++ == 0 ? firstFile : secondFile, path);
        };
        double clock = 0;
        detector.now = [&] { return clock += 0.3; };
        detector.pause = [](std::chrono::duration<double>, const Cancellation&) {};
        detector.onFrame = [&](const SettleProgress& p) { frames.push_back(p); };
        const SettleOutcome outcome = detector.waitForSettle(folder);

        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].preview, wholeDecode(firstFile));
        EXPECT_EQ(frames[1].preview, wholeDecode(secondFile));
        EXPECT_EQ(outcome.result.settled, expected.fraction == 0);
        EXPECT_EQ(outcome.result.screenshots, 2);
        EXPECT_EQ(outcome.result.changedRegion, expected.fraction == 0 ? std::nullopt : expected.region);
        // The last screenshot, decoded once, is what the capture stores.
        EXPECT_EQ(outcome.picture, Images::loadScreenshot(secondFile));
        EXPECT_EQ(expected.fraction == 0, std::string(c.name).starts_with("identical"));
    }
}
