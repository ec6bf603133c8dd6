/*
 * Checks the rules that decide whether a label, identifier or symbol name can be relied on to find
 * an element again. Most tests feed a table of inputs to a static function, so their cases don't
 * depend on each other. The catalogue test is different: it writes property lists into a temporary
 * folder and loads them again after each change, so every load sees what the earlier writes left
 * and the order of its steps matters.
 */
#include "Elements.h"
#include "VeltrixKit/Recording/DateDetector.h"
#include "VeltrixKit/Recording/ElementTraits.h"
#include "VeltrixKit/Recording/SymbolCatalogue.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

using namespace veltrix;
using veltrix::testing::element;

// The flag settles what a word standing alone means. "Today" is volatile when lone words are not
// names and steady when they are, while "Monday" and "June" stay volatile even as possible names.
// "May" is also a verb, so alone it is not enough.
TEST(ElementTraits, VolatileTexts) {
    struct Case {
        const char* text;
        bool loneWordsAreNames;
        bool expected;
    };
    const Case cases[] = {
        {"Today", true, false},
        {"Today", false, true},
        {"Monday", true, true},
        {"June", true, true},
        {"May", false, false},
        {"Order 66", true, true},
        {"", false, false},
        {"… — !", false, false},
        {"Updated yesterday", true, true},
        {"Plant \u0663", true, true},  // an Arabic-Indic digit
        {"Water in two days", true, true},
        {"Lunch at noon", true, true},
        {"See you May first", true, true},
        {"You may first water it", true, false},
        {"Team Updates", true, false},
        {"\u216B o'clock", true, true},  // a Roman numeral character
        {"TODAY'S PICKS", true, true},
    };
    // The inputs are printed on failure because many rows differ in one word or in the flag alone.
    for (const Case& c : cases)
        EXPECT_EQ(ElementTraits::isVolatile(c.text, c.loneWordsAreNames), c.expected)
            << c.text << " lone words are names: " << c.loneWordsAreNames;
}

TEST(ElementTraits, DateDetectorPhrases) {
    // The opening words don't make a date by themselves. "in two days" is one and "in two pots" is
    // not, just as "next week" is one and "next plant" is not.
    const std::pair<const char*, bool> cases[] = {
        {"next week", true},    {"this weekend", true},       {"in a few days", true},    {"in two days", true},
        {"at midnight", true},  {"the fifth of March", true}, {"end of the month", true}, {"next plant", false},
        {"in two pots", false}, {"Water the fern", false},    {"may first", false},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(DateDetector::findsDate(text), expected) << text;
}

TEST(ElementTraits, StableIdentifiers) {
    // The cell has loginLabel as its label and no identifier. That is why loginLabel is refused
    // below while loginButton, which is nowhere on this screen, is accepted.
    const std::vector<AccessibilityElement> screen{element("Button", "Save", "save"), element("Cell", "loginLabel")};
    EXPECT_FALSE(ElementTraits::isStableIdentifier(std::nullopt, screen));
    EXPECT_FALSE(ElementTraits::isStableIdentifier("", screen));
    EXPECT_EQ(ElementTraits::isStableIdentifier("chevron.right", screen), false);
    // A time, a date or a UUID inside an identifier is enough to refuse it, whatever fixed words
    // stand before or after it.
    EXPECT_FALSE(ElementTraits::isStableIdentifier("row-12:30", screen));
    EXPECT_FALSE(ElementTraits::isStableIdentifier("2024-01-05-report", screen));
    EXPECT_FALSE(ElementTraits::isStableIdentifier("row-0B9F2C1E-3A4D-4C5B-9D8E-112233445566", screen));
    EXPECT_FALSE(ElementTraits::isStableIdentifier("loginLabel", screen));
    EXPECT_FALSE(ElementTraits::isStableIdentifier("Login Button", screen));
    EXPECT_TRUE(ElementTraits::isStableIdentifier("loginButton", screen));
}

TEST(ElementTraits, StableParts) {
    // The text is split at the dot and the volatile pieces fall away: "3 unread" goes and "Team
    // Updates" stays. A count in brackets is cut off in the same way. "Inbox" has five characters,
    // as many as "Ab Cd" below, and both are too short to keep.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"3 unread \u00B7 Team Updates", "Team Updates"},
        {"Step 3 of 5", std::nullopt},
        {"12:45", std::nullopt},
        {"Updated 5 min ago \u00B7 Team Inbox", "Team Inbox"},
        {"Updated 5 min ago \u00B7 Inbox", std::nullopt},
        {"(2) Big Fern", "Big Fern"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(ElementTraits::stablePart(input), expected) << input;
    EXPECT_EQ(ElementTraits::stablePart("7 \u2022 Ab Cd"), std::nullopt);  // five characters is not enough
}

TEST(ElementTraits, SymbolNamesWithoutTheCatalogue) {
    // The answers below hold for names judged by their shape, so the test stops where a catalogue
    // is found. The shape is lower-case parts joined by single dots: a bundle identifier passes,
    // and a real symbol without a dot, such as leaf, does not.
    ASSERT_FALSE(SymbolCatalogue::names().has_value());  // this machine has no glyph bundle
    EXPECT_TRUE(ElementTraits::isSymbolName("person.crop.circle"));
    EXPECT_FALSE(ElementTraits::isSymbolName("Person.Crop"));
    EXPECT_TRUE(ElementTraits::isSymbolName("com.example.app"));
    EXPECT_FALSE(ElementTraits::isSymbolName("leaf"));
    EXPECT_FALSE(ElementTraits::isSymbolName("leaf..fill"));
}

TEST(ElementTraits, CatalogueFromFolder) {
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    // The stream is a temporary, so the file is replaced, written out and closed before the next
    // load reads it.
    auto write = [&](const char* name, const char* body) { std::ofstream(root / name) << body; };
    const char* head = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0">)";
    // A folder without the files gives no catalogue at all, which differs from an empty set of
    // names.
    EXPECT_FALSE(SymbolCatalogue::load(root).has_value());
    write("name_availability.plist",
          (std::string(head) + "<dict><key>symbols</key><dict><key>leaf</key><string>2019</string>"
                               "<key>sun.max</key><string>2019</string></dict></dict></plist>")
              .c_str());
    // The aliases file is optional: the names load without it.
    EXPECT_EQ(SymbolCatalogue::load(root), (std::set<std::string>{"leaf", "sun.max"}));
    write("name_aliases.strings",
          (std::string(head) + "<dict><key>plant</key><string>leaf</string></dict></plist>").c_str());
    EXPECT_EQ(SymbolCatalogue::load(root), (std::set<std::string>{"leaf", "plant", "sun.max"}));
    // Aliases with a value that is not text are all left out.
    write("name_aliases.strings",
          (std::string(head) + "<dict><key>plant</key><integer>1</integer></dict></plist>").c_str());
    EXPECT_EQ(SymbolCatalogue::load(root), (std::set<std::string>{"leaf", "sun.max"}));
    // The aliases file is still there, but a symbols entry that is not a dictionary makes the
    // whole load give nothing.
    write("name_availability.plist", (std::string(head) + "<dict><key>symbols</key><array/></dict></plist>").c_str());
    EXPECT_FALSE(SymbolCatalogue::load(root).has_value());
}
