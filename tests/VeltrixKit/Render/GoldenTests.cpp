// Framed pictures against reviewed PNGs in golden/, on small canvases with a
// small tolerance (text antialiasing may move by a shade between builds).
// VELTRIX_UPDATE_GOLDENS=1 rewrites the PNGs instead of comparing; look at
// every rewritten picture before committing it.

#include "RenderFixture.h"

#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Render/Drawing/CanvasRenderer.h"
#include "VeltrixKit/Render/Drawing/DeviceCompositor.h"
#include "VeltrixKit/Render/Poses/Pose.h"
#include "VeltrixKit/Render/Templates/FrameLayout.h"
#include "tests/support/BuildPaths.h"

#include <QColorSpace>
#include <QPainter>
#include <QPolygonF>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace veltrix::rendertest {
namespace {

bool updating() { return qEnvironmentVariableIsSet("VELTRIX_UPDATE_GOLDENS"); }

QString goldenFile(const std::string& name) {
    return QString::fromStdString(veltrix::testing::sourcePath("/tests/VeltrixKit/Render/golden/" + name + ".png"));
}

int channelDifference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

// At most a shade apart on average, and no more than 1% of the pixels visibly so.
::testing::AssertionResult closeTo(const QImage& got, const QImage& expected) {
    if (got.size() != expected.size()) {
        return ::testing::AssertionFailure() << "size " << got.width() << "×" << got.height() << ", expected "
                                             << expected.width() << "×" << expected.height();
    }
    const QImage a = got.convertToFormat(QImage::Format_ARGB32);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
    double total = 0;
    int visible = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const int d = channelDifference(a.pixel(x, y), b.pixel(x, y));
            total += d;
            if (d > 24) ++visible;
        }
    }
    const double pixels = static_cast<double>(a.width()) * a.height();
    if (total / pixels > 1.0 || visible > pixels / 100) {
        return ::testing::AssertionFailure()
               << "mean difference " << total / pixels << ", " << visible << " pixels visibly different";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult matchesGolden(const QImage& got, const std::string& name) {
    if (updating()) {
        fs::create_directories(fs::path(goldenFile(name).toStdString()).parent_path());
        if (!got.save(goldenFile(name))) return ::testing::AssertionFailure() << "couldn't write " << name;
        return ::testing::AssertionSuccess();
    }
    const QImage expected(goldenFile(name));
    if (expected.isNull()) return ::testing::AssertionFailure() << "no golden " << goldenFile(name).toStdString();
    return closeTo(got, expected) << " (" << name << ")";
}

void save(const QImage& image, const fs::path& file) {
    fs::create_directories(file.parent_path());
    if (!image.save(QString::fromStdString(file.string()))) throw std::runtime_error("fixture save " + file.string());
}

// A capture that shows which way up and round it is: a base colour, a red
// block at the top-left and a white bar along the bottom.
QImage capturePicture(QColor base, int w = 60, int h = 120) {
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(base);
    QPainter p(&picture);
    p.fillRect(QRect(0, 0, w / 3, h / 6), QColor(230, 30, 30));
    p.fillRect(QRect(0, h - h / 10, w, h / 10), Qt::white);
    return picture;
}

const QColor homeBlue(40, 90, 200);
const QColor listGreen(40, 160, 80);
const QColor detailOrange(240, 150, 30);

// A body picture drawn in pose points at scale 1: a dark slab around `screen`
// and a light button on its right edge, so a mirrored body shows.
QImage slab(QSize size, const QPolygonF& screen) {
    QImage body(size, QImage::Format_ARGB32_Premultiplied);
    body.fill(Qt::transparent);
    QPainter p(&body);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 34));
    const QRectF around = screen.boundingRect().adjusted(-5, -5, 5, 5);
    p.drawRoundedRect(around, 6, 6);
    p.setBrush(QColor(200, 200, 60));
    p.drawRect(QRectF(around.right() - 1, around.top() + 20, 3, 16));
    return body;
}

