// Times screen detection (alpha extraction included) of a generated device
// picture against decoding the same PNG: the import's cost per picture.

#include "Median.h"

#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Render/Import/FrameDetector.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

#include <cstdio>

using namespace veltrix;

namespace {

// A phone: rounded opaque body, a see-through rounded screen with an
// antialiased edge, and a camera island drawn over the screen.
QImage devicePicture() {
    // The body leaves a clear margin of 10 pixels on all sides. The screen is centred in the
    // picture: (1500 - 1320) / 2 = 90 and (3000 - 2868) / 2 = 66.
    QImage picture(1500, 3000, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QPainterPath body;
    body.addRoundedRect(QRectF(10, 10, 1480, 2980), 220, 220);
    p.fillPath(body, QColor(28, 28, 32));
    QPainterPath screen;
    screen.addRoundedRect(QRectF(90, 66, 1320, 2868), 180, 180);
    // Clear erases what the path covers whatever the brush colour, so black here just gives the
    // shape. The body has to be painted before this, or there would be nothing to cut the hole
    // from.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillPath(screen, Qt::black);
    // Without this switch back the island would be erased too, instead of painted into the hole.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QPainterPath island;
    island.addRoundedRect(QRectF(560, 100, 380, 110), 55, 55);
    p.fillPath(island, Qt::black);
    return picture;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when the application object is built, so this has to come
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const std::filesystem::path file = dir.path().toStdString() + "/device.png";
    if (!devicePicture().save(QString::fromStdString(file.string()))) {
        std::fprintf(stderr, "couldn't write the picture\n");
        return 1;
    }
    QImage decoded;
    const double decoding = bench::medianMs(10, [&] { decoded = Images::load(file); });
    FrameDetection detection;
    // Detection works on the image left by the last decoding run, so no decoding is counted in it.
    // With ten runs the median is the mean of the fifth and sixth times.
    const double detecting = bench::medianMs(10, [&] { detection = FrameDetector::detect(decoded); });
    const QSizeF screen = detection.screenSize();
    std::printf("1500 × 3000 device picture, median of 10\n");
    std::printf("  PNG decoding:      %8.1f ms\n", decoding);
    std::printf("  screen detection:  %8.1f ms (alpha extraction included), %.1f× the decoding (goal: within 5×)\n",
                detecting, detecting / decoding);
    // The hole was drawn 1320 × 2868 with an island over it, which is what these figures can be
    // held against.
    std::printf("  found: screen %.0f × %.0f px, %s, %zu doubts\n", screen.width(), screen.height(),
                detection.hasOverlay ? "with an overlay" : "no overlay", detection.doubts.size());
    return 0;
}
