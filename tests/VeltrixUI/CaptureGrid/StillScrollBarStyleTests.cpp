// The grid's scroll bars, their still parts blitted from pictures, look
// exactly as the application's style draws them.

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/Views/StillScrollBarStyle.h"
#include "tests/VeltrixUI/CaptureGrid/PixelDifference.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

// The image is sized in device pixels and then given the ratio, so the bar paints in its own
// coordinates. Magenta makes any pixel left unpainted stand out, where it would differ from a bar
// that painted it.
QImage rendered(QScrollBar& bar, double ratio) {
    QImage image((bar.size() * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    bar.render(&image);
    return image;
}

// Drives two equal bars through the same steps, one with the application's style and one with the
// proxy, and compares their pictures after each. It uses only EXPECT, so a mismatch does not stop
// the remaining cases or the caller.
void expectBarsAlike() {
    // Declared before the bars because setStyle does not take ownership: the style has to outlive
    // each bar that uses it.
    StillScrollBarStyle style;
    struct Case {
        Qt::Orientation orientation;
        QSize size;
        double ratio;
        Appearance appearance;
        bool enabled;
    };
    const std::vector<Case> cases{
        {Qt::Horizontal, {1386, 14}, 1, Appearance::light, true},
        {Qt::Horizontal, {600, 14}, 2, Appearance::dark, true},
        {Qt::Vertical, {14, 886}, 1, Appearance::dark, true},
        {Qt::Vertical, {14, 300}, 2, Appearance::light, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.size.width() << "x" << c.size.height() << " @" << c.ratio << (c.enabled ? "" : " disabled"));
        const auto make = [&](QStyle* with) {
            auto bar = std::make_unique<QScrollBar>(c.orientation);
            if (with) bar->setStyle(with);
            bar->setPalette(applicationPalette(c.appearance));
            bar->setRange(0, 20000);
            // The handle's share is the page step over range plus page step: 1400 / 21400, about
            // 6.5 percent. That leaves long still stretches of groove on either side.
            bar->setPageStep(1400);
            bar->resize(c.size);
            bar->setEnabled(c.enabled);
            return bar;
        };
        auto plain = make(nullptr);
        auto kept = make(&style);
        const auto expectAlike = [&](int value) {
            plain->setValue(value);
            kept->setValue(value);
            const QImage expected = rendered(*plain, c.ratio);
            // A difference of up to 2 is allowed for rounding, since blitting a picture need not
            // give bit for bit what direct painting gives.
            EXPECT_LE(pixeltest::largestDifference(rendered(*kept, c.ratio), expected), 2) << value;
        };
        // The first paint makes the pictures, the later ones blit them as the handle moves.
        for (int value : {0, 10000, 10000, 20000, 0}) expectAlike(value);
        // Another state or palette is another picture, not the one kept.
        for (QScrollBar* bar : {plain.get(), kept.get()}) bar->setEnabled(!c.enabled);
        expectAlike(10000);
        const Appearance other = c.appearance == Appearance::light ? Appearance::dark : Appearance::light;
        for (QScrollBar* bar : {plain.get(), kept.get()}) bar->setPalette(applicationPalette(other));
        expectAlike(10000);
    }
}

TEST(StillScrollBarStyle, ABarLooksAsTheStyleDrawsItInEveryStateAndAfterItMoves) { expectBarsAlike(); }

// States a test cannot easily bring about with the mouse, in either reading
// direction, at pixel ratios 1 and 2: drawn by the proxy as by its base.
TEST(StillScrollBarStyle, HoveredPressedAndRightToLeftBarsLookAsTheStyleDrawsThem) {
    // initStyleOption is protected in QScrollBar, so this subclass hands out the option a real
    // paint would use.
    struct OpenBar : QScrollBar {
        using QScrollBar::QScrollBar;
        QStyleOptionSlider option() const {
            QStyleOptionSlider made;
            initStyleOption(&made);
            return made;
        }
    };
    StillScrollBarStyle proxy;
    // Calls the style directly instead of rendering the widget, so the option can carry states the
    // bar itself is not in.
    const auto draw = [](const QStyle& style, const QStyleOptionSlider& option, const QWidget& bar, double ratio) {
        QImage image(option.rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        style.drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, &bar);
        return image;
    };
    struct Variant {
        QStyle::State state;
        QStyle::SubControls active;
    };
    const std::vector<Variant> variants{{{}, QStyle::SC_None},
                                        {QStyle::State_MouseOver, QStyle::SC_ScrollBarSlider},
                                        {QStyle::State_MouseOver | QStyle::State_Sunken, QStyle::SC_ScrollBarSlider},
                                        {QStyle::State_MouseOver | QStyle::State_Sunken, QStyle::SC_ScrollBarAddLine},
                                        {QStyle::State_MouseOver | QStyle::State_Sunken, QStyle::SC_ScrollBarSubLine},
                                        {QStyle::State_MouseOver, QStyle::SC_ScrollBarAddPage}};
    for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical})
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft})
            for (const double ratio : {1.0, 2.0}) {
                OpenBar bar(orientation);
                bar.setLayoutDirection(direction);
                bar.setRange(0, 20000);
                bar.setPageStep(1400);
                bar.resize(orientation == Qt::Horizontal ? QSize(600, 14) : QSize(14, 600));
                // 5000 comes twice, the second time after the handle has been to the end, so what
                // was kept from the first visit is met again. Over both orientations, directions
                // and ratios, with 4 values and 6 variants, that makes 192 comparisons with the
                // same proxy.
                for (const int value : {0, 5000, 20000, 5000})
                    for (std::size_t v = 0; v < variants.size(); ++v) {
                        bar.setValue(value);
                        QStyleOptionSlider option = bar.option();
                        // Added to the bar's own state flags, so enabled, orientation and the like
                        // stay as the bar reported them.
                        option.state |= variants[v].state;
                        option.activeSubControls = variants[v].active;
                        EXPECT_LE(pixeltest::largestDifference(draw(proxy, option, bar, ratio),
                                                               draw(*proxy.baseStyle(), option, bar, ratio)),
                                  2)
                            << orientation << " " << direction << " @" << ratio << " value " << value << " variant "
                            << v;
                    }
            }
}

// Under another application style the bars are drawn in that style too, not
// in the desktop's.
TEST(StillScrollBarStyle, ABarFollowsTheApplicationsStyle) {
    // The name is kept rather than the pointer: QApplication owns its style and deletes the old
    // one when another is set.
    const QString before = QApplication::style()->name();
    // Picks whichever of the two is not in use, so the switch is a real change on any platform.
    const QString other = before.compare("windows", Qt::CaseInsensitive) == 0 ? "Fusion" : "Windows";
    ASSERT_TRUE(QStyleFactory::keys().contains(other, Qt::CaseInsensitive));
    QApplication::setStyle(QStyleFactory::create(other));
    expectBarsAlike();
    // The style is shared by the whole process, so it is put back for the tests that follow.
    QApplication::setStyle(QStyleFactory::create(before));
}

}  // namespace
}  // namespace veltrix::ui