// The fixture's project with patterned captures and the poses the goldens use:
// "phone", a drawn device at scale 3; "tilted", a picture pose whose screen is
// a perspective quadrilateral; "covered", a picture pose with an overlay.
struct GoldenProject : RenderFixture {
    GoldenProject() {
        put(root / "poses" / "phone" / "pose.json",
            R"({"schemaVersion": 1, "scale": 3, "flat": {"screen": [30, 60], "cornerRadius": 5, "bezel": 3, "rim": 1, "island": [10, 3, 2]}})");

        put(root / "poses" / "tilted" / "pose.json",
            R"({"schemaVersion": 1, "scale": 1, "screenOrigin": [10, 10],
  "placeholder": "M0 0L80 12L76 150L4 160Z", "screenPath": "M0 0L80 12L76 150L4 160Z"})");
        const QPolygonF quad({QPointF(10, 10), QPointF(90, 22), QPointF(86, 160), QPointF(14, 170)});
        save(slab(QSize(100, 180), quad), root / "poses" / "tilted" / "body.png");

        put(root / "poses" / "covered" / "pose.json",
            R"({"schemaVersion": 1, "scale": 1, "screenOrigin": [8, 8],
  "placeholder": "M0 0L60 0L60 120L0 120Z", "screenPath": "M0 0L60 0L60 120L0 120Z"})");
        save(slab(QSize(76, 136), QPolygonF(QRectF(8, 8, 60, 120))), root / "poses" / "covered" / "body.png");
        QImage overlay(76, 136, QImage::Format_ARGB32_Premultiplied);
        overlay.fill(Qt::transparent);
        {
            QPainter p(&overlay);
            p.fillRect(QRect(8, 60, 60, 16), QColor(255, 255, 255, 160));  // a glare band across the screen
            p.fillRect(QRect(28, 8, 20, 6), Qt::black);                    // a notch
        }
        save(overlay, root / "poses" / "covered" / "overlay.png");

        QImage logo(40, 40, QImage::Format_ARGB32_Premultiplied);
        logo.fill(Qt::transparent);
        {
            QPainter p(&logo);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(20, 120, 60));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRectF(2, 2, 36, 36));
        }
        save(logo, root / "templates" / "logo.png");

        QImage tiles(80, 40, QImage::Format_RGB32);
        {
            QPainter p(&tiles);
            for (int i = 0; i < 8; ++i) {
                p.fillRect(QRect(i * 10, 0, 10, 40), i % 2 ? QColor(250, 220, 120) : QColor(120, 60, 160));
            }
        }
        save(tiles, root / "templates" / "tiles.png");

        paintCaptures(capturePicture(homeBlue), capturePicture(listGreen), capturePicture(detailOrange));
    }

    // The en-US light captures of home, list and detail.
    void paintCaptures(const QImage& home, const QImage& list, const QImage& detail) const {
        save(home, root / "captures/store/en-US/phone/light/01-home.png");
        save(list, root / "captures/store/en-US/phone/light/02-list.png");
        save(detail, root / "captures/store/en-US/phone/light/03-detail.png");
    }

    // The en-US light variant through `tmpl`, by frame name.
    std::map<std::string, QImage> render(const std::string& tmpl) {
        writeTemplate(tmpl);
        std::map<std::string, QImage> out;
        for (const RenderedFrame& f : runner().renderListing("store", "en-US", "phone", Appearance::light)) {
            EXPECT_TRUE(f.image) << f.name << ": " << f.error.value_or("");
            if (f.image) out[f.name] = *f.image;
        }
        return out;
    }
};

// A template over a 120 × 240 canvas with `defaults` (a pale background
// unless they name one, the "phone" pose unless `device` says otherwise) and
// `rest` beside them.
std::string canvasTemplate(const std::string& defaults, const std::string& rest = "",
                           const std::string& device = R"("pose": "phone")") {
    const std::string background =
        defaults.find("\"background\"") == std::string::npos ? R"("background": {"color": "#F2EEE4"}, )" : "";
    return R"({"schemaVersion": 1, "canvas": {"phone": [120, 240]}, )" + rest + R"("defaults": {)" + background +
           R"("device": {)" + device + "}, " + defaults + "}}";
}

