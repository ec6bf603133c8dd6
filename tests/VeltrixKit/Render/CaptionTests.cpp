/*
 * These tests check how a caption gets its fonts, its text and its size. A template's JSON is
 * decoded into a style, and Caption::make picks the texts for the locale, fits them with fonts and
 * asks a callback for the logo. The font tests then lay the finished paragraphs out again with Qt
 * and look at which families supplied the glyphs. They compare exact family names, so they need
 * the Inter and Noto fonts installed on the machine.
 */
#include "RenderFixture.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Render/Drawing/Caption.h"
#include "VeltrixKit/Render/Drawing/FontLibrary.h"

#include "tests/support/Fifo.h"

#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <ctime>

namespace veltrix::rendertest {
namespace {

// Stands in where a style names no logo; it returns a null image.
QImage noLogo(const std::string&) { return {}; }

// Goes through the same decoding as a template would, so keys left out of the JSON keep the
// style's defaults.
CaptionStyle style(const std::string& json) {
    CaptionStyle s;
    decode(json::Value::parse(QByteArray::fromStdString(json)), s);
    return s;
}

TEST(Fonts, SystemNamesAreInterAndOtherNamesArePostScriptNames) {
    const QFont regular = FontLibrary::font("system", 20);
    EXPECT_EQ(QFontInfo(regular).family(), "Inter");
    EXPECT_EQ(QFontInfo(FontLibrary::font("system-bold", 20)).styleName(), "Bold");
    EXPECT_EQ(QFontInfo(FontLibrary::font("Inter-Italic", 20)).styleName(), "Italic");
    try {
        FontLibrary::font("Inter", 20);  // a family name, not a PostScript name
        FAIL() << "found a family name";
    } catch (const VeltrixError& e) {
        EXPECT_TRUE(e.is<VeltrixError::FontNotFound>());
    }
}

TEST(Fonts, FontFilesRegisterOnceAndAreFoundByPostScriptName) {
    QTemporaryDir dir;
    const fs::path copy = fs::path(dir.path().toStdString()) / "Brand.otf";
    // The copy throws if the Inter package isn't installed at this path, which ends the test
    // before any font is registered.
    fs::copy_file("/usr/share/fonts/opentype/inter/InterDisplay-Black.otf", copy);
    FontLibrary one;
    // The same path given twice counts as one registered file.
    one.registerFiles({copy, copy});
    EXPECT_EQ(one.registered().size(), 1u);
    FontLibrary two;
    two.registerFiles({copy});  // already registered by the first: fine
    // The lookup is static, so it finds a registered font without being told which library
    // registered it.
    EXPECT_EQ(QFontInfo(FontLibrary::font("InterDisplay-Black", 30)).family(), "Inter Display");
    try {
        two.registerFiles({fs::path(dir.path().toStdString()) / "none.ttf"});
        FAIL();
    } catch (const VeltrixError& e) {
        EXPECT_EQ(e.description(), "Render failed: font file " + dir.path().toStdString() + "/none.ttf doesn't exist");
    }
}

TEST(Fonts, AFontFileThatIsAFifoIsRefusedWithoutWaiting) {
    QTemporaryDir dir;
    const testing::Fifo fifo(fs::path(dir.path().toStdString()) / "Brand.otf");
    ASSERT_TRUE(fifo.made());
    std::string said;
    // A plain blocking open of a FIFO for reading waits until someone opens it for writing. The
    // library must therefore learn what kind of file this is without such an open, or the body
    // would never return.
    EXPECT_TRUE(fifo.finishesAlone([&] {
        try {
            FontLibrary().registerFiles({fifo.path()});
        } catch (const VeltrixError& e) {
            said = e.description();
        }
    }));
    EXPECT_EQ(said, "Render failed: font file " + fifo.path().string() + " can't be read: it isn't a regular file");
}

TEST(CaptionMaking, TextsLogosAndMissingLocales) {
    FontLibrary fonts;
    // No headline, subtitle or logo means no caption at all, rather than an empty one.
    EXPECT_FALSE(Caption::make(style("{}"), "en-US", {1000, 2000}, fonts, noLogo));
    // A locale without its own text falls back to its language: de-AT takes the text for de.
    const auto german = Caption::make(style(R"({"headline": {"de": "Hallo"}})"), "de-AT", {1000, 2000}, fonts, noLogo);
    ASSERT_TRUE(german);
    EXPECT_EQ(german->text[0].text, "Hallo");
    try {
        // A text in another language is no fallback, and the error names the locale that was asked
        // for.
        Caption::make(style(R"({"headline": {"fr": "Salut"}})"), "de-AT", {1000, 2000}, fonts, noLogo);
        FAIL();
    } catch (const VeltrixError& e) {
        EXPECT_EQ(e.description(), "Render failed: no de-AT headline in the template");
    }
    const auto subtitleOnly = Caption::make(style(R"({"subtitle": {"en": "Sub"}})"), "en", {1000, 2000}, fonts, noLogo);
    ASSERT_EQ(subtitleOnly->text.size(), 1u);
    // The first paragraph has nothing above it, so a subtitle standing alone gets no space before
    // it.
    EXPECT_EQ(subtitleOnly->text[0].spacingBefore, 0);

    QImage logo(200, 100, QImage::Format_ARGB32_Premultiplied);
    const auto logoOnly = Caption::make(style(R"({"logo": {"image": "l.png", "width": 0.2}})"), "en", {1000, 2000},
                                        fonts, [&](const std::string&) { return logo; });
    ASSERT_TRUE(logoOnly);
    EXPECT_TRUE(logoOnly->text.empty());
    EXPECT_EQ(logoOnly->logoGap, 0);
    // The logo's width is a share of the canvas: 0.2 of 1000 is 200 px, and the 200 by 100 image
    // keeps its shape at 100 px high. Had it been taken from the 860 px passed here, the height
    // would be 86.
    EXPECT_EQ(logoOnly->height(860), 100);
}

TEST(CaptionMaking, BalancedWidthKeepsTheLineCount) {
    FontLibrary fonts;
    const auto one = Caption::make(style(R"({"headline": {"en": "Short"}, "headlineSize": 0.05})"), "en", {1000, 2000},
                                   fonts, noLogo);
    // One line has nothing to balance, so the width comes back untouched, fraction included.
    EXPECT_EQ(one->balancedWidth(860.5), 860.5);
    const auto two = Caption::make(
        style(R"({"headline": {"en": "A headline long enough to need two lines here"}, "headlineSize": 0.07})"), "en",
        {1000, 2000}, fonts, noLogo);
    const double balanced = two->balancedWidth(860);
    // Balancing narrows the text to even out its lines, but not below 0.4 of the given width, here
    // 344 px, and only to whole pixels.
    EXPECT_GE(balanced, 0.4 * 860);
    EXPECT_LT(balanced, 860);
    EXPECT_EQ(balanced, std::ceil(balanced));
    // With balancing off, the copy is laid out at exactly the width it is given. Equal heights
    // then show that the narrower width didn't add a line.
    Caption unbalanced = *two;
    unbalanced.balance = false;
    EXPECT_EQ(two->height(860), unbalanced.height(balanced));
    EXPECT_GT(two->height(860), one->height(860));
}

// The families the font engine drew a paragraph's glyphs with; "missing"
// stands for the font's missing glyph (a box).
std::set<QString> drawnWith(const CaptionParagraph& paragraph) {
    // The layout takes its font metrics from this image, so the result doesn't hang on a screen.
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    QTextLayout layout(paragraph.text, paragraph.font, &device);
    // The runs carry the formats set for parts of the text; without them the layout would see the
    // paragraph's base font alone.
    layout.setFormats(paragraph.runs);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) line.setLineWidth(4000);
    layout.endLayout();
    std::set<QString> families;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        // Glyph 0 is the one a font keeps for characters it doesn't have, so its family name would
        // say nothing about who drew the character.
        for (const quint32 glyph : run.glyphIndexes())
            families.insert(glyph == 0 ? "missing" : run.rawFont().familyName());
    }
    return families;
}

