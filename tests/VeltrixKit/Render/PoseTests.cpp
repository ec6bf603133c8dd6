/*
 * Checks how poses are read from disk, listed, matched to screen sizes and laid out on a canvas.
 * Most tests write small pose.json files and pictures into a temporary folder, load them through
 * the library, and compare exact geometry or exact error sentences. The expected numbers come from
 * a few rules: corners are in points, pictures in pixels, and the pose's scale links the two.
 * Error texts are compared word for word, so changing a sentence in the library means changing it
 * here too. Two tests alter process-wide state, the environment and the default locale, and put
 * the earlier values back at their end.
 */
#include "RenderFixture.h"

#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Render/Drawing/DeviceCompositor.h"
#include "VeltrixKit/Render/Poses/Pose.h"
#include "VeltrixKit/Render/Poses/PoseLibrary.h"
#include "VeltrixKit/Render/Poses/SVGPath.h"
#include "VeltrixKit/Render/Templates/FrameLayout.h"
#include "tests/support/ClaimedSizePng.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace veltrix::rendertest {
namespace {

// Returns the description of the VeltrixError that body throws, or "no error", so a missing
// refusal shows up as a text mismatch. An exception of another type isn't caught here and fails
// the test through gtest.
std::string veltrixErrorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const VeltrixError& e) {
        return e.description();
    }
    return "no error";
}

TEST(SVGPathTest, ReadsTheSubset) {
    using P = std::vector<QPointF>;
    // Z closes the path without adding an anchor, so four points stay four.
    EXPECT_EQ(SVGPath::parse("M0 0L10 0L10 20L0 20Z").anchors, (P{{0, 0}, {10, 0}, {10, 20}, {0, 20}}));
    // Number pairs that follow M without a letter are read as lines, giving the same anchors as
    // the spelled-out form above.
    EXPECT_EQ(SVGPath::parse("M0 0 10 0 10 20 0 20Z").anchors, (P{{0, 0}, {10, 0}, {10, 20}, {0, 20}}));
    // H and V carry the other coordinate over: from 5,5 H15 gives 15,5, and V25 then gives 15,25.
    EXPECT_EQ(SVGPath::parse("M5 5H15V25").anchors, (P{{5, 5}, {15, 5}, {15, 25}}));
    // A cubic leaves only its end point, 20,20, among the anchors; its two control points are
    // dropped.
    EXPECT_EQ(SVGPath::parse("M0 0C0 10 10 20 20 20").anchors, (P{{0, 0}, {20, 20}}));
    EXPECT_EQ(SVGPath::parse("M0,0 L10,0").anchors, SVGPath::parse("M0 0 L10 0").anchors);
    EXPECT_EQ(SVGPath::parse("M0 0Q5 5 10 0").anchors, (P{{0, 0}, {5, 5}, {10, 0}}));
    // The optional function maps the points as they are read: 0,0 becomes 100,200 and 10,0 becomes
    // 110,200.
    EXPECT_EQ(SVGPath::parse("M0 0L10 0", [](QPointF p) { return p + QPointF(100, 200); }).anchors,
              (P{{100, 200}, {110, 200}}));
    // An empty path parses to no anchors instead of throwing. The loader has to refuse it itself,
    // which the "screenPath draws nothing" case below covers.
    EXPECT_EQ(SVGPath::parse("").anchors.size(), 0u);
    const std::vector<std::pair<std::string, std::string>> failures{
        {"m0 0l10 0", "Pose path: relative commands (m) aren't supported"},
        {"L10 10", "Pose path: \"L10 10…\" has to start with M"},
        {"M0 0L10", "Pose path: expected a number in \"M0 0L10…\""},
        {"M0 0L10 0Z 5", "Pose path: unexpected 5"},
    };
    for (const auto& [text, message] : failures)
        EXPECT_EQ(veltrixErrorOf([&] { SVGPath::parse(text); }), message) << text;
}

