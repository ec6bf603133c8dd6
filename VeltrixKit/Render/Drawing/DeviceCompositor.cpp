#include "VeltrixKit/Render/Drawing/DeviceCompositor.h"

#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Render/Drawing/PhaseTimes.h"
#include "VeltrixKit/Render/Import/FrameDetector.h"
#include "VeltrixKit/Render/Poses/Pose.h"

#include <QPainter>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veltrix {

namespace {

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

QImage shrunkFor(const QImage& picture, double width, double height) {
    if (width * 2 >= picture.width() && height * 2 >= picture.height()) return picture;
    const int w = std::max(1, static_cast<int>(std::lround(std::min<double>(width, picture.width()))));
    const int h = std::max(1, static_cast<int>(std::lround(std::min<double>(height, picture.height()))));
    return picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

void drawSmoothly(QPainter& painter, const QRectF& target, const QImage& picture) {
    const QTransform& t = painter.worldTransform();
    const double sx = std::hypot(t.m11(), t.m12());
    const double sy = std::hypot(t.m21(), t.m22());
    painter.drawImage(target, shrunkFor(picture, target.width() * sx, target.height() * sy));
}

QImage DeviceCompositor::screenMask(const Pose& pose) { return screenMask(pose.outline()); }

QImage DeviceCompositor::screenMask(const PoseOutline& outline) {
    // Only its alpha is read: a byte a pixel.
    QImage mask = Images::makeClearBitmap(outline.body.width(), outline.body.height(), QImage::Format_Alpha8);
    if (mask.isNull()) return mask;
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(QTransform::fromScale(outline.scale, outline.scale).map(outline.screen), Qt::white);
    return mask;
}

QImage DeviceCompositor::render(const QImage& capture, const Pose& pose) {
    return render(capture, pose, screenMask(pose));
}

namespace {

// Qt's raster engine's 8-bit multiply, x times a / 255 in each channel, to the bit.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
    std::uint64_t t = ((std::uint64_t(x) | (std::uint64_t(x) << 24)) & 0x00ff00ff00ff00ffull) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffull) + 0x0080008000800080ull) >> 8;
    t &= 0x00ff00ff00ff00ffull;
    return static_cast<std::uint32_t>(t) | static_cast<std::uint32_t>(t >> 24);
}

// The screen pixel clipped by the mask's coverage, with the body under it:
// what the painter's destination-in and destination-over give.
inline std::uint32_t screenOverBody(std::uint32_t screen, std::uint32_t coverage, std::uint32_t body) {
    const std::uint32_t clipped = byteMul(screen, coverage);
    return clipped + byteMul(body, 255 - (clipped >> 24));
}

// A run of pixels wholly inside the screen: opaque screen pixels stand as
// they are, others go over the body.
void insideScreen(std::uint32_t* out, const std::uint32_t* screen, const std::uint32_t* body, int count) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
    for (; x + 4 <= count; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(screen + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(pixels, alpha), alpha)) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), pixels);
        } else {
            for (int k = x; k < x + 4; ++k) out[k] = screenOverBody(screen[k], 255, body[k]);
        }
    }
#endif
    for (; x < count; ++x) out[x] = screenOverBody(screen[x], 255, body[x]);
}

// Where the run of `value` that starts at `from` ends, before `to`.
int runEnd(const uchar* coverage, int from, int to, uchar value) {
    const std::uint64_t word = value ? ~std::uint64_t(0) : 0;
    int x = from;
    for (; x + 8 <= to; x += 8) {
        std::uint64_t bytes;
        std::memcpy(&bytes, coverage + x, 8);
        if (bytes != word) break;
    }
    while (x < to && coverage[x] == value) ++x;
    return x;
}