const std::string headline = R"("caption": {"headline": {"en": "Grow"}, "headlineSize": 0.12, "color": "#203040"})";

QColor at(const QImage& image, double x, double y) {
    return image.pixelColor(static_cast<int>(x), static_cast<int>(y));
}

bool near(QColor a, QColor b, int within = 12) {
    return std::abs(a.red() - b.red()) <= within && std::abs(a.green() - b.green()) <= within &&
           std::abs(a.blue() - b.blue()) <= within;
}

const QColor paper(0xF2, 0xEE, 0xE4);

// The phone pose's screen on a canvas: where the layout puts a device of
// the pose's aspect (114 × 204 px body, screen inset by 12 px at scale 3).
QRectF screenIn(const QRectF& device) {
    const double k = device.width() / 114;
    return QRectF(device.x() + 12 * k, device.y() + 12 * k, 90 * k, 180 * k);
}

TEST(Golden, Layouts) {
    GoldenProject g;
    const QSizeF canvas(120, 240);
    struct Case {
        std::string name;
        std::string defaults;
    };
    const std::vector<Case> cases{
        {"layout-centered", headline},
        {"layout-bleed",
         R"("layout": "bleed", "caption": {"headline": {"en": "Grow"}, "headlineSize": 0.12, "position": "bottom"})"},
        {"layout-two-devices", R"("layout": "two-devices", )" + headline},
        {"layout-none",
         R"("layout": "none", "caption": {"headline": {"en": "Nothing but words"}, "headlineSize": 0.12, "position": "center"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage home = g.render(canvasTemplate(c.defaults)).at("home");
        EXPECT_TRUE(matchesGolden(home, c.name));
        EXPECT_TRUE(near(at(home, 0, 120), paper, 0)) << "the background at the left edge";
    }
    // Geometric facts, from the layout the renderer used.
    const double aspect = 114.0 / 204;
    const QImage none = g.render(canvasTemplate(cases[3].defaults)).at("home");
    const FrameLayout noCaption = FrameLayout::compute(canvas, Layout::centered, std::nullopt, {aspect}, 1, {});
    const QRectF screen = screenIn(noCaption.devices[0]);
    EXPECT_TRUE(near(at(none, screen.center().x(), screen.center().y()), paper)) << "no device with layout none";
    // The capture fills the screen: its red block top-left, blue in the middle, white bar at the bottom.
    const QImage plain = g.render(canvasTemplate(R"("layout": "centered")")).at("home");
    EXPECT_TRUE(near(at(plain, screen.center().x(), screen.center().y()), homeBlue));
    EXPECT_TRUE(near(at(plain, screen.left() + screen.width() / 6, screen.top() + screen.height() / 12 + 2),
                     QColor(230, 30, 30)));
    EXPECT_TRUE(near(at(plain, screen.center().x(), screen.bottom() - 2), Qt::white));
    EXPECT_TRUE(near(at(plain, noCaption.devices[0].left() - 2, screen.center().y()), paper));
    // Bleed runs the device past the top edge: the top row is the device, the bottom has the caption.
    const QImage bleed = g.render(canvasTemplate(cases[1].defaults)).at("home");
    EXPECT_FALSE(near(at(bleed, 60, 0), paper, 40));
    EXPECT_TRUE(near(at(bleed, 60, 239), paper));
}

TEST(Golden, Backgrounds) {
    GoldenProject g;
    const QImage gradient = g.render(
                                 R"({"schemaVersion": 1, "canvas": {"phone": [120, 240]}, "defaults": {"layout": "none",
          "background": {"gradient": {"colors": ["#FF0000", "#0000FF"], "angle": 90}}}})")
                                .at("home");
    EXPECT_TRUE(matchesGolden(gradient, "background-gradient"));
    EXPECT_TRUE(near(at(gradient, 60, 0), QColor(255, 0, 0), 4));
    EXPECT_TRUE(near(at(gradient, 60, 239), QColor(0, 0, 255), 4));
    EXPECT_TRUE(near(at(gradient, 0, 5), at(gradient, 119, 5), 1)) << "90 degrees runs top to bottom";

    // Stripes twice as wide as the canvas is tall: scaled to cover, the sides cut equally.
    const QImage picture = g.render(canvasTemplate(R"("background": {"image": "tiles.png"}, )" + headline)).at("home");
    EXPECT_TRUE(matchesGolden(picture, "background-image"));
    // 80 × 40 scaled by 6 is 480 wide, centred: x 0 is 180 px into it, so stripe 3 (yellow) runs 0...60, stripe
    // 4 60...120.
    EXPECT_TRUE(near(at(picture, 30, 234), QColor(250, 220, 120)));
    EXPECT_TRUE(near(at(picture, 90, 234), QColor(120, 60, 160)));
}

