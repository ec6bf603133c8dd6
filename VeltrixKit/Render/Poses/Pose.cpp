/*
 * Turns a folder's "pose.json" into a full pose, its outline alone or just its screen's shape,
 * reading it through readFile each time. A "flat" entry hands the work to FlatDevice; otherwise
 * the numbers come from the placeholder and screenPath, and the pictures from image files.
 * Pose::load throws with a reason, Pose::readOutline turns a failure into nothing, and
 * PoseScreen::fitting passes over poses that can't be read. Mirroring flips pictures, corners and
 * path about the same body width, so they still line up.
 */
#include "VeltrixKit/Render/Poses/Pose.h"

#include "VeltrixKit/Core/JsonCoding.h"
#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Render/Poses/SVGPath.h"

#include <QPainter>
#include <QTransform>

#include <cmath>
#include <system_error>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void invalid(const std::string& name, const std::string& message) {
    throw VeltrixError::poseInvalid(name, message);
}

// With wrapDecodingErrors, a missing file or undecodable JSON becomes a poseInvalid error naming
// the pose. Without it, the reading or decoding error reaches the caller unchanged, which suits
// PoseScreen::read, whose errors fitting discards.
Pose::File readFile(const fs::path& folder, const std::string& name, bool wrapDecodingErrors) {
    const fs::path file = folder / Pose::fileName;
    std::error_code error;
    if (wrapDecodingErrors && !fs::exists(file, error)) invalid(name, "no pose.json in " + folder.string());
    const QByteArray bytes = readWholeFile(file);
    Pose::File description;
    try {
        decode(json::Value::parse(bytes), description);
    } catch (const json::DecodingError& e) {
        if (!wrapDecodingErrors) throw;
        invalid(name, "pose.json can't be read: " + ProjectBundle::describe(e));
    }
    return description;
}

// Returns a null image when the bitmap can't be made; callers have to test for it.
QImage flippedLeftToRight(const QImage& picture) {
    QImage out = Images::makeBitmap(picture.width(), picture.height());
    if (out.isNull()) return out;
    out.fill(Qt::transparent);
    QPainter painter(&out);
    // Scaling x by -1 puts the picture left of the origin and the shift by its width brings it
    // back, so x lands on width - x.
    painter.setTransform(QTransform(-1, 0, 0, 1, picture.width(), 0));
    painter.drawImage(0, 0, picture);
    return out;
}

}  // namespace

// Every optional is reset before its key is looked up, so a File used twice keeps nothing from the
// first reading.
void decode(const json::Value& value, Pose::File& f) {
    f.schemaVersion = value.required("schemaVersion").integer();
    f.scale = value.required("scale").number();
    f.screenOrigin.reset();
    if (auto v = value.optional("screenOrigin")) f.screenOrigin = json::decodeArray<double>(*v);
    f.placeholder.reset();
    if (auto v = value.optional("placeholder")) f.placeholder = v->string();
    f.screenPath.reset();
    if (auto v = value.optional("screenPath")) f.screenPath = v->string();
    f.body.reset();
    if (auto v = value.optional("body")) f.body = v->string();
    f.overlay.reset();
    if (auto v = value.optional("overlay")) f.overlay = v->string();
    f.flat.reset();
    if (auto v = value.optional("flat")) {
        // Starts from a fresh device because its decode leaves absent members untouched.
        FlatDevice d;
        decode(*v, d);
        f.flat = d;
    }
}

json::Node encode(const Pose::File& f) {
    json::Node node = json::Node::object();
    node.set("schemaVersion", f.schemaVersion);
    node.set("scale", f.scale);
    if (f.screenOrigin) {
        json::Node origin = json::Node::array();
        for (double v : *f.screenOrigin) origin.push(v);
        node.set("screenOrigin", origin);
    }
    if (f.placeholder) node.set("placeholder", *f.placeholder);
    if (f.screenPath) node.set("screenPath", *f.screenPath);
    if (f.body) node.set("body", *f.body);
    if (f.overlay) node.set("overlay", *f.overlay);
    if (f.flat) node.set("flat", encode(*f.flat));
    return node;
}

QSizeF Pose::size() const { return QSizeF(body.width() / scale, body.height() / scale); }

double Pose::aspect() const {
    const QSizeF s = size();
    return s.width() / s.height();
}

