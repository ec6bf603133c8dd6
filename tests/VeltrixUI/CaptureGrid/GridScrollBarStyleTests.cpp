// The grid's scroll bars, their still parts blitted from pictures, look
// exactly as the application's style draws them.

#include "VeltrixUI/CaptureGrid/Views/GridScrollBarStyle.h"
#include "VeltrixUI/Support/Palette.h"
#include "tests/VeltrixUI/CaptureGrid/PixelDifference.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QStyleFactory>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

QImage rendered(QScrollBar& bar, double ratio) {
    QImage image((bar.size() * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    bar.render(&image);
    return image;
}


void expectBarsAlike() {
    GridScrollBarStyle style;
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
        SCOPED_TRACE(::testing::Message() << c.size.width() << "x" << c.size.height() << " @" << c.ratio
                                          << (c.enabled ? "" : " disabled"));
        const auto make = [&](QStyle* with) {
            auto bar = std::make_unique<QScrollBar>(c.orientation);
            if (with) bar->setStyle(with);
            bar->setPalette(applicationPalette(c.appearance));
            bar->setRange(0, 20000);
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

TEST(GridScrollBarStyle, ABarLooksAsTheStyleDrawsItInEveryStateAndAfterItMoves) { expectBarsAlike(); }

// Under another application style the bars are drawn in that style too, not
// in the desktop's.
TEST(GridScrollBarStyle, ABarFollowsTheApplicationsStyle) {
    const QString before = QApplication::style()->name();
    const QString other = before.compare("windows", Qt::CaseInsensitive) == 0 ? "Fusion" : "Windows";
    ASSERT_TRUE(QStyleFactory::keys().contains(other, Qt::CaseInsensitive));
    QApplication::setStyle(QStyleFactory::create(other));
    expectBarsAlike();
    QApplication::setStyle(QStyleFactory::create(before));
}

}  // namespace
}  // namespace veltrix::ui
