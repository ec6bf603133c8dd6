// A column header shows its appearance word whole or not at all.

#include "VeltrixUI/CaptureGrid/GridHeaders.h"
#include "VeltrixUI/CaptureGrid/Views/GridHeaderPainter.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

// Whether anything was drawn in the columns from `from` on.
bool inkFrom(const QImage& image, int from) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = from; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) return true;
    return false;
}

TEST(GridHeaderPainterTest, TheAppearanceWordShowsOnlyWhereItFitsWhole) {
    const VariantHeader header{{"zh-Hans", "phone", veltrix::Appearance::light}, true};
    const QFontMetricsF metrics(GridHeaderPainter::caption());
    // Where the symbol ends and its word would begin.
    const double symbolEnd = metrics.horizontalAdvance("zh-Hans") + 4 + 11;
    const double word = metrics.horizontalAdvance("light");
    struct Case {
        double width;
        bool wordShows;
    };
    for (const Case c : {Case{symbolEnd + 4 + word - 3, false}, Case{symbolEnd + 4 + word + 2, true}}) {
        QImage image(int(std::ceil(c.width)), 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        GridHeaderPainter::column(painter, QRectF(0, 0, c.width, 20), header, QPalette());
        painter.end();
        EXPECT_EQ(inkFrom(image, int(std::ceil(symbolEnd)) + 2), c.wordShows) << c.width;
    }
}

}  // namespace
}  // namespace veltrix::ui