namespace {

// A pictured pose's placeholder and screen, shifted to the body's origin.
struct PicturedScreen {
    SVGPath::Parsed placeholder;
    SVGPath::Parsed screen;
};

// Checks what a pictured pose needs and moves both paths by screenOrigin: with an origin of [20,
// 30], the point (0, 0) becomes (20, 30). Throws poseInvalid, so a returned value has at least
// four anchors and a screen path that isn't empty.
PicturedScreen picturedScreen(const Pose::File& f, const std::string& name) {
    if (!(f.scale > 0) || !f.screenOrigin || f.screenOrigin->size() != 2 || !f.placeholder || !f.screenPath) {
        invalid(name, "needs a positive scale, screenOrigin [x, y], placeholder and screenPath (or flat)");
    }
    const double ox = (*f.screenOrigin)[0];
    const double oy = (*f.screenOrigin)[1];
    const auto shift = [ox, oy](QPointF p) { return QPointF(p.x() + ox, p.y() + oy); };
    PicturedScreen out{SVGPath::parse(*f.placeholder, shift), SVGPath::parse(*f.screenPath, shift)};
    if (out.placeholder.anchors.size() < 4) {
        invalid(name, "placeholder needs four corners, found " + std::to_string(out.placeholder.anchors.size()));
    }
    if (out.screen.path.elementCount() == 0) invalid(name, "screenPath draws nothing");
    return out;
}

}  // namespace

Pose Pose::load(const fs::path& folder, PoseDrawing drawing) {
    const std::string name = folder.filename().string();
    const File f = readFile(folder, name, true);
    if (f.schemaVersion != 1) invalid(name, "schemaVersion " + std::to_string(f.schemaVersion));
    if (f.flat) {
        // Tested here because FlatDevice::problem sets only an upper limit on the scaled size.
        if (!(f.scale > 0)) invalid(name, "scale must be positive");
        return f.flat->pose(name, f.scale, drawing);
    }
    const PicturedScreen screen = picturedScreen(f, name);

    Pose pose;
    pose.name = name;
    pose.scale = f.scale;
    // Takes the first four anchors and ignores further ones. Nothing sorts them, so the
    // placeholder has to be drawn from top-left through top-right and bottom-right to bottom-left.
    pose.corners.assign(screen.placeholder.anchors.begin(), screen.placeholder.anchors.begin() + 4);
    pose.screenPath = screen.screen.path;
    pose.body = Images::loadForDrawing(folder / f.body.value_or("body.png"));

    const fs::path overlay = folder / f.overlay.value_or("overlay.png");
    std::error_code error;
    // An overlay is optional under its default name, but one named in "pose.json" has to exist.
    // overlayBounds stays unset, since nothing here looks at which pixels are clear.
    if (fs::exists(overlay, error)) {
        QImage picture = Images::loadForDrawing(overlay);
        if (picture.size() != pose.body.size()) invalid(name, "overlay.png must be the same size as body.png");
        pose.overlay = picture;
    } else if (f.overlay) {
        invalid(name, "overlay file " + overlay.string() +
                          " doesn't exist; restore it or correct the overlay path in pose.json");
    }
    return pose;
}

// Repeats the checks of load that need no pixels, in the same order, and asks Images::pixelSize
// for the body's size.
std::optional<PoseOutline> Pose::readOutline(const fs::path& folder) {
    try {
        const std::string name = folder.filename().string();
        const File f = readFile(folder, name, true);
        if (f.schemaVersion != 1) return std::nullopt;
        if (f.flat) {
            // problem comes before outline, which indexes screen unchecked.
            if (!(f.scale > 0) || f.flat->problem(f.scale)) return std::nullopt;
            return f.flat->outline(f.scale);
        }
        const PicturedScreen screen = picturedScreen(f, name);
        const std::optional<PixelSize> pixels = Images::pixelSize(folder / f.body.value_or("body.png"));
        if (!pixels) return std::nullopt;
        return PoseOutline{QSize(pixels->width, pixels->height), f.scale, screen.screen.path};
    } catch (...) {
        return std::nullopt;  // loading says why
    }
}

PoseOutline PoseOutline::mirrored() const {
    // The path is in points, so the width it is flipped about has to be too: 1257 pixels at scale
    // 3 are 419 points, and x = 14.5 goes to 404.5.
    const double width = body.width() / scale;
    return {body, scale, QTransform(-1, 0, 0, 1, width, 0).map(screen)};
}

std::string PoseOutline::key() const {
    std::string out;
    auto put = [&out](const auto& value) { out.append(reinterpret_cast<const char*>(&value), sizeof value); };
    put(body.width());
    put(body.height());
    put(scale);
    for (int i = 0; i < screen.elementCount(); ++i) {
        const QPainterPath::Element e = screen.elementAt(i);
        put(static_cast<int>(e.type));
        put(e.x);
        put(e.y);
    }
    // The same points can fill different areas under another rule.
    put(static_cast<int>(screen.fillRule()));
    return out;
}

