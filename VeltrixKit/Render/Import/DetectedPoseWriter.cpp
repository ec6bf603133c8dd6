// A detected frame written as a pose folder, and the pictures that show a
// detection to the user.

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Core/NumberText.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Png/PngWriter.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Render/Import/FrameDetector.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>

namespace veltrix::FrameDetector {

namespace fs = std::filesystem;

namespace {

// Turns a finished detection into pictures and a folder on disk, without changing the detection.
// writePose copies the frame as the body, adds an overlay either handed in or cut by overlay, and
// stores two shapes as path text measured from one shared origin. preview draws the same shapes
// over a scaled copy and writes no file. Both drawings build their shapes with closedPath, which
// scales the points rather than the painter, so pen widths and marker sizes stay in output pixels.
QPainterPath closedPath(const Points& points, double scale) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (points.empty()) return path;
    path.moveTo(points.front() * scale);
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i] * scale);
    path.closeSubpath();
    return path;
}

// Coordinates are written relative to (ox, oy): the points (10,20), (30,20), (30,50) with the
// origin (10,20) give "M0 0L20 0L20 30Z".
std::string screenPath(const Points& points, double ox, double oy) {
    return "M" +
           text::joined(points, "L", [&](const QPointF& p) { return number(p.x() - ox) + " " + number(p.y() - oy); }) +
           "Z";
}

// NewOnly makes the open fail when the file already exists, so nothing is overwritten. The flush
// is part of the test because QFile buffers: a full count from write doesn't yet mean the bytes
// reached the system.
void writeFile(const fs::path& file, const QByteArray& bytes) {
    QFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
        throw fs::filesystem_error("couldn't write " + file.filename().string(), file,
                                   std::make_error_code(std::errc::io_error));
    }
}

}  // namespace

// At most two decimals, without trailing zeros: 12.50 becomes "12.5" and 3.00 becomes "3". A tiny
// negative that rounds to -0.00 is cut to "-0" and returned as "0".
std::string number(double value) {
    std::string text = fixedText(value, 2);
    // Zeros may go only after a decimal point; without this test "100" would shrink to "1".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text == "-0" ? "0" : text;
}

void writePNG(const QImage& picture, const fs::path& file) {
    // O_NONBLOCK: a FIFO in the picture's place must not wait for a reader;
    // without one the open fails, with one it is refused below.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // errno is read before the close below, which may change it. ENXIO is what a non-blocking
        // open for writing gives on a FIFO nobody reads.
        const bool special = (fd < 0 && errno == ENXIO) || (fd >= 0 && !S_ISREG(info.st_mode));
        if (fd >= 0) ::close(fd);
        throw VeltrixError::renderFailed("couldn't write " + file.filename().string() +
                                         (special ? ": it isn't a regular file" : ""));
    }
    ::fcntl(fd, F_SETFL, 0);
    // Emptied only here, once the file is known to be regular, which is why the open has no
    // O_TRUNC.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(::ftruncate(fd, 0) == 0 ? ::fdopen(fd, "wb") : nullptr,
                                                        &std::fclose);
    // fdopen takes over the descriptor only when it succeeds; after a failed truncate or fdopen it
    // must be closed by hand.
    if (!out) ::close(fd);
    // The stream is released and closed by hand because a late write error may show only in
    // fclose's result, which the deleter would drop. If an earlier step fails, the deleter still
    // closes it.
    const bool written = out && PngWriter::write(picture, out.get(), {.sRGB = true, .alpha = true}) &&
                         std::fflush(out.get()) == 0 && std::fclose(out.release()) == 0;
    if (!written) throw VeltrixError::renderFailed("couldn't write " + file.filename().string());
}

// Keeps the frame's own pixels inside the outline, such as a camera island, at their place in a
// picture of the same size; the rest stays transparent.
std::optional<QImage> overlay(const QImage& picture, const FrameDetection& detection) {
    QImage out = Images::makeBitmap(picture.width(), picture.height());
    if (out.isNull()) return std::nullopt;
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(closedPath(detection.outline, 1));
    painter.drawImage(0, 0, picture);
    painter.end();
    return out;
}

