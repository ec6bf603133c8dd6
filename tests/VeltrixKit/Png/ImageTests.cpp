/*
 * Checks picture comparison, thumbnailing, opaque PNG writing and the readers' size limit, mostly
 * through the static functions of Images. Pixel tests build small buffers or pictures in memory
 * and compare exact values. File tests each work in their own temporary folder, write there, then
 * read back pixels, digests or folder names, so a stray file left by a write counts as a failure.
 * Refusals are compared by their full message, path included, so rewording an error breaks these
 * tests.
 */
#include "VeltrixKit/Core/FileErrorText.h"
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Project/VeltrixError.h"

#include <QPainter>
#include <QTemporaryDir>

#include "ImageFolderEntries.h"
#include "tests/support/ClaimedSizePng.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace veltrix;
namespace fs = std::filesystem;

namespace {

// Rows are packed without padding, four bytes a pixel in the order red, green, blue, alpha, which
// is what lets the tests below address a channel by plain arithmetic.
PixelBuffer solid(int w, int h, std::uint8_t g = 100) {
    PixelBuffer b{w, h, {}};
    for (int i = 0; i < w * h; ++i) b.bytes.insert(b.bytes.end(), {10, g, 30, 255});
    return b;
}

}  // namespace

TEST(Image, ComparisonCountsPixelsBeyondTheTolerance) {
    const PixelBuffer base = solid(4, 4);
    // Equal buffers give no rectangle at all, rather than an empty one.
    EXPECT_EQ(base.compared(base, 8), (PixelComparison{0.0, std::nullopt}));

    PixelBuffer changed = base;
    // The index is (row * width + column) * 4 + channel, here (2 * 4 + 1) * 4 + 1 = 37. Green goes
    // from 100 to 109, a difference of 9, just past the tolerance of 8.
    changed.bytes[(2 * 4 + 1) * 4 + 1] += 9;  // column 1, row 2, green
    // One pixel of 16 is 0.0625. The rectangle is in fractions of the picture: column 1 of 4
    // starts at 0.25, row 2 of 4 at 0.5, and one pixel is 0.25 each way.
    EXPECT_EQ(changed.compared(base, 8), (PixelComparison{0.0625, UnitRect{0.25, 0.5, 0.25, 0.25}}));
    PixelBuffer within = base;
    // A difference equal to the tolerance doesn't count as a change.
    within.bytes[1] += 8;
    EXPECT_EQ(within.changedFraction(base, 8), 0.0);
    PixelBuffer alpha = base;
    // Alpha is compared like the colours: a pixel that differs only there is changed.
    alpha.bytes[3] = 0;
    EXPECT_EQ(alpha.changedFraction(base, 8), 1.0 / 16);

    // Buffers that can't be matched pixel by pixel, by size or because the bytes are missing,
    // count as wholly changed instead of raising an error.
    EXPECT_EQ(solid(3, 4).compared(base, 8), (PixelComparison{1.0, UnitRect::whole()}));
    EXPECT_EQ((PixelBuffer{4, 4, {}}).compared(base, 8), (PixelComparison{1.0, UnitRect::whole()}));
}

TEST(Image, ThumbnailSizes) {
    struct Case {
        int w, h, divisor, tw, th;
    };
    // Sides are divided and rounded down but never below 1: 3 / 4 gives 1, and 1179 / 4 = 294.75
    // gives 294. A divisor of 0 leaves the size as it is.
    for (const Case& c : {Case{3, 3, 4, 1, 1}, Case{1179, 2556, 4, 294, 639}, Case{8, 8, 0, 8, 8}}) {
        QImage image(c.w, c.h, QImage::Format_ARGB32);
        image.fill(Qt::red);
        const PixelBuffer t = Images::thumbnail(image, c.divisor);
        EXPECT_EQ(t.width, c.tw);
        EXPECT_EQ(t.height, c.th);
        // Stops the test here on a wrong size, since the next check reads the first four bytes.
        ASSERT_EQ(t.bytes.size(), std::size_t(4 * c.tw * c.th));
        // Red must come first, whereas an ARGB32 picture on a little-endian machine holds blue
        // first in memory.
        EXPECT_EQ(std::vector<std::uint8_t>(t.bytes.begin(), t.bytes.begin() + 4),
                  (std::vector<std::uint8_t>{255, 0, 0, 255}));
    }
}

