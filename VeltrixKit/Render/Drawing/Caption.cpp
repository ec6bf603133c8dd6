#include "VeltrixKit/Render/Drawing/Caption.h"

#include "VeltrixKit/Png/PngWriter.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Render/Drawing/FontLibrary.h"
#include "VeltrixKit/Render/Templates/StyleFields.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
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
    bool cut = false;  // stopped once taller than the limit
};

// The one routine behind measuring, balancing and drawing: lays the
// paragraphs out at `width`, placing each line for its paragraph's
// line-height multiple and spacing before, and draws the lines that fit
// when given a painter. Lines stop once the text is taller than `limit`
// (or, drawing, than `maxHeight`): none after them could be shown.
Setting setText(const std::vector<CaptionParagraph>& paragraphs, TextAlignment align, double width, double limit,
                QPainter* painter = nullptr, QPointF origin = {}, double maxHeight = 0) {
    Setting out;
    // A negative multiple moves lines up, so a text past the limit may come back under it.
    const bool growing = std::all_of(paragraphs.begin(), paragraphs.end(), [](const CaptionParagraph& p) {
        return p.lineHeight >= 0 && p.spacingBefore >= 0;
    });
    if (painter) limit = std::min(limit, maxHeight + 0.001);
    double y = 0;
    for (const CaptionParagraph& p : paragraphs) {
        if (out.cut) break;
        QTextLayout layout(p.text, p.font, measuringDevice());
        layout.setFormats(p.runs);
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
            if (growing && y > limit) {
                out.cut = true;
                break;
            }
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

QString quoted(char32_t character) {
    QString hex = QString::number(static_cast<uint>(character), 16).toUpper();
    while (hex.size() < 4) hex.prepend('0');
    return "\"" + QString::fromUcs4(&character, 1) + "\" (U+" + hex + ")";
}

// The character at `at`, which moves past it.
char32_t nextCharacter(const QString& text, qsizetype& at) {
    const QChar c = text[at++];
    if (c.isHighSurrogate() && at < text.size() && text[at].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[at++]);
    return c.unicode();
}

// The first character the shaper drew with a font's missing glyph, by the
// glyphs it chose among the font and its fallbacks; nothing when none was.
std::optional<char32_t> undrawn(const CaptionParagraph& paragraph) {
    const QString& text = paragraph.text;
    QTextLayout layout(text, paragraph.font, measuringDevice());
    layout.setFormats(paragraph.runs);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    while (layout.createLine().isValid()) {}
    layout.endLayout();
    const auto missingIn = [&](int from, int length) {
        for (const QGlyphRun& run : layout.glyphRuns(from, length)) {
            const QList<quint32> glyphs = run.glyphIndexes();
            if (std::find(glyphs.begin(), glyphs.end(), 0u) != glyphs.end()) return true;
        }
        return false;
    };
    if (!missingIn(-1, -1)) return std::nullopt;
    // Halved until one character is left: the search costs a few passes, not one a character.
    int low = 0;
    int high = static_cast<int>(text.size());
    while (high - low > 1) {
        const int mid = low + (high - low) / 2;
        if (missingIn(low, mid - low)) {
            high = mid;
        } else {
            low = mid;
        }
    }
    if (low > 0 && text[low].isLowSurrogate() && text[low - 1].isHighSurrogate()) --low;
    qsizetype at = low;
    return nextCharacter(text, at);
}

bool isCJK(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xA960 && c <= 0xA97F) ||
           (c >= 0xAC00 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x1F200 && c <= 0x1F2FF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// The paragraph with what draws the characters its font lacks: the fixed
// fallbacks, and the locale's face for Chinese, Japanese and Korean runs
// (a run of its own, as the fallbacks' order is one for every locale).
// Fails with the first character nothing draws, which would be a box.
void giveFallbacks(CaptionParagraph& paragraph, const std::string& locale, const char* part) {
    const QRawFont raw = QRawFont::fromFont(paragraph.font);
    bool lacks = false;
    QTextCharFormat cjk;
    bool cjkMade = false;
    for (qsizetype at = 0; at < paragraph.text.size();) {
        const qsizetype start = at;
        const char32_t c = nextCharacter(paragraph.text, at);
        if (raw.supportsCharacter(c)) continue;
        lacks = true;
        if (!isCJK(c)) continue;
        if (!cjkMade) cjk.setFont(FontLibrary::withFallbacks(paragraph.font, FontLibrary::cjkFamily(locale)));
        cjkMade = true;
        QList<QTextLayout::FormatRange>& runs = paragraph.runs;
        if (!runs.isEmpty() && runs.back().start + runs.back().length == start) {
            runs.back().length += static_cast<int>(at - start);
        } else {
            runs.push_back({static_cast<int>(start), static_cast<int>(at - start), cjk});
        }
    }
    if (!lacks) return;
    paragraph.font = FontLibrary::withFallbacks(paragraph.font);
    if (const std::optional<char32_t> missing = undrawn(paragraph)) {
        throw VeltrixError::renderFailed("no font draws " + quoted(*missing).toStdString() + " of the " + locale + " " +
                                         part + "; install one that does, or name one in the template's fontFiles");
    }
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
    caption.align = StyleFields::drawn(style, &CaptionStyle::align);
    caption.balance = StyleFields::drawn(style, &CaptionStyle::balance);
    const bool hasText = headline || subtitle;
    if (style.logo) {
        caption.logo = loadImage(style.logo->image);
        caption.logoWidth = canvas.width() * style.logo->width;
        caption.logoGap = hasText ? canvas.height() * style.logo->gap.value_or(0.03) : 0;
    }
    if (!hasText) return caption;

    const QFont headlineFont =
        FontLibrary::font(StyleFields::drawn(style, &CaptionStyle::font),
                          canvas.width() * StyleFields::drawn(style, &CaptionStyle::headlineSize));
    const double subtitleSize = canvas.width() * StyleFields::drawn(style, &CaptionStyle::subtitleSize);
    const QFont subtitleFont =
        FontLibrary::font(style.subtitleFont.value_or(style.font.value_or("system")), subtitleSize);
    const QColor headlineColour = captionColour(StyleFields::drawn(style, &CaptionStyle::color), Qt::black);
    const QColor subtitleColour = captionColour(style.subtitleColor, headlineColour);
    if (headline) {
        caption.text.push_back({QString::fromStdString(*headline), headlineFont, headlineColour, 0,
                                StyleFields::drawn(style, &CaptionStyle::lineHeight)});
        giveFallbacks(caption.text.back(), locale, "headline");
    }
    if (subtitle) {
        caption.text.push_back(
            {QString::fromStdString(*subtitle), subtitleFont, subtitleColour, headline ? 0.6 * subtitleSize : 0, 1.05});
        giveFallbacks(caption.text.back(), locale, "subtitle");
    }
    caption.textLimit = std::max(0.0, canvas.height() - caption.logoHeight() - caption.logoGap);
    return caption;
}

double Caption::logoHeight() const {
    if (!logo || logo->width() == 0) return 0;
    return logoWidth * logo->height() / logo->width();
}

FrameLayout::CaptionBox Caption::box(const CaptionStyle& style, double canvasWidth) const {
    const TextAlignment alignment = StyleFields::drawn(style, &CaptionStyle::align);
    const double margin = StyleFields::drawn(style, &CaptionStyle::margin);
    const double width = FrameLayout::fittedCaptionWidth(FrameLayout::captionWidth(canvasWidth, style.width),
                                                         canvasWidth, alignment, margin);
    const double tall = height(width);
    // Past the limit only when its lines were cut there (or it is over the canvas anyway).
    const bool cut = !text.empty() && tall - logoHeight() - logoGap > textLimit;
    return {tall,
            width,
            StyleFields::drawn(style, &CaptionStyle::position),
            alignment,
            StyleFields::drawn(style, &CaptionStyle::inset),
            margin,
            cut};
}

double Caption::height(double width) const {
    const double top = logoHeight() + logoGap;
    if (text.empty()) return top;
    const double used = balance ? balancedWidth(width) : width;
    return top + std::ceil(setText(text, align, used, textLimit).height);
}

double Caption::balancedWidth(double within) const {
    if (text.empty()) return within;
    const Setting full = setText(text, align, within, textLimit);
    // A text cut at the limit fails to fit whatever its width.
    if (full.cut || full.lines <= 1) return within;
    const int n = full.lines;
    double low = 0.4 * within;
    double high = within;
    while (high - low > 2) {
        const double mid = (low + high) / 2;
        // Cut means taller, so more lines than at the full width.
        if (const Setting at = setText(text, align, mid, textLimit); at.cut || at.lines > n) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return std::ceil(high);
}

void Caption::drawText(QPainter& painter, const QRectF& rect) const {
    setText(text, align, rect.width(), textLimit, &painter, rect.topLeft(), rect.height());
}

}  // namespace veltrix