TEST(Golden, BalancedCaptionWithLogo) {
    GoldenProject g;
    const std::string caption =
        R"("caption": {"headline": {"en": "Every plant you grow, in one place"}, "subtitle": {"en": "Sorted for you"},
           "headlineSize": 0.1, "subtitleSize": 0.07, "color": "#203040", "subtitleColor": "#507060",
           "logo": {"image": "logo.png", "width": 0.2}%1})";
    const auto with = [&](const char* more) {
        return g.render(canvasTemplate(QString::fromStdString(caption).arg(more).toStdString())).at("home");
    };
    const QImage home = with("");
    EXPECT_TRUE(matchesGolden(home, "caption-balanced-logo"));
    // Set at the full width the headline leaves a short last line; balanced, its lines are even.
    EXPECT_FALSE(closeTo(home, with(R"(, "balance": false)")));
    // The logo is centred at the top inset: 24 px wide, its top at 0.055 × 240.
    EXPECT_TRUE(near(at(home, 60, 13.2 + 12), QColor(20, 120, 60)));
    EXPECT_TRUE(near(at(home, 44, 13.2 + 12), paper));
}

TEST(Golden, Devices) {
    GoldenProject g;
    const QImage tilted = g.render(canvasTemplate(R"("layout": "centered")", "", R"("pose": "tilted")")).at("home");
    EXPECT_TRUE(matchesGolden(tilted, "pose-perspective"));
    const QImage mirrored =
        g.render(canvasTemplate(R"("layout": "centered")", "", R"("pose": "tilted", "mirror": true)")).at("home");
    EXPECT_TRUE(matchesGolden(mirrored, "mirror"));
    EXPECT_FALSE(closeTo(mirrored, tilted));
    const QImage covered = g.render(canvasTemplate(R"("layout": "centered")", "", R"("pose": "covered")")).at("home");
    EXPECT_TRUE(matchesGolden(covered, "overlay"));
    const QImage rotated = g.render(canvasTemplate(headline, "", R"("pose": "phone", "rotation": 10)")).at("home");
    EXPECT_TRUE(matchesGolden(rotated, "rotation"));
    // Turned clockwise: the device's left edge lies further right near its top than near its bottom.
    auto leftEdge = [](const QImage& image, int y) {
        int x = 0;
        while (x < image.width() && near(at(image, x, y), paper, 30)) ++x;
        return x;
    };
    EXPECT_GT(leftEdge(rotated, 80), leftEdge(rotated, 200) + 10);
    const QImage upright = g.render(canvasTemplate(headline)).at("home");
    EXPECT_LE(std::abs(leftEdge(upright, 80) - leftEdge(upright, 200)), 1);

    // The device of the tilted pose: 100 × 180 points fitted into the canvas's device area.
    const FrameLayout layout = FrameLayout::compute({120, 240}, Layout::centered, std::nullopt, {100.0 / 180}, 1, {});
    const QRectF device = layout.devices[0];
    const double k = device.width() / 100;
    auto canvasPoint = [&](QPointF pose) { return device.topLeft() + pose * k; };
    // The quadrilateral's corners carry the capture's: red block top-left, white bar bottom.
    const QPointF topLeft = canvasPoint({10 + 6, 10 + 6});
    EXPECT_TRUE(near(at(tilted, topLeft.x(), topLeft.y()), QColor(230, 30, 30), 30));
    const QPointF bottom = canvasPoint({50, 158});
    EXPECT_TRUE(near(at(tilted, bottom.x(), bottom.y()), Qt::white, 30));
    // Mirrored, the body turns round but the capture still reads the right way: its red block is on the left.
    const QPointF mirroredTopLeft = canvasPoint({100 - 90 + 4 + 4, 22 + 4});
    EXPECT_TRUE(near(at(mirrored, mirroredTopLeft.x(), mirroredTopLeft.y()), QColor(230, 30, 30), 30));
    const QPointF mirroredTopRight = canvasPoint({100 - 10 - 6, 10 + 6});
    EXPECT_TRUE(near(at(mirrored, mirroredTopRight.x(), mirroredTopRight.y()), homeBlue, 30));
    // The overlay's glare lightens the capture; its notch is black over it.
    const FrameLayout coveredLayout =
        FrameLayout::compute({120, 240}, Layout::centered, std::nullopt, {76.0 / 136}, 1, {});
    const QRectF c = coveredLayout.devices[0];
    const double ck = c.width() / 76;
    const QColor glare = at(covered, c.x() + 20 * ck, c.y() + 68 * ck);
    EXPECT_GT(glare.blue(), homeBlue.blue() + 20);
    EXPECT_GT(glare.red(), homeBlue.red() + 60);
    EXPECT_TRUE(near(at(covered, c.x() + 38 * ck, c.y() + 10 * ck), Qt::black, 20));
}

