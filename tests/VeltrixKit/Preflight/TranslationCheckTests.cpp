// The untranslated check: leaks between a base-locale screen and the same
// screen of another locale, and the chrome that the comparison leaves out.

#include "VeltrixKit/Preflight/TranslationCheck.h"

#include "VeltrixKit/Preflight/LanguageGuess.h"
#include "VeltrixKit/Project/CaptureMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace veltrix;

namespace {

// One labelled root node per text.
ScreenText screen(const std::vector<std::string>& texts) {
    // Ids follow the position in the list, starting at 0, because each is read from the size
    // before its node is added.
    std::vector<AccessibilityNode> nodes;
    for (const std::string& text : texts)
        nodes.push_back({.id = static_cast<int>(nodes.size()), .type = "StaticText", .label = text});
    return ScreenText(nodes);
}

// English sentences of the sample app, each clearly English to the recognizer.
const std::string e1 = "Pinch the tops to keep it bushy.";
const std::string e2 = "Three fruits ripening.";
const std::string e3 = "Turn a quarter every week so it grows straight.";
// Their German translations, clearly German.
const std::string g1 = "Die Spitzen auszupfen, damit es buschig bleibt.";
const std::string g2 = "Jede Woche eine Vierteldrehung, damit sie gerade wächst.";

using Leak = TranslationCheck::Leak;

}  // namespace

// A leak needs at least three shared phrases in the base language, and few translated texts beside
// them: 3 against 1 is reported, 3 against 2 is not. Sure short words raise the count but can't
// replace a phrase, so two phrases and three short words stay unreported. Locales of one language
// are not compared, and neither is a target whose identifier has no language code.
TEST(TranslationCheck, Leak) {
    // An expected Leak lists the shared phrases, the number of leaked texts and the number of
    // translated ones. With "Today" shared as well, the list keeps its three phrases while the
    // count rises to 4.
    const struct {
        const char* name;
        std::vector<std::string> base;
        std::string targetLocale;
        std::vector<std::string> target;
        std::set<std::string> chrome;
        std::optional<Leak> expected;
    } cases[] = {
        {"three shared English phrases", {e1, e2, e3}, "de-DE", {e1, e2, e3}, {}, Leak{{e1, e2, e3}, 3, 0}},
        {"same language in another region", {e1, e2, e3}, "en-AU", {e1, e2, e3}, {}, std::nullopt},
        {"no language code in the identifier", {e1, e2, e3}, "123", {e1, e2, e3}, {}, std::nullopt},
        {"empty identifier", {e1, e2, e3}, "", {e1, e2, e3}, {}, std::nullopt},
        {"two leaked phrases, nothing translated", {e1, e2}, "de-DE", {e1, e2}, {}, std::nullopt},
        {"three leaked phrases and one translated text",
         {e1, e2, e3},
         "de-DE",
         {e1, e2, e3, g1},
         {},
         Leak{{e1, e2, e3}, 3, 1}},
        {"three leaked phrases and two translated texts",
         {e1, e2, e3},
         "de-DE",
         {e1, e2, e3, g1, g2},
         {},
         std::nullopt},
        {"a phrase in the chrome is left out", {e1, e2, e3}, "de-DE", {e1, e2, e3}, {e3}, std::nullopt},
        {"a translated text in the chrome is left out",
         {e1, e2, e3},
         "de-DE",
         {e1, e2, e3, g1, g2},
         {g2},
         Leak{{e1, e2, e3}, 3, 1}},
        {"a sure short word raises the count",
         {e1, e2, e3, "Today"},
         "de-DE",
         {e1, e2, e3, "Today"},
         {},
         Leak{{e1, e2, e3}, 4, 0}},
        {"short words alone make no leak",
         {e1, e2, "Today", "Office", "Any"},
         "de-DE",
         {e1, e2, "Today", "Office", "Any"},
         {},
         std::nullopt},
        // The recognizer is less than 90 percent sure of "Water".
        {"an unsure short word is not counted",
         {e1, e2, e3, "Water"},
         "de-DE",
         {e1, e2, e3, "Water"},
         {},
         Leak{{e1, e2, e3}, 3, 0}},
        // Both are sure English; only the one of three characters is long enough.
        {"a short word needs more than two characters",
         {e1, e2, e3, "of", "to."},
         "de-DE",
         {e1, e2, e3, "of", "to."},
         {},
         Leak{{e1, e2, e3}, 4, 0}},
        {"texts without letters take no part",
         {e1, e2, e3, "9:41", "60 %"},
         "de-DE",
         {e1, e2, e3, "9:41", "60 %", "12:30"},
         {},
         Leak{{e1, e2, e3}, 3, 0}},
        {"phrases only the target has are not leaked", {e1, e2}, "de-DE", {e1, e2, e3}, {}, std::nullopt},
        {"a German text the base also shows is not a translation",
         {e1, e2, e3, g1, g2},
         "de-DE",
         {e1, e2, e3, g1, g2},
         {},
         Leak{{e1, e2, e3}, 3, 0}},
        // Both are sure German but have two letters each.
        {"a translated text needs more than two letters",
         {e1, e2, e3},
         "de-DE",
         {e1, e2, e3, g1, "zu", "zü."},
         {},
         Leak{{e1, e2, e3}, 3, 1}},
    };
    // The base locale is en-US in every row. Chrome is removed before counting on both sides of
    // the balance: taking out e3 leaves two phrases and no leak, while taking out g2 lowers the
    // translated texts from 2 to 1 and brings the leak back.
    for (const auto& c : cases) {
        EXPECT_EQ(TranslationCheck::leak(screen(c.base), "en-US", screen(c.target), c.targetLocale, c.chrome),
                  c.expected)
            << c.name;
    }
}