// Each language's own forms: one Han character differs between them.
TEST(CaptionFonts, ChineseJapaneseAndKoreanCaptionsAreDrawnInTheirLanguagesFaces) {
    struct Case {
        std::string locale;
        std::string headline;
        QString family;
    };
    // The zh-Hant and zh-HK headlines are the same text, so only the locale can lead to two
    // different faces.
    const std::vector<Case> cases{{"ja", "すべての植物をひとつに", "Noto Sans CJK JP"},
                                  {"ko", "모든 식물을 한곳에", "Noto Sans CJK KR"},
                                  {"zh-Hans", "所有植物，尽在一处", "Noto Sans CJK SC"},
                                  {"zh-Hant", "所有植物，盡在一處", "Noto Sans CJK TC"},
                                  {"zh-HK", "所有植物，盡在一處", "Noto Sans CJK HK"}};
    FontLibrary fonts;
    for (const Case& c : cases) {
        // The Latin word at the start makes each headline a mix, which checks that Inter and the
        // language's face share one paragraph.
        const auto caption =
            Caption::make(style(R"({"headline": {")" + c.locale + R"(": "Moss )" + c.headline +
                                R"("}, "subtitle": {")" + c.locale + R"(": ")" + c.headline + R"("}})"),
                          c.locale, {1320, 2868}, fonts, noLogo);
        ASSERT_TRUE(caption) << c.locale;
        for (const CaptionParagraph& paragraph : caption->text) {
            // Inter draws the Latin letters and the spaces.
            std::set<QString> drawn = drawnWith(paragraph);
            EXPECT_TRUE(drawn.contains(c.family)) << c.locale;
            drawn.erase(c.family);
            drawn.erase("Inter");
            // The message takes the first element only when the check fails, and then the set has
            // one.
            EXPECT_TRUE(drawn.empty()) << c.locale << ": " << drawn.begin()->toStdString();
        }
    }
}

