#include "ProjectTestSupport.h"

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/VeltrixError.h"

#include <gtest/gtest.h>

using namespace veltrix;
using veltrix::testing::errorOf;

namespace {

Frame frame(const std::string& name, const std::string& flow = "home") { return Frame{name, flow, {}, {}}; }

// devices [a, b] × [light, dark] × [en-US, de-DE] × [home, detail]
Project gridProject() {
    Project p = veltrix::testing::minimalProject();
    CaptureSet& set = p.sets.at("store");
    set.devices = {"a", "b"};
    set.appearances = {Appearance::light, Appearance::dark};
    set.locales = {"en-US", "de-DE"};
    set.frames = {frame("home"), frame("detail")};
    return p;
}

std::vector<std::string> ids(const std::vector<Cell>& cells) {
    std::vector<std::string> out;
    for (const Cell& cell : cells) out.push_back(cell.id());
    return out;
}

}  // namespace

TEST(CaptureMatrix, DevicesOutermostThenAppearancesLocalesAndFrames) {
    const std::vector<Cell> cells = gridProject().cells("store", {});
    ASSERT_EQ(cells.size(), 16u);
    const std::vector<std::string> all = ids(cells);
    const std::vector<std::string> firstFour(all.begin(), all.begin() + 4);
    EXPECT_EQ(firstFour, (std::vector<std::string>{"store/en-US/a/light/home", "store/en-US/a/light/detail",
                                                   "store/de-DE/a/light/home", "store/de-DE/a/light/detail"}));
    EXPECT_EQ(all[4], "store/en-US/a/dark/home");
    EXPECT_EQ(all[8], "store/en-US/b/light/home");
    EXPECT_EQ(all[15], "store/de-DE/b/dark/detail");
    EXPECT_EQ(cells[1].relativePath(), "store/en-US/a/light/02-detail.png");
    EXPECT_EQ(cells[1], (Cell{"store", 2, frame("detail"), "en-US", "a", Appearance::light}));
}

TEST(CaptureMatrix, FiltersKeepPositionsAndSelectAlongEachAxis) {
    const Project p = gridProject();
    const auto only = [&](MatrixFilter filter) { return ids(p.cells("store", filter)); };

    const std::vector<Cell> details = p.cells("store", {{"detail"}, {}, {}, {}, {}});
    ASSERT_EQ(details.size(), 8u);
    EXPECT_EQ(details[0].position, 2);
    EXPECT_TRUE(details[0].relativePath().ends_with("/02-detail.png"));

    EXPECT_EQ(only({{"home"}, {"de-DE"}, {"b"}, {Appearance::dark}, {}}),
              (std::vector<std::string>{"store/de-DE/b/dark/home"}));
    EXPECT_EQ(only({{}, {}, {}, {}, {"store/en-US/b/dark/detail", "store/en-US/a/light/home"}}),
              (std::vector<std::string>{"store/en-US/a/light/home", "store/en-US/b/dark/detail"}));
    // Selecting nothing is not an error.
    EXPECT_TRUE(only({{}, {}, {}, {}, {"other/en-US/a/light/home"}}).empty());
    Project lightOnly = p;
    lightOnly.sets.at("store").appearances = {Appearance::light};
    EXPECT_TRUE(ids(lightOnly.cells("store", {{}, {}, {}, {Appearance::dark}, {}})).empty());
    lightOnly.sets.at("store").frames.clear();
    EXPECT_TRUE(lightOnly.cells("store", {}).empty());
}

