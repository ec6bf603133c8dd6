#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Recording/SimulatorMirror.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/StandInHome.h"

#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace veltrix;

namespace {

// Builds one multipart part. The length is the body's true size unless a text is given, which lets
// a test announce a length that is wrong or not a number at all.
std::string part(const std::string& body, const std::string& length = "") {
    return "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " +
           (length.empty() ? std::to_string(body.size()) : length) + "\r\n\r\n" + body + "\r\n";
}

std::vector<std::string> texts(const std::vector<QByteArray>& pictures) {
    std::vector<std::string> out;
    for (const auto& p : pictures) out.push_back(p.toStdString());
    return out;
}

}  // namespace

TEST(MJPEGParser, SplitAnywhere) {
    const std::string stream = part("first picture") + part("second") + part("third one");
    // Cut at every point: each picture comes out once its last byte is in, never earlier.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        // A new parser for each cut, since one parser carries unfinished bytes over to its next
        // feed.
        MJPEGParser parser;
        std::vector<std::string> out = texts(parser.feed(std::string_view(stream).substr(0, cut)));
        const auto rest = texts(parser.feed(std::string_view(stream).substr(cut)));
        out.insert(out.end(), rest.begin(), rest.end());
        EXPECT_EQ(out, (std::vector<std::string>{"first picture", "second", "third one"})) << cut;
    }
    MJPEGParser bytewise;
    std::vector<std::size_t> doneAt;
    for (std::size_t i = 0; i < stream.size(); ++i)
        if (!bytewise.feed(std::string_view(stream).substr(i, 1)).empty()) doneAt.push_back(i);
    // Index of the first picture's last byte. The headers take 57 bytes and the picture 13, so it
    // is 57 + 13 - 1 = 69: the picture must come out there, without waiting for the line break or
    // the boundary after it.
    const std::size_t firstEnd = stream.find("first picture") + std::string("first picture").size() - 1;
    ASSERT_FALSE(doneAt.empty());
    EXPECT_EQ(doneAt.front(), firstEnd);
    EXPECT_EQ(doneAt.size(), 3u);
}

TEST(MJPEGParser, Headers) {
    struct Case {
        const char* name;
        std::string stream;
        std::vector<std::string> pictures;
    };
    const std::string body1234(1234, 'x');
    // Streams without a "--frame" line show that the parser goes by the Content-Length header
    // alone. A length it can't use (0, -3, 3x, or 8000001, one above the largest picture) drops
    // that part and not the stream, so the "ok" part behind it still arrives.
    const Case cases[] = {
        {"spaces around the number", "Content-Length:  1234 \r\n\r\n" + body1234, {body1234}},
        {"another header after the length", "Content-Length: 3\r\nX-Timestamp: 7\r\n\r\nabc", {"abc"}},
        {"zero", part("abc", "0") + part("ok"), {"ok"}},
        {"negative", part("abc", "-3") + part("ok"), {"ok"}},
        {"plus sign", "Content-Length: +2\r\n\r\nhi", {"hi"}},
        {"not a number", part("abc", "3x") + part("ok"), {"ok"}},
        {"too large", part("abc", "8000001") + part("ok"), {"ok"}},
        {"lower case header", "content-length: 2\r\n\r\nhi", {}},
        {"nothing before the blank line", "Content-Length:\r\n\r\n" + part("ok"), {"ok"}},
    };
    for (const Case& c : cases) {
        MJPEGParser parser;
        EXPECT_EQ(texts(parser.feed(c.stream)), c.pictures) << c.name;
    }
    // A skipped part's body is searched like any other bytes.
    MJPEGParser parser;
    // The outer part claims length 0 and is skipped, but its body is itself a whole part, so the
    // search finds "inner" there.
    EXPECT_EQ(texts(parser.feed(part(part("inner"), "0"))), std::vector<std::string>{"inner"});
}