// The constants e1, e2 and e3 are already in alphabetical order ("Pinch", "Three", "Turn"), which
// is why the other tests can expect them in that sequence.
TEST(TranslationCheck, LeakedPhrasesAreSortedWhateverTheScreenOrder) {
    // Base and target list the phrases in different orders, so matching goes by text and not by
    // position.
    const auto leak = TranslationCheck::leak(screen({e3, e1, e2}), "en-US", screen({e2, e3, e1}), "de-DE", {});
    ASSERT_TRUE(leak);
    EXPECT_EQ(leak->texts, (std::vector<std::string>{e1, e2, e3}));
}

TEST(TranslationCheck, GermanBaseAndEnglishTargetSwapTheRoles) {
    // Base German, target English: the German phrases left on the English screen leak.
    const std::string g3 = "Drei kleine Früchte, noch grün. Mit Zitrusdünger gedüngt und gedreht.";
    // Three German phrases are on both screens. e1 is on the target alone and in the target's
    // language, so it counts as the one translated text, and 3 against 1 is still a leak.
    const auto leak = TranslationCheck::leak(screen({g1, g2, g3}), "de-DE", screen({g1, g2, g3, e1}), "en-GB", {});
    ASSERT_TRUE(leak);
    EXPECT_EQ(leak->leaked, 3);
    EXPECT_EQ(leak->translated, 1);
}