// A pose on disk that lives as long as this object, since QTemporaryDir deletes its folder when
// destroyed. dir has to be declared before folder, whose initializer reads its path. The folder's
// name, phone, is what puts "Pose phone" into the expected messages.
struct PoseFolder {
    QTemporaryDir dir;
    fs::path folder{fs::path(dir.path().toStdString()) / "phone"};
    explicit PoseFolder(const std::string& json) { put(folder / "pose.json", json); }
    // Sizes are in pixels. The file format follows from the name's extension, and a second call
    // with the same name overwrites the picture, which the overlay test relies on.
    void picture(const std::string& name, int w, int h) const {
        fs::create_directories(folder);
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::gray);
        image.save(QString::fromStdString((folder / name).string()));
    }
};

TEST(PoseLibraryOrder, NumbersByValueLettersWithoutCase) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Runs of digits compare as numbers: 10 comes after 9 although "010" sorts before "9" as text.
    // Where two names differ only in case or leading zeros, the plain comparison breaks the tie,
    // so Phone comes before phone, and 0 is returned here only for identical names.
    for (const Case& c : std::vector<Case>{{"frame-2", "frame-10", -1},
                                           {"frame-010", "frame-9", 1},
                                           {"frame-007", "frame-7", -1},  // equal numbers: the plain comparison decides
                                           {"frame-0", "frame-00", -1},
                                           {"Phone", "phone", -1},
                                           {"iPad", "iphone", -1},
                                           {"a", "a", 0},
                                           {"a1", "a", 1}}) {
        const int order = PoseLibrary::browserOrder(c.a, c.b);
        // Reduces the result to -1, 0 or 1, because only its sign matters to a caller that sorts.
        EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a << " / " << c.b;
    }
}

TEST(PoseLoading, Messages) {
    const std::string picture =
        R"("scale": 1, "screenOrigin": [100, 200], "placeholder": "M0 0L10 0L10 20L0 20Z", "screenPath": "M0 0L10 0L10 20L0 20Z")";
    // Several cases hold more than one mistake and so fix the order of the checks: schemaVersion 2
    // with scale 0 reports the version alone. In the size case 1366 × 16 is 21856 px, beyond
    // 16384, while 1024 × 16 is exactly 16384 before the bezel is added.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"schemaVersion": 2, "scale": 0})", "Pose phone: schemaVersion 2"},
        {R"({"schemaVersion": 1, "scale": 0, "screenOrigin": [0, 0], "placeholder": "M0 0", "screenPath": "M0 0"})",
         "Pose phone: needs a positive scale, screenOrigin [x, y], placeholder and screenPath (or flat)"},
        {R"({"schemaVersion": 1, "scale": 0, "flat": {"screen": [10, 20], "cornerRadius": 1}})",
         "Pose phone: scale must be positive"},
        {R"({"schemaVersion": 1, "scale": 1, "screenOrigin": [0], "placeholder": "M0 0", "screenPath": "M0 0"})",
         "Pose phone: needs a positive scale, screenOrigin [x, y], placeholder and screenPath (or flat)"},
        {R"({"schemaVersion": 1, "scale": 1, "screenOrigin": [0, 0], "placeholder": "M0 0L1 0L1 1", "screenPath": "M0 0"})",
         "Pose phone: placeholder needs four corners, found 3"},
        {R"({"schemaVersion": 1, "scale": 1, "screenOrigin": [0, 0], "placeholder": "M0 0L1 0L1 1L0 1", "screenPath": ""})",
         "Pose phone: screenPath draws nothing"},
        {"{\"schemaVersion\": 1, " + picture + ", \"overlay\": \"cover.png\"}", "overlay"},
        {R"({"schemaVersion": 1, "scale": 1, "flat": {"screen": [1024, 1366], "cornerRadius": 1, "bezel": -1}})",
         "Pose phone: flat.cornerRadius, bezel and rim can't be negative"},
        {R"({"schemaVersion": 1, "scale": 16, "flat": {"screen": [1024, 1366], "cornerRadius": 1}})",
         "Pose phone: flat is more than 16384 px across at scale 16.0"},
        {R"({"schemaVersion": 1, "scale": 1, "flat": {"screen": [10, 20], "cornerRadius": 1, "island": [1, 2], "hasIsland": false}})",
         "Pose phone: flat.island must be [width, height, distance from the top] in points"},
    };
    for (const auto& [json, message] : cases) {
        PoseFolder p(json);
        // With a body picture in place, a failure comes from the JSON under test and not from a
        // missing file.
        p.picture("body.png", 300, 400);
        const std::string got = veltrixErrorOf([&] { Pose::load(p.folder); });
        // "overlay" is only a marker: the real sentence contains the temporary folder's path,
        // which isn't known until the folder exists.
        if (message == "overlay") {
            EXPECT_EQ(got, "Pose phone: overlay file " + (p.folder / "cover.png").string() +
                               " doesn't exist; restore it or correct the overlay path in pose.json");
        } else {
            EXPECT_EQ(got, message) << json;
        }
    }
    QTemporaryDir empty;
    EXPECT_EQ(veltrixErrorOf([&] { Pose::load(fs::path(empty.path().toStdString()) / "x"); }),
              "Pose x: no pose.json in " + empty.path().toStdString() + "/x");
    // Only the start of the message is compared, so the detail after the colon is free to change.
    // A version alone gets past the version check but not the reading of the rest.
    EXPECT_EQ(veltrixErrorOf([&] {
                  PoseFolder p(R"({"schemaVersion": 1})");
                  Pose::load(p.folder);
              }).rfind("Pose phone: pose.json can't be read: ", 0),
              0u);
}