TEST(CaptureMatrix, UnknownNamesReportTheFirstAxisAndSmallestName) {
    const Project p = gridProject();
    struct Case {
        MatrixFilter filter;
        VeltrixError error;
    };
    const Case cases[] = {
        {{{"zzz", "aaa"}, {}, {}, {}, {}}, VeltrixError::unknownName("frame", "aaa")},
        {{{"nope"}, {}, {"phone"}, {}, {}}, VeltrixError::unknownName("frame", "nope")},
        {{{"home"}, {"fr-FR", "EN-US"}, {"c"}, {}, {}}, VeltrixError::unknownName("locale", "EN-US")},
        {{{}, {}, {"c", "a"}, {}, {}}, VeltrixError::unknownName("device", "c")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.description());
        EXPECT_EQ(errorOf([&] { p.cells("store", c.filter); }), c.error);
    }
    EXPECT_EQ(errorOf([&] { p.cells("Store", {}); }), VeltrixError::unknownName("set", "Store"));
}

TEST(CaptureMatrix, FileNamesAndIdentity) {
    Project p = veltrix::testing::minimalProject();
    CaptureSet& set = p.sets.at("store");
    set.frames.clear();
    for (int i = 1; i <= 100; ++i) set.frames.push_back(frame("f" + std::to_string(i)));
    const std::vector<Cell> cells = p.cells("store", {});
    ASSERT_EQ(cells.size(), 100u);
    EXPECT_EQ(cells[0].relativePath(), "store/en-US/phone/light/01-f1.png");
    EXPECT_EQ(cells[8].relativePath(), "store/en-US/phone/light/09-f9.png");
    EXPECT_EQ(cells[9].relativePath(), "store/en-US/phone/light/10-f10.png");
    EXPECT_EQ(cells[99].relativePath(), "store/en-US/phone/light/100-f100.png");

    // Same id, different flow: not the same cell.
    Cell other = cells[0];
    other.frame.flow = "elsewhere";
    EXPECT_EQ(other.id(), cells[0].id());
    EXPECT_NE(other, cells[0]);
}

// Entries listed twice are not folded together; validation refuses them.
TEST(CaptureMatrix, RepeatsAreKept) {
    Project p = gridProject();
    p.sets.at("store").locales = {"en-US", "en-US"};
    EXPECT_EQ(p.cells("store", {}).size(), 16u);
}

TEST(LocaleArguments, RebuildTheLocaleNameOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"en-US", "en_US"}, {"pt-BR", "pt_BR"}, {"zh-Hans", "zh-Hans"}, {"zh-Hant-TW", "zh-Hant_TW"},
        {"de", "de"},       {"en_GB", "en_GB"}, {"es-419", "es_419"},   {"EN-us", "en_US"},
        {"123", "123"},     {"", ""},
    };
    for (const auto& [tag, name] : cases) {
        EXPECT_EQ(LocaleArguments::arguments(tag),
                  (std::array<std::string, 4>{"-AppleLanguages", "(" + std::string(tag) + ")", "-AppleLocale", name}))
            << tag;
    }
}

TEST(AppStoreLocales, ListingForTheUsersLocale) {
    const std::pair<const char*, const char*> cases[] = {
        {"en_IN", "en-US"},        {"en_GB", "en-GB"}, {"zh_TW", "zh-Hant"}, {"zh_HK", "zh-Hant"}, {"zh_CN", "zh-Hans"},
        {"zh_Hant_CN", "zh-Hant"}, {"zh", "zh-Hans"},  {"nb_NO", "no"},      {"nn_NO", "no"},      {"es_AR", "es-MX"},
        {"es", "es-ES"},           {"es_MX", "es-MX"}, {"pt_AO", "pt-PT"},   {"pt", "pt-BR"},      {"fr_BE", "fr-FR"},
        {"fr_CA", "fr-CA"},        {"ja_JP", "ja"},    {"sv_SE", "sv"},      {"ar_EG", "ar-SA"},   {"de_AT", "de-DE"},
        {"ga_IE", "en-US"},        {"C", "en-US"},
    };
    for (const auto& [locale, code] : cases) {
        EXPECT_EQ(AppStoreLocales::listing(QLocale(locale)), code) << locale;
    }
    EXPECT_EQ(AppStoreLocales::all.size(), 50u);
    EXPECT_EQ(AppStoreLocales::all.front(), "ar-SA");
    EXPECT_EQ(AppStoreLocales::all.back(), "vi");
}