TEST(MJPEGParser, Limits) {
    const std::string largest(MJPEGParser::largestPicture, 'j');
    MJPEGParser parser;
    // The limit is inclusive, and it applies to the picture: the buffer holds 27 bytes of header
    // on top of the 8,000,000.
    const auto pictures = parser.feed("Content-Length: 8000000\r\n\r\n" + largest);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(std::size_t(pictures[0].size()), MJPEGParser::largestPicture);

    // An incomplete part that pushes the buffer past the cap is thrown away with the rest.
    MJPEGParser overflowing;
    // 27 header bytes and 7,999,960 of the body make 7,999,987 in the buffer, still below the
    // limit. The next 20 bytes bring it to 8,000,007 with the picture still 20 bytes short, and
    // the buffer is emptied.
    EXPECT_TRUE(overflowing.feed("Content-Length: 8000000\r\n\r\n" + std::string(7'999'960, 'j')).empty());
    EXPECT_GT(overflowing.buffered(), 0u);
    EXPECT_TRUE(overflowing.feed(std::string(20, 'j')).empty());
    EXPECT_EQ(overflowing.buffered(), 0u);

    MJPEGParser lower;
    // Nine million bytes without any header must not pile up.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(lower.feed(std::string(3'000'000, 'c')).empty());
    EXPECT_LT(lower.buffered(), MJPEGParser::largestPicture);
    EXPECT_TRUE(lower.feed("").empty());
}

TEST(SimulatorMirror, ScaleText) {
    EXPECT_EQ(SimulatorMirror::scaleText(0.5), "0.5");
    // A whole number keeps its decimal place.
    EXPECT_EQ(SimulatorMirror::scaleText(1), "1.0");
    EXPECT_EQ(SimulatorMirror::scaleText(0.1), "0.1");
}

TEST(SimulatorMirror, StreamsTheStandInScreen) {
    const std::string app = veltrix::testing::buildPath("/tests/apps/TestApp.app");
    if (!veltrix::testing::StandInHome::available(app)) GTEST_SKIP() << "needs the stand-ins and the test app";
    veltrix::testing::StandInHome mac;
    mac.boot("Mirror", app);
    const std::string axe = veltrix::testing::standInTools + "/axe";
    const auto screenshot = mac.home.filePath("screen.png").toStdString();
    mac.simctl.screenshot(mac.udid, screenshot);
    const QImage full(QString::fromStdString(screenshot));
    ASSERT_FALSE(full.isNull());

    auto stream = SimulatorMirror::frames(mac.udid, axe, 10, 0.5);
    for (int i = 0; i < 3; ++i) {
        const std::optional<QByteArray> picture = stream->next();
        ASSERT_TRUE(picture);
        const QImage image = QImage::fromData(*picture, "JPEG");
        ASSERT_FALSE(image.isNull());
        // The scale of 0.5 halves both sides, measured against a screenshot of the same device.
        EXPECT_EQ(image.size(), full.size() / 2);
    }
    stream->stop();
    EXPECT_EQ(stream->next(), std::nullopt);
    // Stopping ended the tool: no stream-video process of this device is left.
    EXPECT_EQ(mac.runner->run("/usr/bin/pgrep", {"-f", "stream-video --udid " + mac.udid}).exitCode, 1);

    mac.simctl.shutdown(mac.udid);
    auto dark = SimulatorMirror::frames(mac.udid, axe, 10, 0.5);
    try {
        // Creating the stream doesn't report the dark device; the first next() does, so only that
        // call sits in the try block.
        dark->next();
        ADD_FAILURE() << "a device that is not booted streamed";
    } catch (const VeltrixError& error) {
        EXPECT_TRUE(error.is<VeltrixError::CommandFailed>()) << error.description();
    }
    mac.simctl.boot(mac.udid);
}

TEST(SimulatorMirror, MissingToolEndsAtOnce) {
    auto stream = SimulatorMirror::frames("U", "/nonexistent/axe", 10, 0.5);
    EXPECT_THROW(stream->next(), LaunchError);
}