TEST(PoseLoading, PicturePoseWithOverlayAndMirror) {
    // The placeholder has five anchors; the first four become the corners and 5,5 is ignored. The
    // JSON names no overlay, so overlay.png is found by its default name.
    PoseFolder p(R"({"schemaVersion": 1, "scale": 2, "screenOrigin": [100, 200],
      "placeholder": "M0 0L10 0L10 20L0 20L5 5Z", "screenPath": "M0 0L10 0L10 20L0 20Z"})");
    p.picture("body.png", 300, 600);
    p.picture("overlay.png", 299, 600);
    EXPECT_EQ(veltrixErrorOf([&] { Pose::load(p.folder); }),
              "Pose phone: overlay.png must be the same size as body.png");
    p.picture("overlay.png", 300, 600);
    const Pose pose = Pose::load(p.folder);
    // Each corner is an anchor plus screenOrigin: 10,20 + 100,200 = 110,220.
    EXPECT_EQ(pose.corners, (std::vector<QPointF>{{100, 200}, {110, 200}, {110, 220}, {100, 220}}));
    EXPECT_TRUE(pose.overlay);
    // The size is in points: 300 × 600 px at scale 2 is 150 × 300.
    EXPECT_EQ(pose.size(), QSizeF(150, 300));
    const Pose mirrored = pose.mirrored();
    EXPECT_EQ(mirrored.name, "phone (mirrored)");
    // Mirroring maps x to 150 - x, so 110 becomes 40 and 100 becomes 50. The corners are reordered
    // as well, so the list still starts at the top left and runs the same way round.
    EXPECT_EQ(mirrored.corners, (std::vector<QPointF>{{40, 200}, {50, 200}, {50, 220}, {40, 220}}));
    const Pose twice = mirrored.mirrored();
    EXPECT_EQ(twice.corners, pose.corners);
    EXPECT_EQ(twice.name, "phone (mirrored) (mirrored)");
}

// A body or overlay beyond the bound is refused before it is decoded.
TEST(PoseLoading, APictureLargerThanVeltrixDrawsIsRefused) {
    PoseFolder p(R"({"schemaVersion": 1, "scale": 1, "screenOrigin": [0, 0],
      "placeholder": "M0 0L10 0L10 20L0 20Z", "screenPath": "M0 0L10 0L10 20L0 20Z"})");
    veltrix::testing::writeWidePng(p.folder / "body.png", 20000);
    const std::string beyond = " px, more than Veltrix draws (at most 16384 a side)";
    EXPECT_EQ(veltrixErrorOf([&] { Pose::load(p.folder); }),
              (p.folder / "body.png").string() + " is 20000 \u00D7 2" + beyond);
    // The body has to pass its own check before the overlay's size is the one reported.
    p.picture("body.png", 300, 600);
    veltrix::testing::writeBytes(p.folder / "overlay.png", veltrix::testing::pngClaiming(300, 60000));
    EXPECT_EQ(veltrixErrorOf([&] { Pose::load(p.folder); }),
              (p.folder / "overlay.png").string() + " is 300 \u00D7 60000" + beyond);
}