// Needs all four corners to be present, as it indexes them directly.
Pose Pose::mirrored() const {
    const double width = body.width() / scale;
    auto flip = [width](QPointF p) { return QPointF(width - p.x(), p.y()); };
    Pose out;
    out.name = name + " (mirrored)";
    out.scale = scale;
    out.body = flippedLeftToRight(body);
    if (out.body.isNull()) throw VeltrixError::renderFailed("couldn't mirror pose " + name);
    if (overlay) {
        out.overlay = flippedLeftToRight(*overlay);
        if (out.overlay->isNull()) throw VeltrixError::renderFailed("couldn't mirror pose " + name);
    }
    if (overlayBounds) {
        const QRect& r = *overlayBounds;
        // Pixel column x moves to width - 1 - x, and QRect::right is the last column inside. In a
        // body 100 wide, columns 10 to 29 become 70 to 89, so the new left is 100 - 1 - 29 = 70.
        out.overlayBounds = QRect(body.width() - 1 - r.right(), r.top(), r.width(), r.height());
    }
    // Flipping turns the right corners into left ones, so each pair is swapped to keep the list
    // starting at top-left.
    out.corners = {flip(corners[1]), flip(corners[0]), flip(corners[3]), flip(corners[2])};
    out.screenPath = outline().mirrored().screen;
    return out;
}

bool PoseScreen::matches(const PixelSize& size) const {
    if (!pixels) return false;
    return (*pixels == size) || (pixels->width == size.height && pixels->height == size.width);
}

// Throws when the pose can't be used; pixels is set for flat devices alone. Unlike load, it
// doesn't test schemaVersion.
PoseScreen PoseScreen::read(const fs::path& folder) {
    const std::string name = folder.filename().string();
    const Pose::File f = readFile(folder, name, false);
    PoseScreen out;
    if (f.flat) {
        if (f.flat->problem(f.scale) || !(f.scale > 0)) invalid(name, "flat");
        const double w = f.flat->screen[0];
        const double h = f.flat->screen[1];
        // The screen without its border: 390 by 844 at scale 3 gives 1170 by 2532, with a shape of
        // about 0.46.
        out.pixels = PixelSize{static_cast<int>(std::round(f.scale * w)), static_cast<int>(std::round(f.scale * h))};
        out.shape = std::min(w, h) / std::max(w, h);
        return out;
    }
    if (!f.placeholder) invalid(name, "no placeholder");
    // No shift by screenOrigin is needed, as moving the corners doesn't change the lengths between
    // them.
    const SVGPath::Parsed p = SVGPath::parse(*f.placeholder);
    if (p.anchors.size() < 4) invalid(name, "placeholder needs four corners");
    auto length = [](QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); };
    const auto& c = p.anchors;
    // Opposite sides are averaged because a device seen at an angle has unequal ones: a top of 200
    // and a bottom of 180 count as a width of 190.
    const double width = (length(c[0], c[1]) + length(c[3], c[2])) / 2;
    const double height = (length(c[0], c[3]) + length(c[1], c[2])) / 2;
    if (!(width > 0 && height > 0)) invalid(name, "placeholder has no area");
    out.shape = std::min(width, height) / std::max(width, height);
    return out;
}

std::optional<std::string> PoseScreen::fitting(const PixelSize& size, const std::vector<Candidate>& candidates) {
    std::vector<std::pair<std::string, PoseScreen>> screens;
    for (const Candidate& candidate : candidates) {
        try {
            screens.emplace_back(candidate.name, read(candidate.folder));
        } catch (const std::exception&) {
            // An unreadable pose is simply not a candidate.
        }
    }
    // An exact size match anywhere in the list beats an earlier candidate that merely has the
    // right shape. Within each pass the order of candidates decides.
    for (const auto& [name, screen] : screens) {
        if (screen.matches(size)) return name;
    }
    // The cast avoids integer division, which would give 0 for every size that isn't square. 1170
    // by 2532 gives 0.46, a phone; 1536 by 2048 gives 0.75, not one.
    const bool phone = static_cast<double>(std::min(size.width, size.height)) / std::max(size.width, size.height) < 0.6;
    for (const auto& [name, screen] : screens) {
        if (screen.isPhone() == phone) return name;
    }
    return std::nullopt;
}

}  // namespace veltrix