void writePose(const fs::path& frame, const FrameDetection& detection, const std::optional<Points>& corners,
               const std::optional<QImage>& overlayPicture, const std::string& source, const fs::path& folder) {
    fs::create_directories(folder);
    // Without copy options this throws when body.png exists, so a folder that already holds a pose
    // is refused here.
    fs::copy_file(frame, folder / "body.png");
    // A picture handed in wins even if the detection saw no overlay. Otherwise one is cut from the
    // frame, and if its bitmap can't be made the pose is written without an overlay.
    if (overlayPicture) {
        writePNG(*overlayPicture, folder / "overlay.png");
    } else if (detection.hasOverlay) {
        const QImage picture = Images::loadForDrawing(frame);
        if (auto cut = overlay(picture, detection)) writePNG(*cut, folder / "overlay.png");
    }
    const Points edge = grown(corners.value_or(detection.corners), 1);
    // The smallest x and y over both shapes, so that one origin serves both and neither path gets
    // negative coordinates beyond rounding noise.
    double ox = INFINITY, oy = INFINITY;
    for (const Points* list : {&edge, &detection.outline}) {
        for (const QPointF& p : *list) {
            ox = std::min(ox, p.x());
            oy = std::min(oy, p.y());
        }
    }
    // The grown corners carry rounding noise: -1 may come out a hair below it.
    ox = std::isfinite(ox) ? std::floor(ox + 1e-9) : 0;
    // Floored to a whole pixel: a smallest y of 40.6 gives the origin 40, and the path keeps the
    // 0.6. With no points the minimum is still infinite, and 0 stands in.
    oy = std::isfinite(oy) ? std::floor(oy + 1e-9) : 0;
    json::Node origin = json::Node::array();
    origin.push(ox);
    origin.push(oy);
    json::Node pose = json::Node::object();
    pose.set("schemaVersion", 1);
    pose.set("scale", 1);
    pose.set("screenOrigin", origin);
    pose.set("placeholder", screenPath(edge, ox, oy));
    pose.set("screenPath", screenPath(detection.outline, ox, oy));
    pose.set("source", source);
    writeFile(folder / "pose.json", json::write(pose, {.pretty = true, .sortKeys = true, .escapeSlashes = true}));
}

std::optional<QImage> preview(const QImage& picture, const FrameDetection& detection,
                              const std::optional<Points>& corners, double maximumSide) {
    if (picture.isNull()) return std::nullopt;
    // Only ever shrinks: 3000 × 1500 with a maximum side of 1000 becomes 1000 × 500, while a
    // smaller picture keeps its size.
    const double s = std::min(1.0, maximumSide / std::max(picture.width(), picture.height()));
    const int width = std::max(1, static_cast<int>(std::lround(picture.width() * s)));
    const int height = std::max(1, static_cast<int>(std::lround(picture.height() * s)));
    QImage out = Images::makeBitmap(width, height);
    if (out.isNull()) return std::nullopt;
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, width, height), picture);

    const QPainterPath outline = closedPath(detection.outline, s);
    painter.fillPath(outline, QColor::fromRgbF(0.55f, 0.75f, 1.0f, 0.35f));
    painter.strokePath(outline, QPen(QColor::fromRgbF(0.1f, 0.45f, 1.0f, 1.0f), std::max(width / 500.0, 1.5)));

    const Points shown = corners.value_or(detection.corners);
    const QColor marker = QColor::fromRgbF(1.0f, 0.25f, 0.4f, 1.0f);
    QPen dashed(QColor::fromRgbF(1.0f, 0.25f, 0.4f, 0.9f), std::max(width / 900.0, 1.0));
    // Qt counts dashes in pen widths, so dividing by the width keeps them at 6 and 4 pixels: a pen
    // 2 wide gets the pattern 3, 2.
    dashed.setDashPattern({6 / dashed.widthF(), 4 / dashed.widthF()});
    painter.strokePath(closedPath(shown, s), dashed);
    const double r = std::max(width / 120.0, 4.0);
    for (std::size_t k = 0; k < shown.size(); ++k) {
        painter.setPen(QPen(marker, 2));
        // The first corner is filled and the others are white, which shows where the corner order
        // starts.
        painter.setBrush(k == 0 ? marker : QColor(Qt::white));
        painter.drawEllipse(shown[k] * s, r, r);
    }
    painter.end();
    return out;
}

}  // namespace veltrix::FrameDetector