TEST(FlatDeviceTest, GeometryAndScale) {
    PoseFolder p(R"({"schemaVersion": 1, "scale": 3, "flat": {"screen": [390, 844], "cornerRadius": 47}})");
    const Pose pose = Pose::load(p.folder);
    // The body is the screen plus 14.5 points on each side: (390 + 29) × 3 = 1257 and (844 + 29) ×
    // 3 = 2619. The same 14.5 is the first corner's offset.
    EXPECT_EQ(pose.body.size(), QSize(1257, 2619));
    EXPECT_EQ(pose.scale, 3);
    EXPECT_EQ(pose.corners, (std::vector<QPointF>{{14.5, 14.5}, {404.5, 14.5}, {404.5, 858.5}, {14.5, 858.5}}));
    ASSERT_TRUE(pose.overlay);
    // The island: black, centred, 11 points below the screen's top.
    EXPECT_EQ(pose.overlay->pixelColor(static_cast<int>(209.5 * 3), static_cast<int>((14.5 + 11 + 18) * 3)).alpha(),
              255);
    // Pixel 30 is 10 points in, still outside the screen, where the overlay has to stay
    // transparent.
    EXPECT_EQ(pose.overlay->pixelColor(30, 30).alpha(), 0);

    PoseFolder q(
        R"({"schemaVersion": 1, "scale": 2.5, "flat": {"screen": [390, 844], "cornerRadius": 47, "hasIsland": false, "rimColor": "grey"}})");
    const Pose rounded = Pose::load(q.folder);
    // 419 × 2.5 = 1047.5 and 873 × 2.5 = 2182.5 are both rounded up to whole pixels. The scale is
    // then taken from the rounded width, 1048 / 419, and so is slightly above the 2.5 in the file.
    EXPECT_EQ(rounded.body.size(), QSize(1048, 2183));
    EXPECT_DOUBLE_EQ(rounded.scale, 1048.0 / 419);
    // Without an island a flat device has nothing to draw over the screen, so there is no overlay
    // at all.
    EXPECT_FALSE(rounded.overlay);
    EXPECT_EQ(rounded.body.pixelColor(524, 1).red(), 166);  // the rim in 65% grey, not an error
}

// The size a pose's body loads at and the outline its screen mask is drawn
// from, told from its files alone; nothing where they can't tell it.
TEST(PoseLoading, TheBodysSizeAndOutlineAreToldFromItsFiles) {
    const std::string picture =
        R"("scale": 2, "screenOrigin": [10, 20], "placeholder": "M0 0L10 0L10 20L0 20Z", "screenPath": "M0 0L10 0L10 20L0 20Z")";
    const std::vector<std::string> loadable{
        R"({"schemaVersion": 1, "scale": 3, "flat": {"screen": [390, 844], "cornerRadius": 47}})",
        R"({"schemaVersion": 1, "scale": 2.5, "flat": {"screen": [390, 844], "cornerRadius": 47, "bezel": 2.3, "rim": 0.7}})",
        "{\"schemaVersion\": 1, " + picture + "}",
        "{\"schemaVersion\": 1, " + picture + ", \"body\": \"frame.png\"}",
    };
    for (const std::string& json : loadable) {
        PoseFolder p(json);
        // The two pictures differ in size, so an outline that measured the wrong file would give
        // the wrong body size.
        p.picture("body.png", 300, 400);
        p.picture("frame.png", 310, 420);
        const Pose pose = Pose::load(p.folder);
        const std::optional<PoseOutline> outline = Pose::readOutline(p.folder);
        ASSERT_TRUE(outline) << json;
        EXPECT_EQ(outline->body, pose.body.size()) << json;
        EXPECT_EQ(outline->key(), pose.outline().key()) << json;
        // Mirroring the outline has to equal the outline of the mirrored pose, so the two can be
        // done in either order.
        EXPECT_EQ(outline->mirrored().key(), pose.mirrored().outline().key()) << json;
        EXPECT_EQ(DeviceCompositor::screenMask(*outline), DeviceCompositor::screenMask(pose)) << json;
        // Moves the scale to the very next double. The key has to tell even these apart, so it
        // can't hold a scale rounded to a few decimals.
        PoseOutline nudged = *outline;
        nudged.scale = std::nextafter(nudged.scale, 100.0);
        EXPECT_NE(nudged.key(), outline->key()) << json;
    }
    // Files that Pose::load refuses with an error give an empty result here, not an exception,
    // including a body picture that doesn't exist.
    for (const std::string json :
         {R"({"schemaVersion": 1})",
          R"({"schemaVersion": 1, "scale": 0, "flat": {"screen": [10, 20], "cornerRadius": 1}})",
          R"({"schemaVersion": 1, "scale": 1, "flat": {"screen": [10, 20], "cornerRadius": -1}})",
          R"({"schemaVersion": 1, "scale": 1, "body": "gone.png"})"}) {
        PoseFolder p(json);
        EXPECT_FALSE(Pose::readOutline(p.folder)) << json;
    }
    QTemporaryDir empty;
    EXPECT_FALSE(Pose::readOutline(fs::path(empty.path().toStdString()) / "x"));
}