TEST(Image, OpaquePNGReplacesTheDestinationAndComposesOverBlack) {
    QTemporaryDir dir;
    const fs::path destination = fs::path(dir.path().toStdString()) / "shot.png";
    // The temporary stream closes at the end of the statement, so the old file is complete on disk
    // before it is replaced.
    std::ofstream(destination) << "old";
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixelColor(0, 0, QColor(0, 0, 0, 0));
    image.setPixelColor(1, 0, QColor(255, 255, 255, 255));

    const std::string digest = Images::writeOpaquePNG(image, destination);
    EXPECT_EQ(Images::sha256(destination), digest);
    // A single name shows that no working file stays beside the destination.
    EXPECT_EQ(veltrix::testing::folderEntries(destination.parent_path()), std::vector<std::string>{"shot.png"});
    const QImage back = Images::load(destination);
    EXPECT_FALSE(back.hasAlphaChannel());
    EXPECT_EQ(back.pixelColor(0, 0), QColor(0, 0, 0));
    EXPECT_EQ(back.pixelColor(1, 0), QColor(255, 255, 255));
    EXPECT_EQ(Images::pixelSize(destination), (PixelSize{2, 1}));
}

// A premultiplied picture, as the renderer draws them, is flattened without a
// painter: every alpha and colour gives what drawing it onto black gives, and
// the caller's picture is left as it was.
TEST(Image, PremultipliedPictureFlattensAsDrawnOntoBlack) {
    QTemporaryDir dir;
    QImage image(256, 64, QImage::Format_ARGB32_Premultiplied);
    // With x from 0 to 255, x ^ y takes each alpha from 0 to 255 once in every row. setPixel
    // stores the word as given in this format, so the colour has to be premultiplied first.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qPremultiply(qRgba(x, y * 4, 255 - x, x ^ y)));
    QImage painted(image.size(), QImage::Format_RGB32);
    painted.fill(Qt::black);
    // The temporary painter ends with the statement, so the drawing is finished before the picture
    // is read.
    QPainter(&painted).drawImage(0, 0, image);
    // A deep copy: plain assignment would share the pixels, and the comparison after the write
    // would prove less.
    const QImage kept = image.copy();

    const fs::path shared = fs::path(dir.path().toStdString()) / "shared.png";
    const fs::path moved = fs::path(dir.path().toStdString()) / "moved.png";
    Images::writeOpaquePNG(image, shared);
    EXPECT_EQ(image, kept);
    // Moved from last, as the picture isn't read again after this. Both ways of passing it must
    // give the same pixels.
    Images::writeOpaquePNG(std::move(image), moved);
    for (const fs::path& file : {shared, moved}) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(Images::load(file).convertToFormat(QImage::Format_RGB32), painted);
    }
}