// The device for a capture the warp only moves by whole pixels, as the
// painter makes it (the capture blended onto a clear bitmap at the rounded
// offset, the mask's destination-in, the body's destination-over) in one
// pass, each pixel's bits the same: what lies outside the screen is the
// body copied, what lies inside an opaque capture copied.
void moveIntoBody(QImage& device, const QImage& source, QPoint offset, const QImage& mask, const QImage& body) {
    const int bw = device.width();
    const int bh = device.height();
    const int x0 = std::clamp(offset.x(), 0, bw);
    const int x1 = std::clamp(offset.x() + source.width(), x0, bw);
    for (int y = 0; y < bh; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(device.scanLine(y));
        const auto* under = reinterpret_cast<const std::uint32_t*>(body.constScanLine(y));
        const int sy = y - offset.y();
        if (sy < 0 || sy >= source.height() || x0 == x1) {
            std::memcpy(out, under, 4 * static_cast<std::size_t>(bw));
            continue;
        }
        // Indexed by the device's x.
        const auto* screen = reinterpret_cast<const std::uint32_t*>(source.constScanLine(sy)) - offset.x();
        const uchar* coverage = mask.constScanLine(y);
        std::memcpy(out, under, 4 * static_cast<std::size_t>(x0));
        for (int x = x0; x < x1;) {
            if (coverage[x] == 0) {
                const int end = runEnd(coverage, x, x1, 0);
                std::memcpy(out + x, under + x, 4 * static_cast<std::size_t>(end - x));
                x = end;
            } else if (coverage[x] == 255) {
                const int end = runEnd(coverage, x, x1, 255);
                insideScreen(out + x, screen + x, under + x, end - x);
                x = end;
            } else {
                out[x] = screenOverBody(screen[x], coverage[x], under[x]);
                ++x;
            }
        }
        std::memcpy(out + x1, under + x1, 4 * static_cast<std::size_t>(bw - x1));
    }
}

}  // namespace

QImage DeviceCompositor::render(const QImage& capture, const Pose& pose, const QImage& mask) {
    return render(capture, pose, mask, Path::fastest);
}

QImage DeviceCompositor::render(const QImage& capture, const Pose& pose, const QImage& mask, Path path) {
    const PhaseTimer timer(RenderPhase::compose);
    const int bw = pose.body.width();
    const int bh = pose.body.height();
    if (pose.corners.size() < 4) throw VeltrixError::renderFailed("perspective warp produced nothing");
    QPolygonF corners;
    for (int i = 0; i < 4; ++i) corners << pose.corners[i] * pose.scale;
    // Corners without an area (or not numbers) warp the capture onto nothing
    // while the warp itself still succeeds.
    if (!FrameDetector::makesAScreen({corners.begin(), corners.end()}, 1))
        throw VeltrixError::renderFailed("perspective warp produced nothing");

    // The capture at about the size it is drawn, so the warp never samples it
    // below half its size.
    const double drawnWidth = (distance(corners[0], corners[1]) + distance(corners[3], corners[2])) / 2;
    const double drawnHeight = (distance(corners[0], corners[3]) + distance(corners[1], corners[2])) / 2;
    const QImage source = shrunkFor(capture, drawnWidth, drawnHeight);
    QPolygonF from;
    from << QPointF(0, 0) << QPointF(source.width(), 0) << QPointF(source.width(), source.height())
         << QPointF(0, source.height());
    QTransform warp;
    if (source.isNull() || !QTransform::quadToQuad(from, corners, warp)) {
        throw VeltrixError::renderFailed("perspective warp produced nothing");
    }

    // One bitmap: the masked screen, the body put under it, the overlay over it.
    QImage device = Images::makeBitmap(bw, bh);
    if (device.isNull()) throw VeltrixError::renderFailed("screen clip produced nothing");
    if (mask.isNull()) throw VeltrixError::renderFailed("couldn't create the screen mask");
    constexpr auto premultiplied = QImage::Format_ARGB32_Premultiplied;
    // A warp the painter takes for a move draws the capture at the rounded
    // offset without sampling it; then the three layers are one pass.
    const bool moved = path == Path::fastest && warp.type() <= QTransform::TxTranslate &&
                       source.format() == premultiplied && pose.body.format() == premultiplied &&
                       mask.format() == QImage::Format_Alpha8 && mask.size() == pose.body.size();
    QPainter painter(&device);
    if (moved) {
        const PhaseTimer masking(RenderPhase::masks);
        moveIntoBody(device, source, QPoint(qRound(warp.dx()), qRound(warp.dy())), mask, pose.body);
    } else {
        device.fill(Qt::transparent);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(warp);
        painter.drawImage(QPointF(0, 0), source);
        painter.resetTransform();
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        {
            const PhaseTimer masking(RenderPhase::masks);
            painter.drawImage(QPointF(0, 0), mask);
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        painter.drawImage(QPointF(0, 0), pose.body);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (pose.overlay) {
        // Only where it has anything: clear pixels drawn over change none.
        const QRect all = pose.overlay->rect();
        const QRect drawn = pose.overlayBounds ? *pose.overlayBounds & all : all;
        painter.drawImage(drawn.topLeft(), *pose.overlay, drawn);
    }
    painter.end();
    return device;
}

}  // namespace veltrix