TEST(PoseScreenTest, FittingPrefersExactPixelsThenShape) {
    QTemporaryDir dir;
    const fs::path folder(dir.path().toStdString());
    // These files lack screenOrigin and screenPath, which Pose::load requires; the screen's size
    // is read without them.
    put(folder / "a-pad" / "pose.json",
        R"({"schemaVersion": 1, "scale": 2, "placeholder": "M0 0L750 0L750 1000L0 1000Z"})");
    put(folder / "b-phone" / "pose.json",
        R"({"schemaVersion": 1, "scale": 1, "placeholder": "M0 0L100 0L100 220L0 220Z"})");
    put(folder / "c-exact" / "pose.json",
        R"({"schemaVersion": 1, "scale": 3, "flat": {"screen": [932, 430], "cornerRadius": 4}})");
    put(folder / "d-broken" / "pose.json", "{");
    std::vector<PoseScreen::Candidate> candidates;
    // The unreadable pose comes first, so the search has to pass over it and go on.
    for (const char* name : {"d-broken", "a-pad", "b-phone", "c-exact"}) candidates.push_back({name, folder / name});
    // c-exact is 932 × 3 by 430 × 3, or 2796 × 1290 px: the wanted pixels turned on their side,
    // which still counts as exact.
    EXPECT_EQ(PoseScreen::fitting({1290, 2796}, candidates), "c-exact");
    // No pose has these pixels, so shape decides. The upright b-phone at 100 / 220 = 0.455 wins
    // for 0.461, although a turned c-exact would be nearer.
    EXPECT_EQ(PoseScreen::fitting({1179, 2556}, candidates), "b-phone");
    EXPECT_EQ(PoseScreen::fitting({2064, 2752}, candidates), "a-pad");
    EXPECT_TRUE(PoseScreen::read(folder / "c-exact").matches({2796, 1290}));
}

