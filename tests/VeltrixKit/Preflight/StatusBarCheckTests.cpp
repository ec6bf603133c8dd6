// The status-bar check: strip heights, strip masks and their cache, the
// outliers of a group and the difference of two overrides.

#include "VeltrixKit/Preflight/StatusBarCheck.h"

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

using namespace veltrix;
using Mask = StatusBarCheck::Mask;

namespace {

constexpr time_t referenceDate = 978307200;  // 2001-01-01 00:00:00 UTC

QImage uniform(int width, int height, QColor color = QColor(250, 250, 250)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// A largest-iPhone screenshot whose status bar shows a time and a battery
// filled to `battery` percent; the rest of the screen is the same in all.
QImage screenshot(const QString& time, int battery = 100) {
    QImage image = uniform(1290, 2796);
    QPainter p(&image);
    p.setPen(Qt::black);
    QFont font("Inter");
    font.setPixelSize(54);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(90, 40, 300, 90), Qt::AlignLeft | Qt::AlignVCenter, time);
    p.drawRect(1080, 62, 110, 48);
    p.fillRect(1084, 66, 102 * battery / 100, 40, Qt::black);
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
    std::vector<bool> bits(static_cast<std::size_t>(w * h), false);
    for (int i : ones) bits[static_cast<std::size_t>(i)] = true;
    return Mask(w, h, bits);
}

void setTime(const std::string& path, time_t seconds, long nanoseconds) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

void writeFile(const std::string& path, const QByteArray& bytes) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Same length, not an image.
void overwriteWithJunk(const std::string& path) {
    writeFile(path, QByteArray(QFile(QString::fromStdString(path)).size(), 'x'));
}

}  // namespace