// Emoji in colour and the store's other scripts, each from the fixed fallbacks.
TEST(CaptionFonts, EmojiAndOtherScriptsAreDrawnByTheirNotoFaces) {
    const std::vector<std::pair<std::string, QString>> cases{
        {"Grow 🌱", "Noto Color Emoji"},   {"مرحبا", "Noto Sans Arabic"}, {"שלום", "Noto Sans Hebrew"},
        {"नमस्ते", "Noto Sans Devanagari"}, {"สวัสดี", "Noto Sans Thai"},    {"வணக்கம்", "Noto Sans Tamil"}};
    FontLibrary fonts;
    for (const auto& [text, family] : cases) {
        const auto caption =
            Caption::make(style(R"({"headline": {"en": ")" + text + R"("}})"), "en", {1320, 2868}, fonts, noLogo);
        const std::set<QString> drawn = drawnWith(caption->text[0]);
        // Other families may take part as well, since the Latin word beside the emoji isn't drawn
        // by the emoji font.
        EXPECT_TRUE(drawn.contains(family)) << text;
        EXPECT_FALSE(drawn.contains("missing")) << text;
    }
}

// A caption Inter draws alone has no fallbacks to change it.
TEST(CaptionFonts, ALatinCaptionIsInterAlone) {
    FontLibrary fonts;
    // The subtitle is Greek and Russian: Inter has those letters too, so going beyond Latin alone
    // must not bring in a fallback.
    const auto caption =
        Caption::make(style(R"({"headline": {"en": "Café — naïve 100 %"}, "subtitle": {"en": "Ελληνικά Русский"}})"),
                      "en", {1320, 2868}, fonts, noLogo);
    for (const CaptionParagraph& paragraph : caption->text) {
        EXPECT_EQ(paragraph.font.families(), QStringList{"Inter"});
        EXPECT_EQ(drawnWith(paragraph), std::set<QString>{"Inter"});
    }
}

TEST(CaptionFonts, ACharacterNoFontDrawsFailsTheCaptionWithItsName) {
    struct Case {
        std::string json;
        std::string locale;
        std::string error;
    };
    const std::string tail = "; install one that does, or name one in the template's fontFiles";
    // The escapes in the raw strings reach the JSON parser as surrogate pairs: DB80 and DC41 give
    // 0x10000 + 0x380 * 0x400 + 0x41 = U+F0041. The characters are from the private use planes,
    // which ordinary fonts leave empty. In the second case the text is stored under en, but the
    // error names en-US, the locale asked for.
    const std::vector<Case> cases{{R"({"headline": {"ja": "すべて\uDB80\uDC41です"}})", "ja",
                                   "no font draws \"\U000F0041\" (U+F0041) of the ja headline" + tail},
                                  {R"({"headline": {"en": "Fine"}, "subtitle": {"en": "a b \uDB80\uDC02 c"}})", "en-US",
                                   "no font draws \"\U000F0002\" (U+F0002) of the en-US subtitle" + tail},
                                  {R"({"headline": {"zh-Hans": "植物\uDBFF\uDFFD"}})", "zh-Hans",
                                   "no font draws \"\U0010FFFD\" (U+10FFFD) of the zh-Hans headline" + tail}};
    FontLibrary fonts;
    for (const Case& c : cases) {
        try {
            Caption::make(style(c.json), c.locale, {1320, 2868}, fonts, noLogo);
            // Unlike FAIL, this doesn't leave the test, so the remaining cases still run.
            ADD_FAILURE() << c.json;
        } catch (const VeltrixError& e) {
            EXPECT_EQ(e.description(), "Render failed: " + c.error);
        }
    }
}

// Counts the processor time of this thread only, so a busy machine or a wait doesn't use up the
// time limit.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Laying out stops once the text is taller than the canvas, so one long run
// of letters costs about its length, not its length again for every line.
TEST(CaptionMaking, AVeryLongRunOfLettersIsCutAtTheCanvasQuickly) {
    FontLibrary fonts;
    CaptionStyle long_;
    // The letters have no space between them, so there is no word boundary to break at and lines
    // can only be split inside the run.
    long_.headline = LocalizedText{{"en", std::string(100000, 'W')}};
    const double start = cpuSeconds();
    const auto caption = Caption::make(long_, "en", {1320, 2868}, fonts, noLogo);
    const FrameLayout::CaptionBox box = caption->box(long_, 1320);
    EXPECT_LT(cpuSeconds() - start, 10.0);
    // The cut is reported along with a height above 2868, so the caption still counts as too tall
    // although the rest of its text was never laid out.
    EXPECT_TRUE(box.cut);
    EXPECT_GT(box.height, 2868);
    EXPECT_EQ(FrameLayout::overflow(box, {1320, 2868}, Layout::centered), "it's taller than the 2,868 px canvas");
    // A caption that fits is laid out whole, as before.
    const auto fits = Caption::make(style(R"({"headline": {"en": "Short"}})"), "en", {1320, 2868}, fonts, noLogo);
    // The style passed is the long one, but the text measured is the caption's own, so it fits.
    EXPECT_FALSE(fits->box(long_, 1320).cut);
}

}  // namespace
}  // namespace veltrix::rendertest