TEST(PoseLibraryTest, ListsLooksUpAndFindsTemplatePoses) {
    QTemporaryDir dir;
    const fs::path root(dir.path().toStdString());
    const std::string pose = smallPose;
    for (const char* name : {"iPhone 15", "iPhone 9", "ipad", ".import-1-x", ".replaced.ipad.1-x"}) {
        put(root / "poses" / name / "pose.json", pose);
    }
    fs::create_directories(root / "poses" / "empty");
    // Folders starting with a dot, such as those an import leaves, and folders without a pose.json
    // aren't listed. The order is the browser's: ipad before iPhone, and 9 before 15.
    EXPECT_EQ(PoseLibrary::projectNames(root), (std::vector<std::string>{"ipad", "iPhone 9", "iPhone 15"}));
    put(root / "library" / "Phone" / "pose.json", pose);
    put(root / "library" / "IPAD" / "pose.json", pose);
    const auto all = PoseLibrary::all(root, root / "library");
    ASSERT_GE(all.size(), 4u);
    // The three project poses come first, so index 3 is the first from the library. IPAD would
    // sort ahead of Phone, but the project's ipad hides it, as case is ignored.
    EXPECT_EQ(all[3], (PoseLibrary::Entry{"Phone", PoseLibrary::Source::library}));
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& e) { return e.name == "IPAD"; }), 0);
    // An empty name, a dot name or one with a slash would point at something other than a folder
    // directly inside poses.
    for (const char* bad : {"", "..", ".", "a/b"})
        EXPECT_FALSE(PoseLibrary::lookup(bad, root, root / "library")) << bad;
    EXPECT_EQ(PoseLibrary::lookup("Phone", root, root / "library")->source, PoseLibrary::Source::library);
    // An unknown name still gets the path it would have in the project, though nothing exists
    // there.
    EXPECT_EQ(PoseLibrary::folder("nowhere", root, root / "library"), root / "poses" / "nowhere");
    EXPECT_EQ(PoseLibrary::lookup("iphone-6.9", root, root / "library")->source, PoseLibrary::Source::builtIn);
    // .replaced.ipad.1-x is present, so a match on the mere start of a name would go wrong here;
    // the whole name has to agree.
    EXPECT_TRUE(PoseLibrary::isBeingReplaced("ipad2", root / "poses") == false);
    put(root / "poses" / ".replaced.gone.1-x" / "pose.json", pose);
    EXPECT_TRUE(PoseLibrary::isBeingReplaced("gone", root / "poses"));

    const Template t = Template::decoded(R"({"schemaVersion": 1, "defaults": {"device": {"pose": "phone"}},
        "devices": {"x": {"defaults": {"second": {"frame": "a", "pose": "./poses/custom"}}}}})");
    // Only plain names are collected; the nested ./poses/custom is a path and is left out.
    EXPECT_EQ(PoseLibrary::names(t), (std::set<std::string>{"phone"}));

    const auto before = PoseLibrary::identity(root / "library" / "Phone");
    EXPECT_EQ(before, PoseLibrary::identity(root / "library" / "Phone"));
    const auto copied = PoseLibrary::copyLibraryPoses({"Phone", "ipad", "iphone-6.9"}, root, root / "library");
    // Only Phone is copied: the project has its own ipad already, and iphone-6.9 is built in.
    EXPECT_EQ(copied, (std::vector<std::string>{"Phone"}));
    EXPECT_TRUE(fs::exists(root / "poses" / "Phone" / "pose.json"));
}

TEST(PoseLibraryTest, UserFolderAndBuiltInFromTheEnvironment) {
    const QByteArray savedLibrary = qgetenv("LUMENO_POSE_LIBRARY");
    const QByteArray savedPoses = qgetenv("LUMENO_POSES");
    qputenv("LUMENO_POSE_LIBRARY", "~/Frames");
    // The tilde reaches the library unexpanded, as no shell is involved, so userFolder has to
    // replace it itself.
    EXPECT_EQ(PoseLibrary::userFolder(), homeFolder() / "Frames");
    qputenv("LUMENO_POSES", "/no/such/folder");
    ASSERT_TRUE(PoseLibrary::builtInFolder());
    // A folder that doesn't exist is passed over in favour of another one that does.
    EXPECT_NE(*PoseLibrary::builtInFolder(), fs::path("/no/such/folder"));
    EXPECT_EQ(PoseLibrary::builtInNames(), (std::vector<std::string>{"ipad-13", "iphone-6.9"}));
    qputenv("LUMENO_POSE_LIBRARY", savedLibrary);
    qputenv("LUMENO_POSES", savedPoses);
    // qgetenv returns an empty value for an unset variable too, so an empty one is removed again
    // instead of being left set.
    if (savedLibrary.isEmpty()) qunsetenv("LUMENO_POSE_LIBRARY");
    if (savedPoses.isEmpty()) qunsetenv("LUMENO_POSES");
}

