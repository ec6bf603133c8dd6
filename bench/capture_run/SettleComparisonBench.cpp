// Two screenshots of the largest iPhone as settle detection handles them:
// decode the PNG, reduce it to a quarter-size thumbnail, compare the
// thumbnails; beside it what settle detection does now: a repeated
// screenshot's bytes compared, a new one decoded in one pass without the
// image data's checksum and reduced.

#include "Bench.h"

#include "VeltrixKit/Capture/SettleDetector.h"
#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Records/RecordFiles.h"

#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#ifdef VELTRIX_BENCH_SPNG
#include <spng.h>
#endif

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
    // The last card's top is 300 + 19 * 120 = 2580 and its foot 2680, so all twenty fit in the
    // 2868 rows. Their white is slightly see-through (alpha 220), which lets the gradient vary
    // inside them.
    for (int row = 0; row < 20; ++row) {
        const QRect card(60, 300 + row * 120, 1200, 100);
        p.fillRect(card, QColor(255, 255, 255, 220));
        p.setPen(QColor(40, 60, 50));
        p.drawText(card.adjusted(30, 0, 0, 0), Qt::AlignVCenter,
                   QString("Planting row %1 — fern, moss, sedge").arg(row));
    }
    // Moving the origin before rotating turns the bar about its own centre. It stays above the
    // first card's top at 300, so pictures of two angles differ just around (660, 180).
    p.translate(660, 180);
    p.rotate(spinnerAngle);
    p.fillRect(-40, -6, 80, 12, QColor(30, 120, 80));
    return image;
}

#ifdef VELTRIX_BENCH_SPNG
// The same picture decoded by libspng into 32-bit pixels, without the image
// data's Adler-32 as settle detection reads: the other reader weighed.
QImage spngDecode(const QByteArray& bytes) {
    spng_ctx* context = spng_ctx_new(SPNG_CTX_IGNORE_ADLER32);
    QImage image;
    spng_ihdr header{};
    // The calls run in this order and stop at the first that doesn't return 0; the caller then
    // gets a null image.
    if (context && spng_set_png_buffer(context, bytes.constData(), static_cast<std::size_t>(bytes.size())) == 0 &&
        spng_get_ihdr(context, &header) == 0) {
        // This format has the byte order of SPNG_FMT_RGBA8, so libspng writes straight into the
        // image. At four bytes a pixel Qt adds no row padding, and sizeInBytes is exactly width *
        // height * 4.
        image = QImage(static_cast<int>(header.width), static_cast<int>(header.height), QImage::Format_RGBA8888);
        // A failed decode may have filled some rows already, so the image is dropped for a null
        // one.
        if (spng_decode_image(context, image.bits(), static_cast<std::size_t>(image.sizeInBytes()), SPNG_FMT_RGBA8,
                              0) != 0)
            image = QImage();
    }
    spng_ctx_free(context);
    return image;
}
#endif

}  // namespace

// The stages depend on their order: the lambdas leave their last run's result in variables
// declared outside them, and later stages work on those. The decoded images feed the reduction,
// its thumbnails feed the comparison, and the bytes read feed both the repeated-screenshot check
// and the one-pass decode.
void settleComparison() {
    QTemporaryDir dir;
    const std::filesystem::path first = dir.path().toStdString() + "/settle-0.png";
    const std::filesystem::path second = dir.path().toStdString() + "/settle-1.png";
    screen(0).save(QString::fromStdString(first.string()), "PNG");
    screen(30).save(QString::fromStdString(second.string()), "PNG");

    // With an odd count the median is one measured time, the eighth of 15 in order, and not a mean
    // of two.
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
    // The file is read again inside the timing, as a repeated screenshot would be. Equal contents
    // are the costly case, since no early difference can end the comparison.
    const double sameBytes = medianMs(runs, [&] { same = bytesA == veltrix::readWholeFile(first); });
    veltrix::PixelBuffer ba, bb;
    // This stage starts from bytes in memory, so its time holds no file reading; that is added
    // from `read` in the total below.
    const double banded = medianMs(runs, [&] {
        ba = veltrix::Images::decodeScreenshot(bytesA, first, veltrix::SettleDetector::thumbnailDivisor).thumbnail;
        bb = veltrix::Images::decodeScreenshot(bytesB, second, veltrix::SettleDetector::thumbnailDivisor).thumbnail;
    });

    std::printf("settle comparison of two 1320 x 2868 screenshots (median of %d, ms)\n", runs);
    std::printf("  whole decode, as before\n");
    std::printf("    decode both   %8.2f\n", decode);
    std::printf("    reduce both   %8.2f  (to %d x %d)\n", reduce, ta.width, ta.height);
    std::printf("    compare       %8.2f  (changed fraction %.5f)\n", compare, comparison.fraction);
    // A sum of the three medians, not the median of whole passes. No reading is added, because
    // Images::load opens the files itself.
    std::printf("    total         %8.2f\n", decode + reduce + compare);
    std::printf("  as settle detection does it now\n");
    std::printf("    read both                    %8.2f\n", read);
    std::printf(
        "    decode both, with thumbnails %8.2f  (%.2f x the whole decode and reduce; thumbnails %s theirs; the "
        "capture stores the last picture)\n",
        banded, banded / (decode + reduce), ba == ta && bb == tb ? "the same as" : "NOT the same as");
    std::printf("    compare                      %8.2f\n", compare);
    // The comparison isn't timed again for the new thumbnails. Its earlier figure stands for them
    // as long as the line above reports them the same as `ta` and `tb`.
    std::printf("    total                        %8.2f\n", read + banded + compare);
    std::printf("    a repeated screenshot        %8.2f  (read and compared with the last one's bytes%s)\n", sameBytes,
                same ? "" : ": NOT equal");
#ifdef VELTRIX_BENCH_SPNG
    QImage sa, sb;
    const double spng = medianMs(runs, [&] {
        sa = spngDecode(bytesA);
        sb = spngDecode(bytesB);
    });
    const double today = medianMs(runs, [&] {
        veltrix::Images::loadScreenshot(first);
        veltrix::Images::loadScreenshot(second);
    });
    // QImage's equality also compares the pixel format, so both sides are brought to one format
    // first; otherwise equal pictures from the two readers could count as different.
    const auto samePixels = [](const QImage& x, const QImage& y) {
        return x.convertToFormat(QImage::Format_ARGB32) == y.convertToFormat(QImage::Format_ARGB32);
    };
    // The engine's pictures are loaded once more here, outside the timing, because the timed
    // lambda drops its results.
    const bool spngSame = samePixels(sa, veltrix::Images::loadScreenshot(first)) &&
                          samePixels(sb, veltrix::Images::loadScreenshot(second));

    std::printf("  whole decode of both without the Adler-32, the two readers\n");
    std::printf("    libpng, the engine's reader  %8.2f\n", today);
    std::printf("    libspng                      %8.2f  (%s pixels)\n", spng, spngSame ? "the same" : "NOT the same");
#endif
}

}  // namespace bench
