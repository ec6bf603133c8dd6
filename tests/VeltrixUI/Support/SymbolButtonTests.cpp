// A button's symbol keeps its room before the title and its size at 2x.

#include "VeltrixUI/Support/Views/SymbolButton.h"

#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

// The rows of the picture that hold anything, in its own pixels.
int inkedRows(const QImage& image) {
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) {
                ++rows;
                break;
            }
    return rows;
}

TEST(SymbolButton, TheSymbolHasRoomAfterItAndItsSizeAtEveryScale) {
    QPushButton button("Check Again");
    SymbolButton::set(button, "arrow.clockwise", Qt::black);
    EXPECT_EQ(button.iconSize(), QSize(16 + SymbolButton::gap, 16));
    for (const qreal scale : {1.0, 2.0}) {
        const QPixmap drawn = button.icon().pixmap(button.iconSize(), scale);
        EXPECT_EQ(drawn.deviceIndependentSize(), QSizeF(button.iconSize())) << scale;
        const QImage image = drawn.toImage();
        // The symbol fills its square's height, as the plain symbol does.
        EXPECT_GE(inkedRows(image), int(12 * scale)) << scale;
        // Nothing in the room after it.
        for (int x = int(16 * scale); x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y) ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << scale << " " << x;
    }
}

}  // namespace
}  // namespace veltrix::ui