// A capture the warp only moves (a drawn device's screen is the capture's
// size) is composed in one pass: its bits are the painter's, layer by layer,
// whole and half pixel offsets, opaque and see-through captures alike.
TEST(DeviceCompositing, AMovedCaptureComesOutAsThePaintersLayersDo) {
    const struct {
        const char* what;
        std::string pose;
        bool seeThrough;
    } cases[] = {
        {"whole-pixel offset, no overlay", R"({"schemaVersion": 1, "scale": 2,
          "flat": {"screen": [120, 180], "cornerRadius": 14, "bezel": 9, "rim": 3, "hasIsland": false}})",
         false},
        {"half-pixel offset, an island over the screen", R"({"schemaVersion": 1, "scale": 3,
          "flat": {"screen": [70, 150], "cornerRadius": 11, "bezel": 5, "rim": 4.5, "island": [20, 6, 2]}})",
         false},
        {"a see-through capture", R"({"schemaVersion": 1, "scale": 3,
          "flat": {"screen": [70, 150], "cornerRadius": 11, "bezel": 5, "rim": 4.5}})",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const fs::path folder = fs::path(dir.path().toStdString()) / "device";
        put(folder / "pose.json", c.pose);
        const Pose pose = Pose::load(folder);
        const QSizeF screen =
            QSizeF(pose.corners[2].x() - pose.corners[0].x(), pose.corners[2].y() - pose.corners[0].y()) * pose.scale;
        QImage capture(screen.toSize(), QImage::Format_ARGB32);
        std::srand(5);
        for (int y = 0; y < capture.height(); ++y)
            for (int x = 0; x < capture.width(); ++x)
                capture.setPixel(x, y,
                                 qRgba(std::rand() % 256, std::rand() % 256, std::rand() % 256,
                                       c.seeThrough ? std::rand() % 256 : 255));
        capture = capture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage mask = DeviceCompositor::screenMask(pose);
        const QImage fast = DeviceCompositor::render(capture, pose, mask);
        const QImage painted = DeviceCompositor::render(capture, pose, mask, DeviceCompositor::Path::painter);
        const auto differingRows = [](const QImage& a, const QImage& b) {
            if (a.size() != b.size()) return -1;
            int differing = 0;
            for (int y = 0; y < a.height(); ++y)
                differing +=
                    std::memcmp(a.constScanLine(y), b.constScanLine(y), 4 * static_cast<std::size_t>(a.width())) != 0;
            return differing;
        };
        EXPECT_EQ(differingRows(fast, painted), 0) << "rows differ";

        // An island drawn only over its own pixels, a pose drawn side by side
        // and a mirrored one: the bits of the whole overlay drawn in turn.
        EXPECT_EQ(pose.overlayBounds.has_value(), pose.overlay.has_value());
        const Pose beside = Pose::load(folder, PoseDrawing::sideBySide);
        EXPECT_EQ(beside.body, pose.body);
        EXPECT_EQ(beside.overlay, pose.overlay);
        for (const Pose& drawn : {pose, pose.mirrored()}) {
            Pose whole = drawn;
            whole.overlayBounds.reset();
            const QImage drawnMask = DeviceCompositor::screenMask(drawn);
            for (const auto path : {DeviceCompositor::Path::fastest, DeviceCompositor::Path::painter}) {
                EXPECT_EQ(differingRows(DeviceCompositor::render(capture, drawn, drawnMask, path),
                                        DeviceCompositor::render(capture, whole, drawnMask, path)),
                          0)
                    << drawn.name;
            }
        }
    }
}