TEST(Image, FailuresLeaveNothingBehind) {
    QTemporaryDir dir;
    const fs::path root(dir.path().toStdString());
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The system's reason, for the picture it was writing.
    try {
        Images::writeOpaquePNG(image, root / "missing" / "shot.png");
        FAIL() << "expected a write error";
    } catch (const FileWriteError& error) {
        // The message names the destination the caller asked for.
        EXPECT_EQ(std::string(error.what()),
                  "Couldn't write " + (root / "missing" / "shot.png").string() + ": no such file or directory.");
    }
    // The missing folder isn't created on the way to the failure.
    EXPECT_TRUE(veltrix::testing::folderEntries(root).empty());

    // A full disk (here the file-size limit) leaves the old picture, and the
    // step before the replacement never runs.
    Images::writeOpaquePNG(image, root / "shot.png");
    const std::optional<std::string> old = Images::sha256(root / "shot.png");
    // Its file has to come out larger than the 4096 bytes allowed below, or the write would
    // succeed.
    QImage large(400, 400, QImage::Format_RGB32);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) large.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
    bool replacing = false;
    try {
        // Lives only inside the try block, so it is destroyed before the handler and the later
        // file checks run.
        const veltrix::testing::FileSizeLimit full(4096);
        ASSERT_TRUE(full.inForce());
        Images::writeOpaquePNG(large, root / "shot.png", [&] { replacing = true; });
        ADD_FAILURE() << "expected a write error";
    } catch (const FileWriteError& error) {
        EXPECT_EQ(error.code(), EFBIG);
        EXPECT_EQ(std::string(error.what()), "Couldn't write " + (root / "shot.png").string() + ": file too large.");
    }
    EXPECT_FALSE(replacing);
    // Two empty digests would be equal as well; the folder check that follows shows the old file
    // is still there.
    EXPECT_EQ(Images::sha256(root / "shot.png"), old);
    EXPECT_EQ(veltrix::testing::folderEntries(root), std::vector<std::string>{"shot.png"});
    fs::remove(root / "shot.png");

    std::ofstream(root / "text.png") << "not an image";
    // Asking for the size of something that isn't a picture gives an empty result, while loading
    // it throws.
    EXPECT_FALSE(Images::pixelSize(root / "text.png"));
    EXPECT_THROW(Images::load(root / "text.png"), VeltrixError);
    EXPECT_FALSE(Images::sha256(root / "none"));
    std::ofstream(root / "empty").flush();
    // An empty file still has a digest, that of zero bytes; only the file that doesn't exist gave
    // none.
    EXPECT_EQ(Images::sha256(root / "empty"), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// A header can claim any size: a picture beyond the bound is refused from it,
// before anything is decoded, in every reader of the engine.
TEST(Image, APictureLargerThanVeltrixDrawsIsRefusedFromItsHeader) {
    QTemporaryDir dir;
    const fs::path root(dir.path().toStdString());
    using veltrix::testing::pngClaiming;
    veltrix::testing::writeBytes(root / "huge.png", pngClaiming(20000, 20000));
    // One pixel past the side limit of 16384, with the other side small.
    veltrix::testing::writeBytes(root / "tall.png", pngClaiming(40, 16385));
    // Both sides are within 16384, but 12000 * 12000 is 144 million pixels, so the area limit
    // refuses it. The 20000 square breaks both limits and is reported by its side.
    veltrix::testing::writeBytes(root / "area.png", pngClaiming(12000, 12000));
    veltrix::testing::writeWidePng(root / "wide.png", 20000);
    // Exactly at the limit, which is still allowed.
    veltrix::testing::writeWidePng(root / "edge.png", largestPictureSide);
    const std::string beyond = " px, more than Veltrix draws (at most 16384 a side)";
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"huge.png", " is 20000 \u00D7 20000" + beyond},
        {"tall.png", " is 40 \u00D7 16385" + beyond},
        {"area.png", " is 12000 \u00D7 12000 px, more than Veltrix draws (at most 100 megapixels)"},
        {"wide.png", " is 20000 \u00D7 2" + beyond},
        {"edge.png", std::nullopt},
    };
    // Turns a reader's outcome into a value: the error's text, or nothing when it finishes. Any
    // exception other than VeltrixError passes through and fails the test.
    const auto refusal = [](const std::function<void()>& read) -> std::optional<std::string> {
        try {
            read();
        } catch (const VeltrixError& error) {
            return error.description();
        }
        return std::nullopt;
    };
    for (const auto& [name, tail] : cases) {
        const fs::path file = root / name;
        // Each message starts with the file's path; no tail means the file must be accepted.
        const std::optional<std::string> expected = tail ? std::optional(file.string() + *tail) : std::nullopt;
        // Returns the error instead of throwing it, unlike the readers below.
        const std::optional<VeltrixError> refused = Images::oversized(file);
        EXPECT_EQ(refused ? std::optional(refused->description()) : std::nullopt, expected) << name;
        std::ifstream in(file, std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)), {});
        const QByteArray bytes(content.data(), static_cast<qsizetype>(content.size()));
        EXPECT_EQ(refusal([&] { Images::load(file); }), expected) << name;
        EXPECT_EQ(refusal([&] { Images::loadForDrawing(file); }), expected) << name;
        // These two get the bytes already in memory, and the path still has to appear in their
        // message.
        EXPECT_EQ(refusal([&] { Images::decode(bytes, file); }), expected) << name;
        EXPECT_EQ(refusal([&] { Images::decodeScreenshot(bytes, file, 4); }), expected) << name;
    }
    EXPECT_EQ(Images::load(root / "edge.png").width(), largestPictureSide);
    // Its header still tells its size to those who only ask for that.
    EXPECT_EQ(Images::pixelSize(root / "huge.png"), (PixelSize{20000, 20000}));
}
