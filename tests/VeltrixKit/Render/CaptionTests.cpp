#include "RenderFixture.h"

#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Render/Drawing/Caption.h"
#include "VeltrixKit/Render/Drawing/FontLibrary.h"

#include "tests/support/Fifo.h"

#include <QFontInfo>

#include <gtest/gtest.h>

namespace veltrix::rendertest {
namespace {

QImage noLogo(const std::string&) { return {}; }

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
    fs::copy_file("/usr/share/fonts/opentype/inter/InterDisplay-Black.otf", copy);
    FontLibrary one;
    one.registerFiles({copy, copy});
    EXPECT_EQ(one.registered().size(), 1u);
    FontLibrary two;
    two.registerFiles({copy});  // already registered by the first: fine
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
    EXPECT_FALSE(Caption::make(style("{}"), "en-US", {1000, 2000}, fonts, noLogo));
    const auto german = Caption::make(style(R"({"headline": {"de": "Hallo"}})"), "de-AT", {1000, 2000}, fonts, noLogo);
    ASSERT_TRUE(german);
    EXPECT_EQ(german->text[0].text, "Hallo");
    try {
        Caption::make(style(R"({"headline": {"fr": "Salut"}})"), "de-AT", {1000, 2000}, fonts, noLogo);
        FAIL();
    } catch (const VeltrixError& e) {
        EXPECT_EQ(e.description(), "Render failed: no de-AT headline in the template");
    }
    const auto subtitleOnly = Caption::make(style(R"({"subtitle": {"en": "Sub"}})"), "en", {1000, 2000}, fonts, noLogo);
    ASSERT_EQ(subtitleOnly->text.size(), 1u);
    EXPECT_EQ(subtitleOnly->text[0].spacingBefore, 0);

    QImage logo(200, 100, QImage::Format_ARGB32_Premultiplied);
    const auto logoOnly = Caption::make(style(R"({"logo": {"image": "l.png", "width": 0.2}})"), "en", {1000, 2000}, fonts,
                                        [&](const std::string&) { return logo; });
    ASSERT_TRUE(logoOnly);
    EXPECT_TRUE(logoOnly->text.empty());
    EXPECT_EQ(logoOnly->logoGap, 0);
    EXPECT_EQ(logoOnly->height(860), 100);
}

TEST(CaptionMaking, BalancedWidthKeepsTheLineCount) {
    FontLibrary fonts;
    const auto one = Caption::make(style(R"({"headline": {"en": "Short"}, "headlineSize": 0.05})"), "en", {1000, 2000},
                                   fonts, noLogo);
    EXPECT_EQ(one->balancedWidth(860.5), 860.5);
    const auto two = Caption::make(
        style(R"({"headline": {"en": "A headline long enough to need two lines here"}, "headlineSize": 0.07})"), "en",
        {1000, 2000}, fonts, noLogo);
    const double balanced = two->balancedWidth(860);
    EXPECT_GE(balanced, 0.4 * 860);
    EXPECT_LT(balanced, 860);
    EXPECT_EQ(balanced, std::ceil(balanced));
    Caption unbalanced = *two;
    unbalanced.balance = false;
    EXPECT_EQ(two->height(860), unbalanced.height(balanced));
    EXPECT_GT(two->height(860), one->height(860));
}

}  // namespace
}  // namespace veltrix::rendertest
