#pragma once
// A frame's caption: headline and subtitle of one locale in their fonts, and
// an optional logo above them. Sizes are picture pixels.

#include "VeltrixKit/Render/Templates/FrameLayout.h"
#include "VeltrixKit/Render/Templates/Template.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTextLayout>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {

class FontLibrary;

// One paragraph: its text, font, colour and paragraph settings.
struct CaptionParagraph {
    QString text;
    QFont font;
    QColor color;
    double spacingBefore = 0;
    double lineHeight = 1;  // multiple of the font's line height
    // Runs of Chinese, Japanese or Korean characters the font lacks, in the
    // locale's own face.
    QList<QTextLayout::FormatRange> runs{};
};

struct Caption {
    std::vector<CaptionParagraph> text;  // empty for a logo alone
    TextAlignment align = TextAlignment::center;
    bool balance = true;
    std::optional<QImage> logo = std::nullopt;
    double logoWidth = 0;
    double logoGap = 0;
    // Text taller than this fails anyway (it doesn't fit the canvas), so its
    // lines beyond it are not laid out: one long run of letters would
    // otherwise cost its whole length again for every line.
    double textLimit = std::numeric_limits<double>::infinity();

    // Nothing when the style has no headline, subtitle or logo. Throws
    // VeltrixError (renderFailed for a missing locale text or a character no
    // font draws, fontNotFound) and whatever `loadImage` throws.
    static std::optional<Caption> make(const CaptionStyle& style, const std::string& locale, QSizeF canvas,
                                       FontLibrary& fonts, const std::function<QImage(const std::string&)>& loadImage);

    double logoHeight() const;
    // Above the canvas's height when the text was cut at `textLimit`.
    double height(double width) const;
    double balancedWidth(double within) const;
    // The box the frame layout places: measured at the style's width for its
    // alignment, with its position, inset and margin.
    FrameLayout::CaptionBox box(const CaptionStyle& style, double canvasWidth) const;
    // The text set from the top of `rect`; lines that do not fit are left out.
    void drawText(QPainter& painter, const QRectF& rect) const;

    // The text of a locale: the exact identifier, else its language code.
    static std::optional<std::string> localized(const LocalizedText& texts, const std::string& locale);
};

}  // namespace veltrix
