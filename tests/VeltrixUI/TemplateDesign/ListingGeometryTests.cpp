// The listing's geometry: runs, joins, labels, edges, seams, sizes and the
// navigator's thumbnails.

#include "VeltrixKit/Render/Templates/Template.h"
#include "VeltrixUI/TemplateDesign/ListingGeometry.h"

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

using G = ListingGeometry;
using Runs = std::vector<std::pair<int, int>>;

TEST(FrameHitRuns, CutsTheListingIntoPanoramasAndSingleFrames) {
    struct Case {
        std::vector<bool> joined;
        int count;
        Runs runs;
    };
    // A flag says that a frame continues the one before it, and a run is a first index with an
    // excluded end: false, true, true, false gives 0 to 3 and 3 to 4. The count decides the
    // length: missing flags mean single frames, and flags beyond the count are ignored.
    for (const Case& c : {Case{{}, 3, {{0, 1}, {1, 2}, {2, 3}}}, Case{{false, true, true, false}, 4, {{0, 3}, {3, 4}}},
                          Case{{false, true}, 0, {}}, Case{{false, true}, 4, {{0, 2}, {2, 3}, {3, 4}}}})
        EXPECT_EQ(FrameHit::runs(c.joined, c.count), c.runs);
}

TEST(FrameHitJoined, JoinsNeighboursThatFollowEachOtherInOnePanorama) {
    Panorama wide;
    wide.frames = {"b", "c"};
    const auto panorama = [&](const std::string& name) -> std::optional<Panorama> {
        if (name == "b" || name == "c") return wide;
        return std::nullopt;
    };
    // Sharing a panorama isn't enough; the neighbours must also stand in the panorama's own order.
    // Here c follows b in both, so c's flag is set, while c before b sets none.
    EXPECT_EQ(FrameHit::joined({"a", "b", "c", "d"}, panorama), (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(FrameHit::joined({"c", "b"}, panorama), (std::vector<bool>{false, false})) << "out of order";
}

TEST(ListingGeometryOf, LaysOutGapsJoinsEdgesSeamsLabelsAndTheContentSize) {
    // Three frames, the second and third one panorama; the third failed (660 × 1434).
    const G g = G::of({{100, 200}, {50, 100}, G::failedSize}, {false, false, true});
    // The margin is 32 and the gap 24, so the second frame starts at 32 + 100 + 24 = 156. The
    // third is joined to it and starts where it ends, at 156 + 50 = 206.
    EXPECT_EQ(g.frames[0], QRectF(32, 32, 100, 200));
    EXPECT_EQ(g.frames[1], QRectF(156, 32, 50, 100));
    EXPECT_EQ(g.frames[2], QRectF(206, 32, 660, 1434));
    // A join takes away the trailing edge of its left frame and the leading edge of its right one,
    // so a panorama is outlined as one piece.
    EXPECT_EQ(g.edges, (std::vector<int>{G::top | G::bottom | G::leading | G::trailing, G::top | G::bottom | G::leading,
                                         G::top | G::bottom | G::trailing}));
    // A seam is given by the index of the frame on its right.
    EXPECT_EQ(g.seams, std::vector<int>{2});
    ASSERT_EQ(g.labels.size(), 2u);
    // The label covers frames 1 up to but excluding 3, so its width is 50 + 660 = 710. It sits 8
    // below the tallest frame of the listing, not below its own first frame, which is just 100
    // high.
    EXPECT_EQ(g.labels[1], (G::Label{1, 3, QRectF(156, 32 + 1434 + 8, 710, 40)}));
    // The width is one gap, the frame widths 100 + 50 + 660 = 810 and a margin of 32 on both
    // sides; the joined pair adds no gap.
    EXPECT_EQ(g.content, QSizeF(24 + 810 + 64, 1434 + 40 + 16 + 64));
    EXPECT_EQ(G::of({}, {}).content, QSizeF(64, 121));
}

TEST(ListingGeometryHit, TheFrameColumnEndExcludedAndNothingInAGap) {
    // The frames cover 32 to 132, 156 to 206 and 206 to 256.
    const G g = G::of({{100, 200}, {50, 100}, {50, 100}}, {false, false, true});
    struct Case {
        double x;
        std::optional<int> hit;
    };
    // A frame owns its left edge but not its right one. That settles the seam: 206 is the end of
    // frame 1 and the start of frame 2, and the hit is 2.
    for (const Case& c : {Case{31.9, std::nullopt}, Case{32, 0}, Case{131.9, 0}, Case{132, std::nullopt},
                          Case{150, std::nullopt}, Case{156, 1}, Case{206, 2}, Case{255.9, 2}, Case{256, std::nullopt}})
        EXPECT_EQ(g.hit(c.x), c.hit) << c.x;
}

// A failed frame stands as large as the frames that rendered, on any display.
TEST(ListingGeometrySizes, AFailedFrameTakesTheSizeOfARenderedOne) {
    // The picture is drawn at a quarter of full size, so 330 × 717 pixels stand for 1320 × 2868,
    // and a display at 2x shows that as 660 × 1434 points.
    RenderedFrame phone;
    phone.image = QImage(330, 717, QImage::Format_RGB32);
    phone.scale = 0.25;
    RenderedFrame tablet;
    tablet.image = QImage(516, 688, QImage::Format_RGB32);
    tablet.scale = 0.25;
    // A frame left at its defaults has no image, which is what marks it as failed.
    const RenderedFrame failed;
    struct Case {
        const char* what;
        std::vector<RenderedFrame> frames;
        double display;
        std::vector<QSizeF> sizes;
    };
    // The size is borrowed from a rendered frame even when that one comes later, as before the
    // tablet. With none rendered the fixed failed size is used; it is meant for 2x, so at 1x it
    // doubles to 1320 × 2868.
    const std::vector<Case> cases{
        {"between phones, at 1x", {phone, failed, phone}, 1, {{1320, 2868}, {1320, 2868}, {1320, 2868}}},
        {"between phones, at 2x", {phone, failed, phone}, 2, {{660, 1434}, {660, 1434}, {660, 1434}}},
        {"first, before tablets", {failed, tablet}, 2, {{1032, 1376}, {1032, 1376}}},
        {"all failed, at 1x", {failed, failed}, 1, {{1320, 2868}, {1320, 2868}}},
        {"all failed, at 2x", {failed}, 2, {G::failedSize}},
    };
    for (const Case& c : cases) EXPECT_EQ(G::displayedSizes(c.frames, c.display), c.sizes) << c.what;
}

TEST(ListingGeometrySizes, PixelsOverTheScaleAndTheDisplayAndTheLinesAndThumbnails) {
    RenderedFrame frame;
    frame.image = QImage(330, 717, QImage::Format_RGB32);
    frame.scale = 0.25;
    EXPECT_EQ(G::displayedSize(frame, 1), QSizeF(1320, 2868));
    EXPECT_EQ(G::displayedSize(frame, 2), QSizeF(660, 1434));
    EXPECT_EQ(G::displayedSize(RenderedFrame{}, 2), G::failedSize);
    EXPECT_EQ(G::displayedSize(RenderedFrame{}, 1), QSizeF(1320, 2868));
    // A smaller argument gives a larger result, but the bracket isn't in plain inverse proportion:
    // from 1 to 0.25 it grows from 6 to 12, not to 24.
    EXPECT_DOUBLE_EQ(G::lineWidth(0.05), 10);
    EXPECT_DOUBLE_EQ(G::bracketHeight(1), 6);
    EXPECT_DOUBLE_EQ(G::bracketHeight(0.25), 12);
    EXPECT_EQ(G::thumbnailWidth(QSize(1290, 2796)), 26);
    EXPECT_EQ(G::thumbnailWidth(std::nullopt), 26);
    // The index names the frame after the gap: frame 1 is joined to the one before it and gets
    // none, frame 2 isn't and gets 6.
    EXPECT_EQ(G::thumbnailGap({false, true, false}, 1), 0);
    EXPECT_EQ(G::thumbnailGap({false, true, false}, 2), 6);
    EXPECT_EQ(G::reservedBottom(1), 0);
    EXPECT_EQ(G::reservedBottom(2), 92);
}

TEST(ListingLabels, FrameAndPanoramaCaptions) {
    RenderedFrame a;
    a.name = "today";
    a.position = 1;
    EXPECT_EQ(FrameLabel::text(a), "01  today");
    std::vector<RenderedFrame> frames(3);
    for (int i = 0; i < 3; ++i) {
        frames[static_cast<std::size_t>(i)].position = 3 + i;
        frames[static_cast<std::size_t>(i)].name = std::string(1, static_cast<char>('a' + i));
    }
    // The numbers are the first and last positions, padded to two digits, and the names are joined
    // in listing order.
    EXPECT_EQ(PanoramaLabel::text(frames), QString::fromUtf8("03–05 panorama: a + b + c"));
    // An empty list still has to give a caption, with zeros for both positions, so the code can't
    // read a first or last frame unasked.
    EXPECT_EQ(PanoramaLabel::text({}), QString::fromUtf8("00–00 panorama: "));
}

}  // namespace
}  // namespace veltrix::ui
