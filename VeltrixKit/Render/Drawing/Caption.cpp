#include "VeltrixKit/Render/Drawing/Caption.h"

#include "VeltrixKit/Png/PngWriter.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Render/Drawing/FontLibrary.h"

#include <QTextLayout>
#include <QTextOption>

#include <cmath>

namespace veltrix {

namespace {

// Text is measured against a 72-dpi picture, so a point is a pixel, the same
// as where it is drawn.
QPaintDevice* measuringDevice() {
    thread_local QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(PngWriter::dotsPerMeterAt72);
        image.setDotsPerMeterY(PngWriter::dotsPerMeterAt72);
        return image;
    }();
    return &device;
}

Qt::Alignment qtAlignment(TextAlignment align) {
    switch (align) {
        case TextAlignment::left: return Qt::AlignLeft;
        case TextAlignment::center: return Qt::AlignHCenter;
        case TextAlignment::right: return Qt::AlignRight;
    }
    return Qt::AlignHCenter;
}

QColor captionColour(const std::optional<std::string>& text, QColor fallback) {
    if (!text) return fallback;
    if (auto c = HexColor::parse(*text)) {
        return QColor::fromRgbF(static_cast<float>(c->red), static_cast<float>(c->green), static_cast<float>(c->blue),
                                static_cast<float>(c->alpha));
    }
    return fallback;
}

struct Setting {
    int lines = 0;
    double height = 0;
};

// The one routine behind measuring, balancing and drawing: lays the
// paragraphs out at `width`, placing each line for its paragraph's
// line-height multiple and spacing before, and draws the lines that fit
// when given a painter.
Setting setText(const std::vector<CaptionParagraph>& paragraphs, TextAlignment align, double width,
                QPainter* painter = nullptr, QPointF origin = {}, double maxHeight = 0) {
    Setting out;
    double y = 0;
    for (const CaptionParagraph& p : paragraphs) {
        QTextLayout layout(p.text, p.font, measuringDevice());
        QTextOption option(qtAlignment(align));
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setUseDesignMetrics(true);
        layout.setTextOption(option);
        layout.setCacheEnabled(painter != nullptr);
        y += p.spacingBefore;
        std::vector<QTextLine> placed;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            const double natural = line.ascent() + line.descent() + std::max(line.leading(), 0.0);
            const double advance = natural * p.lineHeight;
            // A multiple below one takes the room from above the line, as the
            // line's bottom stays where the advance ends.
            line.setPosition(QPointF(0, y + advance - natural));
            y += advance;
            ++out.lines;
            if (painter && y <= maxHeight + 0.001) placed.push_back(line);
        }
        layout.endLayout();
        if (painter) {
            painter->setPen(p.color);
            for (const QTextLine& line : placed) line.draw(painter, origin);
        }
    }
    out.height = y;
    return out;
}

}  // namespace

std::optional<std::string> Caption::localized(const LocalizedText& texts, const std::string& locale) {
    if (auto it = texts.find(locale); it != texts.end()) return it->second;
    const std::string language = locale.substr(0, locale.find_first_of("-_"));
    if (auto it = texts.find(language); it != texts.end()) return it->second;
    return std::nullopt;
}

std::optional<Caption> Caption::make(const CaptionStyle& style, const std::string& locale, QSizeF canvas,
                                     FontLibrary& fonts, const std::function<QImage(const std::string&)>& loadImage) {
    (void)fonts;  // registered before; lookups are by name
    std::optional<std::string> headline;
    std::optional<std::string> subtitle;
    if (style.headline) {
        headline = localized(*style.headline, locale);
        if (!headline) throw VeltrixError::renderFailed("no " + locale + " headline in the template");
    }
    if (style.subtitle) {
        subtitle = localized(*style.subtitle, locale);
        if (!subtitle) throw VeltrixError::renderFailed("no " + locale + " subtitle in the template");
    }
    if (!headline && !subtitle && !style.logo) return std::nullopt;

    Caption caption;
    caption.align = style.align.value_or(TextAlignment::center);
    caption.balance = style.balance.value_or(true);
    const bool hasText = headline || subtitle;
    if (style.logo) {
        caption.logo = loadImage(style.logo->image);
        caption.logoWidth = canvas.width() * style.logo->width;
        caption.logoGap = hasText ? canvas.height() * style.logo->gap.value_or(0.03) : 0;
    }
    if (!hasText) return caption;

    const QFont headlineFont =
        FontLibrary::font(style.font.value_or("system-bold"), canvas.width() * style.headlineSize.value_or(0.075));
    const double subtitleSize = canvas.width() * style.subtitleSize.value_or(0.04);
    const QFont subtitleFont = FontLibrary::font(style.subtitleFont.value_or(style.font.value_or("system")), subtitleSize);
    const QColor headlineColour = captionColour(style.color.value_or("#000000"), Qt::black);
    const QColor subtitleColour = captionColour(style.subtitleColor, headlineColour);
    if (headline) {
        caption.text.push_back({QString::fromStdString(*headline), headlineFont, headlineColour, 0,
                                style.lineHeight.value_or(0.95)});
    }
    if (subtitle) {
        caption.text.push_back({QString::fromStdString(*subtitle), subtitleFont, subtitleColour,
                                headline ? 0.6 * subtitleSize : 0, 1.05});
    }
    return caption;
}

double Caption::logoHeight() const {
    if (!logo || logo->width() == 0) return 0;
    return logoWidth * logo->height() / logo->width();
}

FrameLayout::CaptionBox Caption::box(const CaptionStyle& style, double canvasWidth) const {
    const TextAlignment alignment = style.align.value_or(TextAlignment::center);
    const double margin = style.margin.value_or(FrameLayout::sideMargin);
    const double width = FrameLayout::fittedCaptionWidth(FrameLayout::captionWidth(canvasWidth, style.width), canvasWidth,
                                                         alignment, margin);
    return {height(width), width, style.position.value_or(CaptionPosition::top), alignment,
            style.inset.value_or(FrameLayout::edgeMargin), margin};
}

double Caption::height(double width) const {
    const double top = logoHeight() + logoGap;
    if (text.empty()) return top;
    const double used = balance ? balancedWidth(width) : width;
    return top + std::ceil(setText(text, align, used).height);
}

double Caption::balancedWidth(double within) const {
    if (text.empty()) return within;
    const int n = setText(text, align, within).lines;
    if (n <= 1) return within;
    double low = 0.4 * within;
    double high = within;
    while (high - low > 2) {
        const double mid = (low + high) / 2;
        if (setText(text, align, mid).lines > n) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return std::ceil(high);
}

void Caption::drawText(QPainter& painter, const QRectF& rect) const {
    setText(text, align, rect.width(), &painter, rect.topLeft(), rect.height());
}

}  // namespace veltrix