TEST(StatusBarCheck, StripHeight) {
    const struct {
        int width, height, expected;
    } cases[] = {
        {1290, 2796, 157},  // tall phone: 5.6 percent
        {2048, 2732, 51},   // iPad: 1.85 percent
        {2796, 1290, 72},   // landscape phone: the aspect counts, the factor applies to the height
        {1320, 2868, 161},
        {50, 80, 1},
        {0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatusBarCheck::stripHeight(c.width, c.height), c.expected) << c.width << " x " << c.height;
}

TEST(StatusBarCheck, MaskSizeFollowsTheStripAtHalfResolution) {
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
    EXPECT_EQ(maskOf(uniform(1290, 2796)).distance(maskOf(uniform(1290, 2796, Qt::black))), 0.0);
}

TEST(StatusBarCheck, NoMaskForATinyStripOrNoImage) {
    EXPECT_FALSE(StatusBarCheck::mask(uniform(50, 80)));  // strip of 1 pixel
    EXPECT_FALSE(StatusBarCheck::mask(uniform(200, 200)));  // strip of 4 pixels
    EXPECT_TRUE(StatusBarCheck::mask(uniform(200, 300)));  // strip of 6 pixels
    EXPECT_FALSE(StatusBarCheck::mask(QImage()));
}

TEST(StatusBarCheck, ForegroundAgainstEachRowsBackgroundOutsideTheMiddleBand) {
    QImage image = uniform(1290, 2796, QColor(240, 240, 240));
    QPainter p(&image);
    p.fillRect(100, 40, 40, 40, Qt::black);   // left: foreground
    p.fillRect(600, 40, 40, 40, Qt::black);   // middle band (412 to 798 at full size): never foreground
    p.fillRect(0, 120, 1290, 20, Qt::black);  // a whole-width line is its rows' background
    p.fillRect(1000, 10, 20, 10, QColor(200, 200, 200));  // 120 from the background: foreground
    p.fillRect(1100, 10, 20, 10, QColor(215, 215, 215));  // 75 from the background: not
    p.end();
    const Mask mask = maskOf(image);
    const auto bit = [&](int x, int y) {
        const int i = y * mask.width + x;
        return (mask.words[static_cast<std::size_t>(i / 64)] >> (i % 64)) & 1;
    };
    EXPECT_EQ(bit(60, 30), 1u);
    EXPECT_EQ(bit(310, 30), 0u);
    EXPECT_EQ(bit(10, 65), 0u);
    EXPECT_EQ(bit(505, 7), 1u);
    EXPECT_EQ(bit(555, 7), 0u);
    EXPECT_EQ(bit(5, 5), 0u);
}

TEST(StatusBarCheck, MaskPacksBitsRowByRowLeastSignificantFirst) {
    EXPECT_EQ(maskWith(3, 2, {0, 5}).words, (std::vector<std::uint64_t>{0b100001}));
    EXPECT_EQ(maskWith(13, 5, {63, 64}).words, (std::vector<std::uint64_t>{std::uint64_t{1} << 63, 1}));
    EXPECT_EQ(Mask(0, 0, {}).words.size(), 0u);
}

TEST(StatusBarCheck, Distance) {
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
    EXPECT_EQ(maskWith(1, 1, {0}).hash(), 0xaf63bc4c8601b62cULL);
    EXPECT_NE(maskWith(8, 8, {1}).hash(), maskWith(8, 8, {2}).hash());
}

TEST(StatusBarCheck, TheCaptureWithAnotherClockIsTheOutlier) {
    const Mask usual = maskOf(screenshot("9:41"));
    const Mask again = maskOf(screenshot("9:41"));
    const Mask other = maskOf(screenshot("10:09", 40));
    ASSERT_GT(other.distance(usual), StatusBarCheck::outlierDistance);
    EXPECT_EQ(usual.distance(again), 0.0);

    const auto outliers = StatusBarCheck::outliers({{"a", usual}, {"b", other}, {"c", again}}, std::nullopt);
    EXPECT_EQ(outliers, (StatusBarCheck::Outliers{{"b", "a"}}));
}

TEST(StatusBarCheck, Outliers) {
    const Mask plain = maskWith(10, 10, {1, 2, 3, 4, 5, 6});
    const Mask near = maskWith(10, 10, {1, 2, 3, 4, 5, 6, 7});  // 1 of 7: not an outlier
    const Mask far = maskWith(10, 10, {1, 2, 3, 40, 41, 42});
    std::vector<int> many;
    for (int i = 0; i < 30; ++i) many.push_back(i);
    const Mask dense = maskWith(10, 10, many);  // 30 percent: left out
    const Mask small = maskWith(5, 5, {1, 2, 3});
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
        {"the dense one is left out before comparing", {{"d", dense}, {"a", plain}, {"b", far}}, {{"a", "b"}, {"b", "a"}}},
        {"three: the odd one out", {{"a", plain}, {"b", far}, {"c", near}}, {{"b", "a"}}},
        {"equal distances: the first is the reference", {{"b", far}, {"a", plain}, {"c", plain}}, {{"b", "a"}}},
        // Only the first mask's size votes; the other size is counted but always far.
        {"another size", {{"a", plain}, {"s", small}, {"c", plain}}, {{"s", "a"}}},
        // The first size's only voter cannot reach a majority of three.
        {"all unlike: even the reference", {{"s", small}, {"a", plain}, {"b", far}},
         {{"s", "s"}, {"a", "s"}, {"b", "s"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(StatusBarCheck::outliers(c.masks, std::nullopt), c.expected) << c.name;
}

TEST(StatusBarCheck, OutliersAreCachedByKey) {
    const Mask plain = maskWith(10, 10, {1, 2, 3});
    const Mask far = maskWith(10, 10, {40, 41, 42});
    const StatusBarCheck::Outliers differ{{"a", "b"}, {"b", "a"}};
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
    const QImage small = uniform(10, 100);
    std::vector<std::string> paths;
    for (int i = 0; i <= StatusBarCheck::maskCacheLimit; ++i) {
        paths.push_back(dir.filePath(QString("shot-%1.png").arg(i)).toStdString());
        ASSERT_TRUE(small.save(QString::fromStdString(paths.back()), "PNG"));
        setTime(paths.back(), referenceDate + 5000, 0);
    }
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(StatusBarCheck::mask(std::filesystem::path(paths[i])));
        overwriteWithJunk(paths[i]);
        setTime(paths[i], referenceDate + 5000, 0);
    }
    for (std::size_t i = 2; i < paths.size(); ++i) ASSERT_TRUE(StatusBarCheck::mask(std::filesystem::path(paths[i])));
    // 2001 paths were stored: the first was dropped and is read (as junk) again,
    // the second is still cached.
    EXPECT_FALSE(StatusBarCheck::mask(std::filesystem::path(paths[0])));
    EXPECT_TRUE(StatusBarCheck::mask(std::filesystem::path(paths[1])));
}

TEST(StatusBarCheck, Difference) {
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
        {"time and battery level", {.time = "9:41", .batteryLevel = 100}, {.time = "10:09"},
         "time 9:41, not 10:09; battery level 100, not unset"},
        {"every field in order",
         {"9:41", "2026-01-13", "wifi", "active", 3, "active", 4, "Moss", "charged", 100},
         {"10:09", "2026-01-14", "5g", "failed", 1, "searching", 2, "Fern", "charging", 50},
         "time 9:41, not 10:09; date 2026-01-13, not 2026-01-14; network wifi, not 5g; Wi-Fi active, not failed; "
         "Wi-Fi bars 3, not 1; cellular active, not searching; cellular bars 4, not 2; carrier Moss, not Fern; "
         "battery charged, not charging; battery level 100, not 50"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatusBarCheck::difference(c.capture, c.reference), c.expected) << c.name;
}