TEST(Golden, SoftScreenEdge) {
    // A diamond-shaped screen: every edge is diagonal, so the mask's antialiasing shows all along it.
    QTemporaryDir dir;
    const fs::path folder = fs::path(dir.path().toStdString()) / "diamond";
    put(folder / "pose.json", R"({"schemaVersion": 1, "scale": 1, "screenOrigin": [0, 0],
      "placeholder": "M0 0L48 0L48 48L0 48Z", "screenPath": "M24 2L46 24L24 46L2 24Z"})");
    QImage body(48, 48, QImage::Format_ARGB32_Premultiplied);
    body.fill(QColor(0, 0, 255));
    save(body, folder / "body.png");
    QImage red(48, 48, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    const QImage device = DeviceCompositor::render(red, Pose::load(folder));
    EXPECT_TRUE(matchesGolden(device, "screen-edge"));
    EXPECT_EQ(device.pixel(24, 24), qRgb(255, 0, 0));
    EXPECT_EQ(device.pixel(2, 2), qRgb(0, 0, 255));
    int blended = 0;
    for (int x = 2; x < 24; ++x) {
        // Along the upper-left edge, y = 26 - x: pixels there are part red, part blue.
        const QColor edge = device.pixelColor(x, 26 - x - 1);
        if (edge.red() > 20 && edge.red() < 235 && edge.blue() > 20) ++blended;
    }
    EXPECT_GE(blended, 15);
}

TEST(Golden, PanoramaAndLayers) {
    GoldenProject g;
    auto sideBySide = [](const QImage& left, const QImage& right) {
        QImage both(left.width() + right.width(), left.height(), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&both);
        p.drawImage(0, 0, left);
        p.drawImage(left.width(), 0, right);
        return both;
    };
    // home's device straddles the seam; list has words only.
    auto panorama = g.render(canvasTemplate(
        headline,
        R"("panoramas": [{"frames": ["home", "list"], "background": {"gradient": {"colors": ["#FFE0C0", "#C0E0FF"], "angle": 0}}}],
           "frames": {"home": {"device": {"offset": [0.5, 0], "scale": 0.8}}, "list": {"layout": "none"}}, )"));
    ASSERT_EQ(panorama.size(), 3u);
    EXPECT_TRUE(matchesGolden(sideBySide(panorama["home"], panorama["list"]), "panorama"));
    // One gradient across both pictures: the seam's two sides are all but equal, the far ends apart.
    EXPECT_TRUE(near(at(panorama["home"], 119, 2), at(panorama["list"], 0, 2), 2));
    EXPECT_FALSE(near(at(panorama["home"], 0, 2), at(panorama["list"], 119, 2), 40));
    // The screen runs on across the seam.
    EXPECT_TRUE(near(at(panorama["home"], 117, 130), homeBlue, 30));
    EXPECT_TRUE(near(at(panorama["list"], 2, 130), homeBlue, 30));
    // detail is not in the panorama: the template's own background.
    EXPECT_TRUE(near(at(panorama["detail"], 1, 120), paper, 0));

    // The devices overlap across the seam; the higher layer is drawn last, whatever the order.
    const std::string overlapping =
        R"("panoramas": [{"frames": ["home", "list"]}], "frames": {"home": {"device": {"offset": [0.35, 0], "layer": %1}},
           "list": {"device": {"offset": [-0.35, 0], "layer": %2}}}, )";
    auto layered = [&](int home, int list) {
        return g.render(
            canvasTemplate(headline, QString::fromStdString(overlapping).arg(home).arg(list).toStdString()));
    };
    auto homeOnTop = layered(1, 0);
    auto listOnTop = layered(0, 0);
    EXPECT_TRUE(matchesGolden(sideBySide(homeOnTop["home"], homeOnTop["list"]), "layers"));
    // Just right of the seam is inside both screens.
    EXPECT_TRUE(near(at(homeOnTop["list"], 2, 130), homeBlue, 30));
    EXPECT_TRUE(near(at(listOnTop["list"], 2, 130), listGreen, 30));
}

