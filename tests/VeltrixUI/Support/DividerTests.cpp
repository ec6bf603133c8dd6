// The one hairline between rows and panes: a point thick across its column
// or down its row, in the palette's separator colour of the appearance shown.

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/Views/Divider.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

// The appearance for one test, given back after it.
class ShownAppearance {
public:
    explicit ShownAppearance(Appearance appearance) { setCurrentAppearance(appearance); }
    // Goes back to the appearance the environment names, not to the one that was current before,
    // so two of these should not be nested.
    ~ShownAppearance() { setCurrentAppearance(appearanceFromEnvironment()); }
};

TEST(Divider, SpansItsColumnOrRowOnePointThick) {
    struct Case {
        Qt::Orientation orientation;
        QSize expected;
    };
    // In a holder of 200 by 120, a horizontal line fills the width at height 1 and a vertical one
    // fills the height at width 1.
    for (const Case& c : {Case{Qt::Horizontal, QSize(200, 1)}, Case{Qt::Vertical, QSize(1, 120)}}) {
        SCOPED_TRACE(c.orientation == Qt::Horizontal ? "horizontal" : "vertical");
        QWidget holder;
        // The horizontal line lies in a column and the vertical one in a row. The cast gives both
        // arms of the conditional one common type, without which it does not compile.
        QBoxLayout* layout = c.orientation == Qt::Horizontal ? static_cast<QBoxLayout*>(new QVBoxLayout(&holder))
                                                             : new QHBoxLayout(&holder);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* divider = new Divider(c.orientation);
        layout->addWidget(divider);
        // Takes up the spare room along the layout, so the divider is left with its own thickness.
        layout->addStretch(1);
        holder.resize(200, 120);
        holder.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
        EXPECT_EQ(divider->size(), c.expected);
        EXPECT_EQ(divider->orientation(), c.orientation);
    }
}

TEST(Divider, IsDrawnInTheSeparatorColourOfEitherAppearance) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        const ShownAppearance shown(appearance);
        QWidget holder;
        QPalette palette = holder.palette();
        const QColor window = appearance == Appearance::dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xEC, 0xEC, 0xEC);
        // An opaque, known background is needed, because the expected colour is worked out by
        // painting the separator over it.
        palette.setColor(QPalette::Window, window);
        holder.setPalette(palette);
        holder.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&holder);
        column->setContentsMargins(0, 10, 0, 10);
        auto* divider = new Divider;
        column->addWidget(divider);
        // The height is the two margins and the line: 10 + 1 + 10 = 21. The divider gets exactly
        // one point.
        holder.resize(60, 21);
        holder.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));

        QImage expected(1, 1, QImage::Format_ARGB32);
        expected.fill(window);
        // Blends the separator over the window colour as the widget's painting would, so a partly
        // transparent colour compares correctly. The temporary painter ends with this statement,
        // before the pixel is read.
        QPainter(&expected).fillRect(0, 0, 1, 1, color(PaletteColor::separatorStrong, appearance));
        const QImage shot = holder.grab().toImage();
        // Takes the point halfway along the line, 30 of 60. The grabbed image is in device pixels,
        // so the position is scaled by its pixel ratio: at 2, x = 30 is read at 60.
        const QColor drawn = shot.pixelColor(divider->mapTo(&holder, QPoint(30, 0)) * shot.devicePixelRatio());
        const QColor want = expected.pixelColor(0, 0);
        // Adds up the differences of the three channels and allows 3 in total for rounding in the
        // blend.
        EXPECT_LE(std::abs(drawn.red() - want.red()) + std::abs(drawn.green() - want.green()) +
                      std::abs(drawn.blue() - want.blue()),
                  3)
            << drawn.name().toStdString() << " against " << want.name().toStdString();
        // A separator that blends into the window colour would pass the comparison above, so the
        // line must also differ from its background.
        EXPECT_NE(drawn, window) << "a line that shows";
    }
}

}  // namespace
}  // namespace veltrix::ui
