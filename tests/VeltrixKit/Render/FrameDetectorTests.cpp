/*
 * Checks how a device frame's screen is found and written out, from single geometry steps up to
 * whole pictures. The geometry tests feed hand-made point lists to the outline functions; the
 * detection tests then draw a small frame or mask, run the detector on it and compare corners,
 * doubts, notes and refusals. Many cases come in pairs on either side of a limit, so a changed
 * threshold fails one of the two. The last tests hand a detection to the pose writer and the
 * preview and check the files and sizes that come out.
 */
#include "FramePictures.h"

#include "RenderFixture.h"

#include "VeltrixKit/Core/NumberText.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Render/Import/FrameDetector.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace veltrix::rendertest {
namespace {

using namespace FrameDetector;

// Turns a thrown DetectionError into its text so that a refusal can be compared as a string. A
// body that doesn't throw gives "no error", which then shows up in the failed comparison; an
// exception of another type passes through and fails the test.
std::string refusal(const std::function<void()>& body) {
    try {
        body();
    } catch (const DetectionError& e) {
        return e.description();
    }
    return "no error";
}

void expectNear(QPointF p, QPointF q, double tolerance = 0.05) {
    EXPECT_NEAR(p.x(), q.x(), tolerance) << "x";
    EXPECT_NEAR(p.y(), q.y(), tolerance) << "y";
}

// ---- outline geometry

TEST(FrameGeometry, SinglePixelIsFourPointsAroundIt) {
    // The chain runs where the value crosses 128. Between the dark centre (0) and a neighbour's
    // (255) that is 128/255, about 0.502 px out, hence the tolerance of 0.01 around 0.5. Pixel
    // centres sit at +0.5, so pixel (1, 1) is centred on (1.5, 1.5).
    const Points chain = contour(
        3, 3, [](int x, int y) { return x == 1 && y == 1 ? 0.0 : 255.0; }, 128);
    ASSERT_EQ(chain.size(), 4u);
    for (const QPointF& p : chain) EXPECT_NEAR(std::hypot(p.x() - 1.5, p.y() - 1.5), 0.5, 0.01);
}

TEST(FrameGeometry, DiagonalPixelsAreJoinedByTheSaddle) {
    const Points chain = contour(
        4, 4, [](int x, int y) { return (x == 1 && y == 1) || (x == 2 && y == 2) ? 0.0 : 255.0; }, 128);
    // One pixel alone gives four points, so eight in a single chain mean that both pixels'
    // outlines were joined where their corners touch.
    EXPECT_EQ(chain.size(), 8u);
    EXPECT_GT(std::abs(polygonArea(chain)), 0.9);  // more than the two diamonds of 0.5 alone
}

TEST(FrameGeometry, SimplifyKeepsShortOutlinesAndCollapsesStraightRuns) {
    // (1, 0), (2, 0) and others here lie on straight runs, yet all eight points must come back: an
    // outline this short is returned as it is.
    const Points eight{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {2, 2}, {0, 2}};
    EXPECT_EQ(simplify(eight, 0.2), eight);
    // Each loop stops short of the corner that the next one starts with, so the 40 points form a
    // closed outline without duplicates.
    Points square;
    for (int i = 0; i < 10; ++i) square.push_back({double(i), 0});
    for (int i = 0; i < 10; ++i) square.push_back({10, double(i)});
    for (int i = 10; i > 0; --i) square.push_back({double(i), 10});
    for (int i = 10; i > 0; --i) square.push_back({0, double(i)});
    const Points simple = simplify(square, 0.2);
    EXPECT_EQ(simple, (Points{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
}

TEST(FrameGeometry, HullDensifyAndLines) {
    // Drops (1, 0), which lies on an edge, as well as (1, 1) inside.
    EXPECT_EQ(convexHull({{0, 0}, {2, 0}, {1, 0}, {2, 2}, {0, 2}, {1, 1}}), (Points{{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
    // A length of 10 in steps of at most 4 needs three pieces, and the outline counts as closed,
    // so the way back is divided too.
    EXPECT_EQ(densify({{0, 0}, {10, 0}}, 4).size(), 6u);  // 3 each way
    // The three points lie on y = x + 1, and so does (5, 6). With the same flag, points that share
    // one x give no line, so callers have to test the result before using it.
    const auto line = fitLine({{0, 1}, {1, 2}, {2, 3}}, true);
    ASSERT_TRUE(line);
    EXPECT_NEAR(line->distance({5, 6}), 0, 1e-9);
    EXPECT_FALSE(fitLine({{1, 0}, {1, 5}}, true));
}

// Walks a w × h rectangle from its top-left corner along the top, right, bottom and left sides, a
// point every half pixel, with an arc after each side. The rounding is a fraction of each
// dimension, so the arcs are elliptical when w and h differ. With rounding 0 each arc shrinks to
// repeated copies of its corner, so the fit also has to cope with duplicate points.
Points rectangleOutline(double w, double h, double degrees, double rounding = 0) {
    Points out;
    const double a = degrees * std::numbers::pi / 180;
    auto add = [&](double x, double y) {
        // Turns about the rectangle's own top-left corner, which stays at (100, 100) for every
        // angle. As y points down, positive degrees turn clockwise.
        out.push_back({100 + x * std::cos(a) - y * std::sin(a), 100 + x * std::sin(a) + y * std::cos(a)});
    };
    const double rx = rounding * w, ry = rounding * h;
    for (double x = rx; x < w - rx; x += 0.5) add(x, 0);
    for (double t = 0; t < 1; t += 0.1)
        add(w - rx + rx * std::sin(t * std::numbers::pi / 2), ry - ry * std::cos(t * std::numbers::pi / 2));
    for (double y = ry; y < h - ry; y += 0.5) add(w, y);
    for (double t = 0; t < 1; t += 0.1)
        add(w - rx + rx * std::cos(t * std::numbers::pi / 2), h - ry + ry * std::sin(t * std::numbers::pi / 2));
    for (double x = w - rx; x > rx; x -= 0.5) add(x, h);
    for (double t = 0; t < 1; t += 0.1)
        add(rx - rx * std::sin(t * std::numbers::pi / 2), h - ry + ry * std::cos(t * std::numbers::pi / 2));
    for (double y = h - ry; y > ry; y -= 0.5) add(0, y);
    for (double t = 0; t < 1; t += 0.1)
        add(rx - rx * std::cos(t * std::numbers::pi / 2), ry - ry * std::sin(t * std::numbers::pi / 2));
    return out;
}

TEST(FrameGeometry, FitQuadOfRectanglesTurnedAndRounded) {
    const Quad straight = fitQuad(rectangleOutline(60, 120, 0));
    EXPECT_NEAR(straight.rotation, 0, 1e-6);
    EXPECT_NEAR(straight.perspective, 0, 1e-6);
    EXPECT_LT(straight.wander, 0.1);
    expectNear(straight.corners[0], {100, 100});
    expectNear(straight.corners[2], {160, 220});

    const Quad turned = fitQuad(rectangleOutline(60, 120, 2));
    EXPECT_NEAR(turned.rotation, 2, 0.05);

    // Corners rounded over the outer 15 %: the sides meet outside the rounding.
    const Quad rounded = fitQuad(rectangleOutline(60, 120, 0, 0.15));
    // Rounding 0.15 takes 9 px of the width and 18 px of the height at each corner, so no outline
    // point lies near (100, 100). The corner can only come from extending the two straight sides
    // until they cross.
    expectNear(rounded.corners[0], {100, 100}, 0.1);
    expectNear(rounded.corners[1], {160, 100}, 0.1);
}

TEST(FrameGeometry, BrokenSideShowsAsWander) {
    const Points whole{{100, 100}, {160, 100}, {160, 220}, {100, 220}};
    // The right side steps 10 px inwards from y 110 to 210. All four outer corners are the same as
    // in the whole rectangle, so only the wander can tell the two apart.
    const Points notched{{100, 100}, {160, 100}, {160, 110}, {150, 110},
                         {150, 210}, {160, 210}, {160, 220}, {100, 220}};
    EXPECT_LT(fitQuad(whole).wander, 0.01);
    EXPECT_GT(fitQuad(notched).wander, 0.5);
}

TEST(FrameGeometry, GrownMovesEverySideOutwards) {
    EXPECT_EQ(grown({{0, 0}, {10, 0}, {10, 20}, {0, 20}}, 1), (Points{{-1, -1}, {11, -1}, {11, 21}, {-1, 21}}));
    // Two points enclose nothing and have no outer side, so they come back unchanged.
    EXPECT_EQ(grown({{0, 0}, {1, 1}}, 1), (Points{{0, 0}, {1, 1}}));
}

// ---- detection in pictures

TEST(FrameDetection, TransparentScreenGivesItsCorners) {
    FramePicture f(60, 100);
    f.clear(QRect(10, 10, 40, 80));
    const FrameDetection d = detect(f.image);
    EXPECT_EQ(d.imageSize, (PixelSize{60, 100}));
    // Fatal on purpose: the lines below index the corners.
    ASSERT_EQ(d.corners.size(), 4u);
    // The outline lies where the alpha crosses 254, just outside the clear pixels.
    expectNear(d.corners[0], {9.5, 9.5});
    expectNear(d.corners[1], {50.5, 9.5});
    expectNear(d.corners[2], {50.5, 90.5});
    expectNear(d.corners[3], {9.5, 90.5});
    EXPECT_TRUE(d.isConfident()) << (d.doubts.empty() ? "" : d.doubts[0]);
    EXPECT_TRUE(d.notes.empty());
    EXPECT_FALSE(d.hasOverlay);
    // Forty clear pixels measure 41 because the outline runs from the centre of the last opaque
    // pixel on one side to that on the other: the level 254 is crossed only 1/255 px from an
    // opaque centre. Hence also 53 × 21 for the 52 × 20 landscape screen further down.
    EXPECT_NEAR(d.screenSize().width(), 41, 0.1);
}

TEST(FrameDetection, Refusals) {
    const std::string noArea =
        "It has no see-through screen: nothing inside the device is transparent. Veltrix puts "
        "the capture where a frame's screen is clear.";
    // Margin 0 leaves no transparent pixel anywhere, not even a background.
    FramePicture opaque(30, 30, 0);
    EXPECT_EQ(refusal([&] { detect(opaque.image); }), noArea);
    FramePicture open(30, 30);
    open.clear(QRect(0, 10, 20, 10));  // touches the border: background
    EXPECT_EQ(refusal([&] { detect(open.image); }), noArea);
    EXPECT_EQ(refusal([] { detect(QImage()); }), "The picture is empty.");

    // A comb: every tooth pixel is on the edge.
    FramePicture comb(44, 44);
    // A spine one pixel wide joins the teeth in every second row, so this is one connected area
    // and not many small ones.
    comb.clear(QRect(3, 3, 1, 38));
    for (int y = 3; y < 41; y += 2) comb.clear(QRect(3, y, 38, 1));
    EXPECT_EQ(refusal([&] { detect(comb.image); }), "Its screen's edge is far too ragged to be a screen's.");
}

TEST(FrameDetection, AreaLimitIsTenThousand) {
    auto dotted = [](int dots) {
        // Dots sit two pixels apart, so an opaque pixel keeps each one separate. The grid has 101
        // × 101 = 10201 places, enough for 10001 dots, and margin 0 keeps a transparent background
        // out of the count.
        FramePicture f(2 * 101 + 4, 2 * 101 + 4, 0);
        for (int i = 0; i < dots; ++i) f.clear(QRect(3 + 2 * (i % 101), 3 + 2 * (i / 101), 1, 1));
        return f;
    };
    const std::string tooMany = "It has more than 10000 separate see-through areas, so it isn't a device frame.";
    EXPECT_EQ(refusal([&] { detect(dotted(10001).image); }), tooMany);
    // Only the message about the count is ruled out; 10000 dots may still be refused for another
    // reason.
    EXPECT_NE(refusal([&] { detect(dotted(10000).image); }), tooMany);
}

TEST(FrameDetection, DoubtsAndNotesTable) {
    // One drawn frame and what detection must say about it. Both lists have to match in length as
    // well, so an empty list means that nothing may be reported. The size comes last so that most
    // rows can leave it out.
    struct Case {
        std::string name;
        std::function<void(FramePicture&)> draw;
        std::vector<std::string> doubts;  // beginnings, in order
        std::vector<std::string> notes;
        QSize size{60, 110};
    };
    // The first two rows straddle the 15 % limit: 48 × 10 = 480 of the screen's 3200 pixels is 15
    // %, while 470 is 14.7 % and passes. The last row puts the same 40 × 80 screen into a larger
    // picture, where it is too small a share.
    const std::vector<Case> cases{
        {"second area at 15 %",
         [](FramePicture& f) { f.clear(QRect(10, 10, 40, 80)).clear(QRect(6, 93, 48, 10)); },
         {"It has 2 see-through areas inside the device, and the second is 15% the size of the first."},
         {}},
        {"second area at 14.7 %",
         [](FramePicture& f) { f.clear(QRect(10, 10, 40, 80)).clear(QRect(6, 93, 47, 10)); },
         {},
         {}},
        {"leaks at 254, grown at 128",
         [](FramePicture& f) {
             // A ring of alpha 200 surrounds the screen and a strip of it runs to the border. At
             // level 254 the strip counts as see-through and joins the screen to the background;
             // at 128 it counts as opaque and closes the screen off. The order matters, since each
             // call overwrites the pixels of the one before.
             f.alpha(QRect(8, 8, 44, 84), 200).clear(QRect(10, 10, 40, 80)).alpha(QRect(30, 0, 2, 9), 200);
         },
         {},
         {"The frame isn't fully opaque around the screen"}},
        {"leaks at 254 and 128, grown at 9",
         [](FramePicture& f) {
             // Alpha 100 is below 128 too, so this leak is still open at the second level and only
             // closes at 9.
             f.alpha(QRect(8, 8, 44, 84), 100).clear(QRect(10, 10, 40, 80)).alpha(QRect(30, 0, 2, 9), 100);
         },
         {},
         {"The frame isn't fully opaque around the screen"}},
        {"perspective",
         [](FramePicture& f) {
             // The top is 28 px wide and the bottom 40, both centred on x = 30, so the screen
             // narrows without being turned and no note about turning is due.
             f.cut(QPolygonF({{16, 10}, {44, 10}, {50, 90}, {10, 90}}));
         },
         {"The screen is in perspective (its corners are"},
         {}},
        {"landscape",
         [](FramePicture& f) { f.clear(QRect(4, 30, 52, 20)); },
         {"Its screen is 53 × 21 px, which isn't the shape of an iPhone or iPad screen."},
         {"The screen is landscape: it suits landscape captures."}},
        {"small",
         [](FramePicture& f) { f.clear(QRect(20, 20, 40, 80)); },
         {"The see-through area is small for a screen"},
         {},
         QSize(120, 220)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePicture f(c.size.width(), c.size.height());
        c.draw(f);
        const FrameDetection d = detect(f.image);
        ASSERT_EQ(d.doubts.size(), c.doubts.size()) << (d.doubts.empty() ? "" : d.doubts[0]);
        // Finding the text at position 0 with a search limited to 0 is a starts-with test; the
        // rest of a message may hold measured numbers.
        for (std::size_t i = 0; i < c.doubts.size(); ++i)
            EXPECT_EQ(d.doubts[i].rfind(c.doubts[i], 0), 0u) << d.doubts[i];
        ASSERT_EQ(d.notes.size(), c.notes.size()) << (d.notes.empty() ? "" : d.notes[0]);
        for (std::size_t i = 0; i < c.notes.size(); ++i) EXPECT_EQ(d.notes[i].rfind(c.notes[i], 0), 0u) << d.notes[i];
    }
}

TEST(FrameDetection, TurnedScreen) {
    FramePicture f(240, 440);
    // The last operation applies first: the rectangle is turned about its own centre at the
    // origin, then moved to the middle of the picture.
    f.cut(QTransform().translate(120, 220).rotate(2).map(QPolygonF(QRectF(-80, -160, 160, 320))));
    const FrameDetection d = detect(f.image);
    EXPECT_NEAR(d.rotation, 2, 0.15);
    EXPECT_TRUE(d.isConfident()) << (d.doubts.empty() ? "" : d.doubts[0]);
    ASSERT_EQ(d.notes.size(), 1u);
    // The text is built from the measured angle, which may differ slightly from 2.
    EXPECT_EQ(d.notes[0], "Turned " + fixedText(d.rotation, 1) + "°.");
}

TEST(FrameDetection, OpaqueIslandOfTwentyIsAnOverlay) {
    for (int pixels : {19, 20}) {
        FramePicture f(60, 110);
        f.clear(QRect(10, 10, 40, 80)).opaque(QRect(25, 30, 5, 4));
        // Clears the bottom-right pixel of the 5 × 4 island, leaving 19, one short of an overlay.
        if (pixels == 19) f.clear(QRect(29, 33, 1, 1));
        const FrameDetection d = detect(f.image);
        EXPECT_EQ(d.hasOverlay, pixels == 20) << pixels;
        EXPECT_TRUE(d.isConfident());
    }
}

TEST(FrameDetection, KnownScreenOffByMoreThanFourIsNoted) {
    FramePicture f(60, 110);
    f.clear(QRect(10, 10, 40, 80));
    EXPECT_TRUE(detect(f.image, QRectF(9.5, 9.5, 41, 81)).notes.empty());
    // The named screen keeps its size but starts at x 15.5 instead of 9.5, which puts it 6 px off.
    // The call above names the detected outline exactly and gets no note.
    const auto notes = detect(f.image, QRectF(15.5, 9.5, 41, 81)).notes;
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0],
              "The screen it names is 6 px off the see-through area in its frame; the frame's own was used, "
              "so nothing shows through.");
}

TEST(FrameDetection, PercentAndNumbers) {
    EXPECT_EQ(percent(0.37), "37%");
    EXPECT_EQ(percent(-1), "0%");
    EXPECT_EQ(percent(INFINITY), "an impossible amount");
    EXPECT_EQ(number(12.5), "12.5");
    EXPECT_EQ(number(3), "3");
    EXPECT_EQ(number(0.126), "0.13");
    // Rounds to zero, and the minus sign must go with it.
    EXPECT_EQ(number(-0.001), "0");
    EXPECT_EQ(number(0.004), "0");
}

// ---- masks

QImage maskPicture(int width, int height, const QRect& white, const QRect& island = {}) {
    QImage mask(width, height, QImage::Format_RGB32);
    mask.fill(Qt::black);
    QPainter p(&mask);
    p.fillRect(white, Qt::white);
    // Painted after the white, which would otherwise cover it. The default rectangle is null and
    // leaves the screen whole.
    if (!island.isNull()) p.fillRect(island, Qt::black);
    return mask;
}

TEST(MaskDetection, RefusalsNameTheirNumbers) {
    const QImage mask = maskPicture(60, 110, QRect(10, 10, 40, 80));
    EXPECT_EQ(refusal([&] {
                  maskRegions(mask, QRectF(10, 10, 40, 80), {58, 110});
              }),
              "Its mask is 60 × 110 px and its frame 58 × 110: they don't line up.");
    const std::string notWhite = "Its mask isn't white in the middle of the screen it names.";
    EXPECT_EQ(refusal([&] { maskRegions(mask, QRectF(0, 0, 6, 6), {60, 110}); }), notWhite);
    // This rectangle lies wholly to the right of the 60 px mask, so its middle has no pixel to
    // look at; it gets the same refusal as a black middle.
    EXPECT_EQ(refusal([&] { maskRegions(mask, QRectF(100, 10, 40, 80), {60, 110}); }), notWhite);
}

TEST(MaskDetection, IslandOfTwentyIsCutFromTheFrame) {
    for (int pixels : {19, 20}) {
        QImage mask = maskPicture(60, 110, QRect(10, 10, 40, 80), QRect(25, 30, 5, 4));
        if (pixels == 19) mask.setPixel(29, 33, qRgb(255, 255, 255));
        const FrameDetection d = detect(mask, QRectF(10, 10, 40, 80), {60, 110});
        EXPECT_EQ(d.notes.front(), "Its screen isn't see-through, so the outline is its mask's.");
        EXPECT_TRUE(d.isConfident()) << (d.doubts.empty() ? "" : d.doubts[0]);
        EXPECT_EQ(d.hasOverlay, pixels == 20);
        FramePicture frame(60, 110);
        const auto cut = maskOverlay(frame.image, mask, QRectF(10, 10, 40, 80));
        ASSERT_EQ(cut.has_value(), pixels == 20);
        if (!cut) continue;
        // Each visible pixel must lie within the 5 × 4 island and there must be 20 of them, so
        // together the checks prove that the overlay is exactly the island.
        int shown = 0;
        for (int y = 0; y < 110; ++y) {
            for (int x = 0; x < 60; ++x) {
                if (qAlpha(cut->pixel(x, y)) == 0) continue;
                ++shown;
                EXPECT_TRUE(QRect(25, 30, 5, 4).contains(x, y)) << x << "," << y;
            }
        }
        EXPECT_EQ(shown, 20);
    }
}

TEST(MaskDetection, AStripToTheBorderBelongsToTheScreen) {
    const QImage mask = maskPicture(60, 110, QRect(10, 10, 40, 80));
    QImage strip = mask;
    QPainter(&strip).fillRect(QRect(28, 0, 4, 10), Qt::white);
    const MaskRegions regions = maskRegions(strip, QRectF(10, 10, 40, 80), {60, 110});
    // Index 28 is the pixel at x 28 in the top row, inside the strip. In a frame's alpha an area
    // that touches the border is background, but in a mask it stays part of the screen.
    EXPECT_TRUE(regions.inside[28]);
    EXPECT_EQ(regions.holes, 0);
}

}  // namespace
}  // namespace veltrix::rendertest

namespace veltrix::rendertest {
namespace {

TEST(DetectedPoseWriter, WritesTheScreenPathsFromTheOrigin) {
    QTemporaryDir dir;
    const std::filesystem::path root = dir.path().toStdString();
    FramePicture frame(40, 40);
    frame.save((root / "frame.png").string());
    FrameDetection d;
    d.imageSize = {40, 40};
    d.corners = {{0, 0}, {20, 0}, {20, 30}, {0, 30}};
    d.outline = {{10.004, 0.5}, {20, 0.5}, {20, 30}, {10.5, 30}};
    const Points corrected{{1, 1}, {19, 1}, {19, 29}, {1, 29}};
    FrameDetector::writePose(root / "frame.png", d, std::nullopt, std::nullopt, "frame.png", root / "a");
    FrameDetector::writePose(root / "frame.png", d, corrected, std::nullopt, "frame.png", root / "b");
    // A missing or malformed file gives an empty object, so the comparisons below fail instead of
    // crashing.
    const auto read = [](const std::filesystem::path& file) {
        QFile in(QString::fromStdString(file.string()));
        in.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(in.readAll()).object();
    };
    const QJsonObject a = read(root / "a" / "pose.json");
    // Corners at 0 grow to -1, so the origin is negative.
    EXPECT_EQ(a["screenOrigin"].toArray(), (QJsonArray{-1, -1}));
    // Corners from 0 to 20 and 0 to 30 grow by 1 on every side, which makes 22 × 32. Paths are
    // written relative to the origin of -1, so the outline's 0.5 becomes 1.5 and its 10.004
    // becomes 11.004, written as 11.
    EXPECT_EQ(a["placeholder"].toString(), "M0 0L22 0L22 32L0 32Z");
    EXPECT_EQ(a["screenPath"].toString(), "M11 1.5L21 1.5L21 31L11.5 31Z");
    EXPECT_EQ(a.keys().size(), 6);
    const QJsonObject b = read(root / "b" / "pose.json");
    // The corrected corners replace the detected ones: 1 to 19 and 1 to 29 grow to 0 to 20 and 0
    // to 30. The origin is then 0 and the outline keeps its own numbers.
    EXPECT_EQ(b["screenOrigin"].toArray(), (QJsonArray{0, 0}));
    EXPECT_EQ(b["placeholder"].toString(), "M0 0L20 0L20 30L0 30Z");
    EXPECT_EQ(b["screenPath"].toString(), "M10 0.5L20 0.5L20 30L10.5 30Z");
    EXPECT_FALSE(std::filesystem::exists(root / "a" / "overlay.png"));

    // An overlay to cut from a frame that can no longer be read.
    put(root / "broken.png", "not a picture");
    // With an overlay the writer has to decode the frame, which fails here. The body is already in
    // place by then and stays there after the error.
    d.hasOverlay = true;
    try {
        FrameDetector::writePose(root / "broken.png", d, std::nullopt, std::nullopt, "x", root / "c");
        ADD_FAILURE() << "no error";
    } catch (const VeltrixError& e) {
        EXPECT_EQ(e.description(), "Could not read the image at " + (root / "broken.png").string() + ".");
    }
    EXPECT_TRUE(std::filesystem::exists(root / "c" / "body.png"));
}

TEST(DetectedPoseWriter, PreviewNeverGrowsThePicture) {
    FramePicture f(60, 110);
    f.clear(QRect(10, 10, 40, 80));
    const FrameDetection d = detect(f.image);
    EXPECT_EQ(FrameDetector::preview(f.image, d, std::nullopt, 5000)->size(), QSize(60, 110));
    // The limit applies to the longer side: 110 becomes 55 and 60 follows to 30.
    EXPECT_EQ(FrameDetector::preview(f.image, d, std::nullopt, 55)->size(), QSize(30, 55));
}

}  // namespace
}  // namespace veltrix::rendertest