TEST(Golden, WideGamutAndDeepCapturesComeOutAsTheirSRGBVersions) {
    GoldenProject g;
    const std::string tmpl = canvasTemplate(headline);
    const QImage srgb = capturePicture(homeBlue);
    const fs::path home = g.root / "captures/store/en-US/phone/light/01-home.png";

    QImage tagged = srgb.convertToFormat(QImage::Format_ARGB32);
    tagged.setColorSpace(QColorSpace::SRgb);
    save(tagged.convertedToColorSpace(QColorSpace::DisplayP3), home);
    const QImage readBack(QString::fromStdString(home.string()));
    ASSERT_EQ(readBack.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    ASSERT_FALSE(near(readBack.pixelColor(30, 60), homeBlue, 8)) << "P3 numbers differ from sRGB ones";
    const QImage golden(goldenFile("layout-centered"));
    EXPECT_TRUE(closeTo(g.render(tmpl).at("home"), golden));

    QImage deep = srgb.convertToFormat(QImage::Format_RGBA64);
    save(deep, home);
    ASSERT_EQ(QImage(QString::fromStdString(home.string())).depth(), 64);
    EXPECT_TRUE(closeTo(g.render(tmpl).at("home"), golden));
}

TEST(CanvasDrawing, FailuresSayWhatCouldNotBeDrawn) {
    const auto noPictures = [](const std::string&) { return QImage(); };
    const QRectF all(0, 0, 10, 10);
    struct Case {
        QSizeF size;
        Background background;
        std::string message;
    };
    const std::vector<Case> cases{
        {{10, 10}, Background::color("red"), "Render failed: \"red\" is not a colour"},
        {{10, 10}, Background::gradient({"#FF0000", "#00F"}), "Render failed: \"#00F\" is not a colour"},
        // Over the picture allocation limit: refused rather than risking the process.
        {{30000, 30000}, Background::color("#FFFFFF"), "Render failed: couldn't create a 30000 × 30000 canvas"},
        {{10.9, 0.5}, Background::color("#FFFFFF"), "Render failed: couldn't create a 10 × 0 canvas"},
    };
    for (const Case& c : cases) {
        try {
            CanvasRenderer::draw(c.size, {{all, c.background}}, noPictures, {});
            ADD_FAILURE() << c.message;
        } catch (const VeltrixError& e) {
            EXPECT_EQ(e.description(), c.message);
        }
    }
    const QImage ok =
        CanvasRenderer::draw({10.9, 4}, {{all, Background::gradient({"#FF0000", "#0000FF"}, 0)}}, noPictures, {});
    EXPECT_EQ(ok.size(), QSize(10, 4));
    EXPECT_GT(qRed(ok.pixel(0, 2)), 200) << "angle 0 starts at the left";
    EXPECT_GT(qBlue(ok.pixel(9, 2)), 200);
}

}  // namespace
}  // namespace veltrix::rendertest
