// A stand-in mirror tool for the benchmark: "stream-video" as the simulator
// tool has it, but every frame is a full-size screen with the monotonic
// clock drawn in blocks at the moment drawing starts, then halved and
// compressed as the tool does, and written as Motion JPEG.

#include "bench/mirror/ClockBlocks.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// An iPhone 6.9-inch screen in pixels.
constexpr int screenWidth = 1320;
constexpr int screenHeight = 2868;

QImage screen(std::uint64_t ms) {
    QImage frame(screenWidth, screenHeight, QImage::Format_RGB32);
    frame.fill(QColor(242, 242, 247));
    QPainter painter(&frame);
    // Cards below the blocks, so the picture has an app's edges to compress.
    for (int card = 0; card < 6; ++card) {
        const QRect place(60, 1200 + card * 260, screenWidth - 120, 220);
        painter.fillRect(place, Qt::white);
        painter.fillRect(place.adjusted(30, 30, -place.width() + 190, -30), QColor::fromHsv(card * 50, 120, 200));
        painter.fillRect(place.adjusted(220, 50, -200, -130), QColor(60, 60, 67));
        painter.fillRect(place.adjusted(220, 120, -400, -60), QColor(142, 142, 147));
    }
    bench::clockblocks::draw(painter, ms);
    return frame;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) != "stream-video") {
        std::fprintf(stderr, "usage: %s stream-video [--fps <n>] [--quality <q>] [--scale <s>]\n", argv[0]);
        return 64;
    }
    const auto option = [&](const QString& name, double fallback) {
        const int at = args.indexOf(name);
        bool ok = false;
        const double value = at >= 0 ? args.value(at + 1).toDouble(&ok) : fallback;
        return ok || at < 0 ? value : fallback;
    };
    const double fps = option("--fps", 10), quality = option("--quality", 80), scale = option("--scale", 1);
    if (fps <= 0 || fps > 60 || scale <= 0 || scale > 1) {
        std::fprintf(stderr, "--fps must lie in (0, 60] and --scale in (0, 1].\n");
        return 64;
    }
    const auto interval = std::chrono::duration<double>(1 / fps);
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        QImage frame = screen(std::uint64_t(bench::clockblocks::nowMs()));
        if (scale != 1) frame = frame.scaled(frame.size() * scale, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        frame.save(&buffer, "JPEG", int(quality));
        const QByteArray header =
            "--mjpegstream\r\nContent-Type: image/jpeg\r\nContent-Length: " + QByteArray::number(jpeg.size()) +
            "\r\n\r\n";
        if (std::fwrite(header.constData(), 1, header.size(), stdout) != std::size_t(header.size()) ||
            std::fwrite(jpeg.constData(), 1, jpeg.size(), stdout) != std::size_t(jpeg.size()) ||
            std::fwrite("\r\n", 1, 2, stdout) != 2 || std::fflush(stdout) != 0)
            return 0;  // the reader has gone
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(interval);
        const auto now = std::chrono::steady_clock::now();
        if (next > now)
            std::this_thread::sleep_until(next);
        else
            next = now;  // fell behind: no racing to catch up
    }
}
