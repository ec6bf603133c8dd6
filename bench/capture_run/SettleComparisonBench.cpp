// Two screenshots of the largest iPhone as settle detection handles them:
// decode the PNG, reduce it to a quarter-size thumbnail, compare the
// thumbnails; beside it what settle detection does now: a repeated
// screenshot's bytes compared, a new one reduced band by band as it decodes.

#include "Bench.h"

#include "VeltrixKit/Capture/Images.h"
#include "VeltrixKit/Capture/SettleDetector.h"
#include "VeltrixKit/Records/RecordFiles.h"

#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

namespace {

// A screen with gradients, rows and text, so the PNG compresses like a real one.
QImage screen(int spinnerAngle) {
    QImage image(1320, 2868, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient background(0, 0, 0, 2868);
    background.setColorAt(0, QColor(240, 244, 236));
    background.setColorAt(1, QColor(200, 220, 205));
    p.fillRect(image.rect(), background);
    p.setFont(QFont("Inter", 42));
    for (int row = 0; row < 20; ++row) {
        const QRect card(60, 300 + row * 120, 1200, 100);
        p.fillRect(card, QColor(255, 255, 255, 220));
        p.setPen(QColor(40, 60, 50));
        p.drawText(card.adjusted(30, 0, 0, 0), Qt::AlignVCenter, QString("Planting row %1 — fern, moss, sedge").arg(row));
    }
    p.translate(660, 180);
    p.rotate(spinnerAngle);
    p.fillRect(-40, -6, 80, 12, QColor(30, 120, 80));
    return image;
}

}  // namespace

void settleComparison() {
    QTemporaryDir dir;
    const std::filesystem::path first = dir.path().toStdString() + "/settle-0.png";
    const std::filesystem::path second = dir.path().toStdString() + "/settle-1.png";
    screen(0).save(QString::fromStdString(first.string()), "PNG");
    screen(30).save(QString::fromStdString(second.string()), "PNG");

    constexpr int runs = 15;
    QImage a, b;
    const double decode = medianMs(runs, [&] {
        a = veltrix::Images::load(first);
        b = veltrix::Images::load(second);
    });
    veltrix::PixelBuffer ta, tb;
    const double reduce = medianMs(runs, [&] {
        ta = veltrix::Images::thumbnail(a, veltrix::SettleDetector::thumbnailDivisor);
        tb = veltrix::Images::thumbnail(b, veltrix::SettleDetector::thumbnailDivisor);
    });
    veltrix::PixelComparison comparison;
    const double compare = medianMs(runs, [&] { comparison = tb.compared(ta, veltrix::SettleDetector::tolerance); });

    // As settle detection reads them: the bytes, then a thumbnail only for new ones.
    QByteArray bytesA, bytesB;
    const double read = medianMs(runs, [&] {
        bytesA = veltrix::readWholeFile(first);
        bytesB = veltrix::readWholeFile(second);
    });
    bool same = true;
    const double sameBytes = medianMs(runs, [&] { same = bytesA == veltrix::readWholeFile(first); });
    veltrix::PixelBuffer ba, bb;
    const double banded = medianMs(runs, [&] {
        ba = veltrix::Images::decodeScreenshot(bytesA, first, veltrix::SettleDetector::thumbnailDivisor).thumbnail;
        bb = veltrix::Images::decodeScreenshot(bytesB, second, veltrix::SettleDetector::thumbnailDivisor).thumbnail;
    });

    std::printf("settle comparison of two 1320 x 2868 screenshots (median of %d, ms)\n", runs);
    std::printf("  whole decode, as before\n");
    std::printf("    decode both   %8.2f\n", decode);
    std::printf("    reduce both   %8.2f  (to %d x %d)\n", reduce, ta.width, ta.height);
    std::printf("    compare       %8.2f  (changed fraction %.5f)\n", compare, comparison.fraction);
    std::printf("    total         %8.2f\n", decode + reduce + compare);
    std::printf("  as settle detection does it now\n");
    std::printf("    read both                    %8.2f\n", read);
    std::printf("    decode both, with thumbnails %8.2f  (%s the whole decode's; the capture stores the last picture)\n", banded,
                ba == ta && bb == tb ? "the same as" : "NOT the same as");
    std::printf("    compare                      %8.2f\n", compare);
    std::printf("    total                        %8.2f\n", read + banded + compare);
    std::printf("    a repeated screenshot        %8.2f  (read and compared with the last one's bytes%s)\n", sameBytes,
                same ? "" : ": NOT equal");
}

}  // namespace bench