// Only the first part of the identifier counts, ended by a hyphen or an underscore. "x" is too
// short for a code, and "-DE" starts with an empty part, so its region is not taken for a
// language. An empty result here is what makes leak() return nothing for "123" and for an empty
// locale.
TEST(TranslationCheck, LanguageCode) {
    const struct {
        const char* identifier;
        std::optional<std::string> code;
    } cases[] = {
        {"de-DE", "de"},    {"en-GB", "en"},       {"en_US", "en"},      {"zh-Hans-CN", "zh"}, {"fil-PH", "fil"},
        {"", std::nullopt}, {"123", std::nullopt}, {"!!", std::nullopt}, {"x", std::nullopt},  {"-DE", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(TranslationCheck::languageCode(c.identifier), c.code) << c.identifier;
}

// Chrome is text that recurs across screens, such as tab titles, and would otherwise be counted
// again on each of them. It takes at least three screens to tell: a text shown on both of two
// screens is not chrome yet.
TEST(TranslationCheck, Chrome) {
    // From three screens on, a text has to be on half of them or more: 2 of 4 is enough, 1 of 3 is
    // not. Screens are counted, not occurrences, so "Today" twice on one screen still stands at 1
    // of 3.
    const struct {
        const char* name;
        std::vector<std::vector<std::string>> screens;
        std::set<std::string> expected;
    } cases[] = {
        {"no screens", {}, {}},
        {"two screens leave nothing out", {{"Today", "Garden"}, {"Today", "Garden"}}, {}},
        {"on two of three screens", {{"Today", "Garden", "Once"}, {"Today"}, {"Garden"}}, {"Today", "Garden"}},
        {"on half of four screens", {{"Today", "Once"}, {"Today"}, {"Shop"}, {"Garden"}}, {"Today"}},
        {"a screen counts a text once", {{"Today", "Today"}, {"Garden"}, {"Shop"}}, {}},
        {"texts without letters are never chrome", {{"9:41", "Today"}, {"9:41", "Today"}, {"9:41"}}, {"Today"}},
    };
    for (const auto& c : cases) {
        std::vector<ScreenText> screens;
        for (const auto& texts : c.screens) screens.push_back(screen(texts));
        EXPECT_EQ(TranslationCheck::chrome(screens), c.expected) << c.name;
    }
}

// The sample app's plant screen for Monty: in English, in German, and in
// German with the planted "untranslated" defect, which shows the English
// screen unchanged.
TEST(TranslationCheck, TheSampleAppsUntranslatedPlantScreen) {
    // Kept under its own name because the last check looks for exactly this text among the leaked
    // ones.
    const std::string note = "Unfurling a new leaf: the fourth since autumn. Keep it away from the radiator.";
    const std::vector<std::string> english = {"Monty",
                                              "Monstera deliciosa",
                                              "Living room",
                                              "Water",
                                              "Every 7 days",
                                              "Light",
                                              "Bright, indirect",
                                              "Humidity",
                                              "60 %",
                                              "Next",
                                              "Today",
                                              "Notes",
                                              note};
    const std::vector<std::string> german = {
        "Monty",
        "Monstera deliciosa",
        "Wohnzimmer",
        "Wasser",
        "Alle 7 Tage",
        "Licht",
        "Hell, indirekt",
        "Luftfeuchte",
        "60 %",
        "Nächstes",
        "Heute",
        "Notizen",
        "Ein neues Blatt entrollt sich: das vierte seit dem Herbst. Nicht an die Heizung stellen."};

    // A proper translation still shares some texts with the base. "Monty" is a single word and "60
    // %" has no letters, which leaves "Monstera deliciosa" as the only shared phrase, short of the
    // three a leak needs.
    EXPECT_FALSE(TranslationCheck::leak(screen(english), "en-US", screen(german), "de-DE", {}));

    // The same list serves as base and target, so no text is on the target alone and the
    // translated count has to be 0.
    const auto leak = TranslationCheck::leak(screen(english), "en-US", screen(english), "de-DE", {});
    ASSERT_TRUE(leak);
    // Lower bounds stand here in place of exact counts, since the recognizer decides which of the
    // short labels are surely English.
    EXPECT_GE(leak->texts.size(), 3u);
    EXPECT_EQ(leak->translated, 0);
    // Every listed phrase is part of the count, and sure short words can only add to it.
    EXPECT_GE(leak->leaked, static_cast<int>(leak->texts.size()));
    EXPECT_TRUE(std::is_sorted(leak->texts.begin(), leak->texts.end()));
    // Listed texts must be phrases, never short words that merely raised the count, and must
    // appear exactly as the screen shows them.
    for (const std::string& text : leak->texts) {
        EXPECT_TRUE(ScreenText::isPhrase(text)) << text;
        EXPECT_NE(std::find(english.begin(), english.end(), text), english.end()) << text;
    }
    EXPECT_NE(std::find(leak->texts.begin(), leak->texts.end(), note), leak->texts.end());
}

TEST(TranslationCheck, FingerprintByLanguageScriptAndRegion) {
    // Every App Store locale; or-IN and te-IN have no fingerprint in Debian's set.
    const std::map<std::string, std::optional<std::string>> appStore{
        {"ar-SA", "ar"}, {"bn-BD", "bn"}, {"ca", "ca"},    {"zh-Hans", "zh-Hans"}, {"zh-Hant", "zh-Hant"},
        {"hr", "hr"},    {"cs", "cs"},    {"da", "da"},    {"nl-NL", "nl"},        {"en-AU", "en"},
        {"en-CA", "en"}, {"en-GB", "en"}, {"en-US", "en"}, {"fi", "fi"},           {"fr-FR", "fr"},
        {"fr-CA", "fr"}, {"de-DE", "de"}, {"el", "el"},    {"gu-IN", "gu"},        {"he", "he"},
        {"hi", "hi"},    {"hu", "hu"},    {"id", "id"},    {"it", "it"},           {"ja", "ja"},
        {"kn-IN", "kn"}, {"ko", "ko"},    {"ms", "ms"},    {"ml-IN", "ml"},        {"mr-IN", "mr"},
        {"no", "nb"},    {"or-IN", {}},   {"pl", "pl"},    {"pt-BR", "pt"},        {"pt-PT", "pt"},
        {"pa-IN", "pa"}, {"ro", "ro"},    {"ru", "ru"},    {"sk", "sk"},           {"sl-SI", "sl"},
        {"es-MX", "es"}, {"es-ES", "es"}, {"sv", "sv"},    {"ta-IN", "ta"},        {"te-IN", {}},
        {"th", "th"},    {"tr", "tr"},    {"uk", "uk"},    {"ur-PK", "ur"},        {"vi", "vi"},
    };
    // Equal sizes together with the lookup below tie the table to the list: a locale added to or
    // removed from the list fails the test until the table follows.
    ASSERT_EQ(appStore.size(), AppStoreLocales::all.size());
    for (std::string_view locale : AppStoreLocales::all) {
        const auto expected = appStore.find(std::string(locale));
        // An assertion and not an expectation, because the next line dereferences the iterator.
        ASSERT_NE(expected, appStore.end()) << locale;
        EXPECT_EQ(LanguageGuess::fingerprintFor(locale), expected->second) << locale;
    }
    // An explicit script wins over the region, so "zh-Hans-HK" stays simplified although "zh-HK"
    // is traditional. Without a script the region decides, and without either a default applies:
    // "zh-Hans" for Chinese, "sr-Cyrl" for Serbian. A script that has no fingerprint, as in
    // "uz-Arab", gives nothing and does not borrow one from another script.
    const std::map<std::string, std::optional<std::string>> others{
        {"zh", "zh-Hans"},
        {"zh-CN", "zh-Hans"},
        {"zh-SG", "zh-Hans"},
        {"zh_CN", "zh-Hans"},
        {"zh-Hans-HK", "zh-Hans"},
        {"zh-TW", "zh-Hant"},
        {"zh-HK", "zh-Hant"},
        {"zh-Hant-TW", "zh-Hant"},
        {"sr", "sr-Cyrl"},
        {"sr-RS", "sr-Cyrl"},
        {"sr-Cyrl", "sr-Cyrl"},
        {"sr-Latn", "sr-Latn"},
        {"sr-Latn-RS", "sr-Latn"},
        {"nb-NO", "nb"},
        {"nn-NO", "nn"},
        {"az-Cyrl", "az-Cyrl"},
        {"uz-Arab", {}},
        {"xx", {}},
        {"", {}},
        {"../en", {}},
    };
    // An unknown language, an empty identifier and one that doesn't begin with a language code all
    // give an empty result, so callers need a path for locales without a fingerprint.
    for (const auto& [locale, expected] : others) EXPECT_EQ(LanguageGuess::fingerprintFor(locale), expected) << locale;
}

TEST(TranslationCheck, LocalesOfOtherScriptsAreWeighedByTheirOwnFingerprint) {
    // Traditional Chinese translations, which only zh-Hant's fingerprint knows from English.
    const std::string c1 = "每週轉四分之一圈，讓它長得筆直。";
    // Together with c1 this puts two translated texts against three leaked phrases, the balance
    // that clears a screen. If "zh-TW" led to the wrong fingerprint, neither would count as
    // translated and the row would report a leak.
    const std::string c2 = "只有當珍珠開始起皺時才澆水。";
    // The rows vary only the target; the base is the same three English phrases throughout. A
    // target without a fingerprint drops no rule: three shared phrases are reported for "te-IN"
    // and two are not.
    const struct {
        const char* name;
        std::string locale;
        std::vector<std::string> target;
        std::optional<Leak> expected;
    } cases[] = {
        {"Chinese screen with English phrases", "zh-Hant", {e1, e2, e3}, Leak{{e1, e2, e3}, 3, 0}},
        {"Chinese screen with its translations", "zh-TW", {e1, e2, e3, c1, c2}, std::nullopt},
        {"Serbian in Latin", "sr-Latn", {e1, e2, e3}, Leak{{e1, e2, e3}, 3, 0}},
        {"Norwegian", "no", {e1, e2, e3}, Leak{{e1, e2, e3}, 3, 0}},
        // Telugu has no fingerprint: shared texts still count as the base language.
        {"a target without a fingerprint", "te-IN", {e1, e2, e3}, Leak{{e1, e2, e3}, 3, 0}},
        {"two phrases are still too few", "te-IN", {e1, e2}, std::nullopt},
    };
    // Base and target are not alike here: a missing fingerprint on the target side still allows a
    // result, while on the base side it ends the comparison, as the last check shows.
    for (const auto& c : cases)
        EXPECT_EQ(TranslationCheck::leak(screen({e1, e2, e3}), "en-US", screen(c.target), c.locale, {}), c.expected)
            << c.name;
    // A base without a fingerprint has nothing to weigh.
    EXPECT_EQ(TranslationCheck::leak(screen({e1, e2, e3}), "te-IN", screen({e1, e2, e3}), "en-US", {}), std::nullopt);
}
