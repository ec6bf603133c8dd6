// A column header shows its appearance word whole or not at all and keeps its
// symbol where the locale is cut; a device header pins to the part that shows.

#include "VeltrixUI/CaptureGrid/GridHeaders.h"
#include "VeltrixUI/CaptureGrid/Views/GridHeaderPainter.h"
#include "VeltrixUI/CaptureGrid/Views/HeaderSprites.h"
#include "tests/VeltrixUI/CaptureGrid/PixelDifference.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>
#include <vector>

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

TEST(GridHeaderPainterTest, ANarrowColumnHeaderCutsTheLocaleAndKeepsTheSymbol) {
    const VariantHeader header{{"zh-Hans", "phone", veltrix::Appearance::dark}, true};
    const QFontMetricsF metrics(GridHeaderPainter::caption());
    const double locale = metrics.horizontalAdvance("zh-Hans");
    struct Case {
        double width;
        bool cut;
        bool symbol;
    };
    for (const Case c : {Case{locale + 15 + 40, false, true}, Case{locale + 15, false, true},
                         Case{locale + 5, true, true}, Case{locale, true, true}, Case{10, true, false}}) {
        const QRectF rect(20, 0, c.width, 20);
        const auto line = GridHeaderPainter::columnLine(rect, header);
        SCOPED_TRACE(c.width);
        EXPECT_EQ(line.locale != "zh-Hans", c.cut) << line.locale.toStdString();
        ASSERT_EQ(line.symbol.has_value(), c.symbol);
        if (!line.symbol) continue;
        EXPECT_LE(line.symbol->right(), rect.right());
        EXPECT_GE(line.symbol->left(), rect.left() + metrics.horizontalAdvance(line.locale));
        if (line.word) {
            EXPECT_LE(line.wordX + metrics.horizontalAdvance(*line.word), rect.right());
        }
    }
    // Without the appearance the locale has the whole width.
    const VariantHeader plain{{"zh-Hans", "phone", veltrix::Appearance::dark}, false};
    EXPECT_EQ(GridHeaderPainter::columnLine(QRectF(0, 0, locale + 1, 20), plain).locale, "zh-Hans");
    EXPECT_FALSE(GridHeaderPainter::columnLine(QRectF(0, 0, locale + 1, 20), plain).symbol);
}

TEST(GridHeaderPainterTest, ADeviceHeaderPinsToThePartBetweenThePaneAndTheViewportsEdge) {
    struct Case {
        QRectF frame;
        QRectF shown;
    };
    const double pane = 138, right = 1400;
    const std::vector<Case> cases{
        {{200, 8, 600, 28}, {200, 8, 600, 28}},      // whole in view
        {{-3000, 8, 5000, 28}, {138, 8, 1262, 28}},  // wider than the view both ways
        {{-300, 8, 700, 28}, {138, 8, 262, 28}},     // its start under the pane
        {{1000, 8, 900, 28}, {1000, 8, 400, 28}},    // running past the right
        {{-900, 8, 700, 28}, {}},                    // gone under the pane
    };
    for (const Case& c : cases)
        EXPECT_EQ(GridHeaderPainter::pinnedDevice(c.frame, pane, right), c.shown) << c.frame.x();
}

// A column header painted at twice the pixels, for the test below; the
// application's own ratio decides which of a symbol's pictures is taken.
QImage twiceColumn(const VariantHeader& header) {
    QImage image(2 * 120, 2 * 20, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::white);
    QPainter painter(&image);
    GridHeaderPainter::column(painter, QRectF(0, 0, 120, 20), header, QPalette());
    painter.end();
    return image;
}

const VariantHeader darkColumn{{"en-US", "phone", veltrix::Appearance::dark}, true};

// Run by the test below in a process on a 2× screen.
TEST(GridHeaderPainterTwiceChild, PaintsAColumnHeader) {
    const QByteArray picture = qgetenv("VELTRIX_TWICE_CHILD_PICTURE");
    if (picture.isEmpty()) GTEST_SKIP() << "run by ASymbolOnATwiceScreenIsDrawnWhole";
    ASSERT_EQ(qApp->devicePixelRatio(), 2);
    ASSERT_TRUE(twiceColumn(darkColumn).save(QString::fromUtf8(picture), "PNG"));
}

// On a 2× screen a header's symbol is the whole symbol, as it is painted at
// twice the pixels on a 1× screen, not its top-left quarter blown up.
TEST(GridHeaderPainterTest, ASymbolOnATwiceScreenIsDrawnWhole) {
    ASSERT_EQ(qApp->devicePixelRatio(), 1);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString picture = folder.filePath("twice.png");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_SCALE_FACTOR", "2");
    environment.insert("VELTRIX_TWICE_CHILD_PICTURE", picture);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()),
                {"--gtest_filter=GridHeaderPainterTwiceChild.*"});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    const QImage onTwice(picture);
    ASSERT_FALSE(onTwice.isNull());
    const auto symbol = GridHeaderPainter::columnLine(QRectF(0, 0, 120, 20), darkColumn).symbol;
    ASSERT_TRUE(symbol);
    // Only the symbol's square: the words may be hinted apart.
    const QRect square = QRectF(symbol->topLeft() * 2, symbol->size() * 2).toAlignedRect();
    const QImage expected = twiceColumn(darkColumn).convertToFormat(QImage::Format_ARGB32).copy(square);
    EXPECT_LE(pixeltest::largestDifference(onTwice.convertToFormat(QImage::Format_ARGB32).copy(square), expected), 3);
}

// A header blitted from its sprite lands as a straight paint would, at any
// place within a device pixel and at either pixel ratio; another content is
// another sprite.
TEST(HeaderSprites, AHeaderFromItsSpritePaintsAsAStraightPaintWhereverItFalls) {
    const QPalette palette;
    const auto rowOf = [](const char* name) {
        RowHeader header;
        header.position = 2;
        header.frame.name = name;
        return header;
    };
    const auto paint = [&](double ratio, const QRectF& rect, const RowHeader& header, bool sprite) {
        QImage image(int(320 * ratio), int(90 * ratio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(QColor(230, 232, 240));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto draw = [&](QPainter& p, const QRectF& r) { GridHeaderPainter::row(p, r, header, palette); };
        if (sprite)
            HeaderSprites::paint(painter, rect, QString::fromStdString("row|" + header.name()), palette, draw);
        else
            draw(painter, rect);
        painter.end();
        return image;
    };
    const auto differs = pixeltest::largestDifference;
    for (const double ratio : {1.0, 2.0})
        for (const QPointF at : {QPointF(0, 0), QPointF(10.25, 3.5), QPointF(7.6, 0.4)}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2,%3").arg(ratio).arg(at.x()).arg(at.y()).toStdString());
            const QRectF rect(at, QSizeF(220, 64));
            const QImage straight = paint(ratio, rect, rowOf("Garden"), false);
            // The first paint makes the sprite, the second is served from it.
            for (int time = 0; time < 2; ++time)
                EXPECT_LE(differs(paint(ratio, rect, rowOf("Garden"), true), straight), 3);
            EXPECT_GT(differs(paint(ratio, rect, rowOf("Journal"), true), straight), 40);
        }
}

}  // namespace
}  // namespace veltrix::ui