TEST(FrameLayoutTest, Layouts) {
    const QSizeF canvas(1000, 2000);
    const FrameLayout::CaptionBox top{200, 860, CaptionPosition::top, TextAlignment::center, 0.055, 0.07};
    const FrameLayout none = FrameLayout::compute(canvas, Layout::none, top, {}, 1, {});
    // The margins are fractions of the canvas: 0.07 × 1000 = 70 from the left and 0.055 × 2000 =
    // 110 from the top.
    EXPECT_EQ(none.caption, QRectF(70, 110, 860, 200));
    EXPECT_TRUE(none.devices.empty());
    const FrameLayout bare = FrameLayout::compute(canvas, Layout::centered, std::nullopt, {0.5}, 1, {});
    // At aspect 0.5 the full width of 860 needs 1720 of height, which fits, so the width is the
    // limit.
    EXPECT_EQ(bare.devices[0].size(), QSizeF(860, 1720));  // the area is 860 wide, 1780 tall
    EXPECT_DOUBLE_EQ(bare.devices[0].center().y(), 1000);
    const FrameLayout two = FrameLayout::compute(canvas, Layout::twoDevices, top, {0.5}, 1, {});
    ASSERT_EQ(two.devices.size(), 2u);
    EXPECT_GT(two.devices[0].center().y(), two.devices[1].center().y());
    EXPECT_DOUBLE_EQ(two.devices[0].width() / two.devices[0].height(), 0.5);
    FrameLayout::CaptionBox bottom = top;
    bottom.position = CaptionPosition::bottom;
    const FrameLayout bleedBottom = FrameLayout::compute(canvas, Layout::bleed, bottom, {2.0}, 1, {});
    // With the caption at the bottom the device runs 160 px past the top edge; with it at the top,
    // it runs as far past the bottom, 2000 + 160.
    EXPECT_DOUBLE_EQ(bleedBottom.devices[0].top(), -160);
    const FrameLayout bleedTop = FrameLayout::compute(canvas, Layout::bleed, top, {2.0}, 1, {});
    EXPECT_DOUBLE_EQ(bleedTop.devices[0].bottom(), 2160);
    // The offset is a fraction of the canvas, so 0.1 moves the device 100 px. Neither scale nor
    // offset touches the caption.
    const FrameLayout scaled = FrameLayout::compute(canvas, Layout::centered, top, {0.5}, 2, {0.1, 0});
    const FrameLayout plain = FrameLayout::compute(canvas, Layout::centered, top, {0.5}, 1, {});
    EXPECT_DOUBLE_EQ(scaled.devices[0].width(), 2 * plain.devices[0].width());
    EXPECT_DOUBLE_EQ(scaled.devices[0].center().x(), plain.devices[0].center().x() + 100);
    EXPECT_EQ(scaled.caption, plain.caption);

    EXPECT_EQ(FrameLayout::overflow(top, canvas, Layout::centered), std::nullopt);
    FrameLayout::CaptionBox tall = top;
    tall.height = 1950;
    // English numbers in an English sentence, which a render manifest keeps: the same under every locale.
    const QLocale saved;
    for (const QLocale& user : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
                                QLocale(QLocale::Arabic, QLocale::SaudiArabia), QLocale(QLocale::English)}) {
        SCOPED_TRACE(user.name().toStdString());
        QLocale::setDefault(user);
        tall.height = 1950;
        EXPECT_EQ(FrameLayout::overflow(tall, canvas, Layout::centered), "it's 1,950 px tall on a 2,000 px canvas");
        // This caption fits the canvas, 110 + 1720 = 1830 of 2000, so the complaint is about the
        // device's space instead.
        tall.height = 1720;
        EXPECT_EQ(FrameLayout::overflow(tall, canvas, Layout::bleed),
                  "it's 1,720 px tall, which leaves the device no room");
    }
    // The default locale belongs to the whole process, so later tests would inherit the last one
    // tried.
    QLocale::setDefault(saved);
    tall.position = CaptionPosition::center;
    EXPECT_EQ(FrameLayout::overflow(tall, canvas, Layout::bleed), std::nullopt);
    // Left-aligned text gives up one margin, 1000 - 0.07 × 1000 = 930, while centred text keeps
    // its width.
    EXPECT_DOUBLE_EQ(FrameLayout::fittedCaptionWidth(1000, 1000, TextAlignment::left, 0.07), 930);
    EXPECT_EQ(FrameLayout::fittedCaptionWidth(1000, 1000, TextAlignment::center, 0.07), 1000);
}

}  // namespace
}  // namespace veltrix::rendertest
