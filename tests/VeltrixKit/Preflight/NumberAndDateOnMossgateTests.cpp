// The number and date checks over the screens of Mossgate's defects build as
// the stand-in simulator shows them, in English and German.

#include "VeltrixKit/Capture/AXeDriver.h"
#include "VeltrixKit/Capture/AccessibilityTree.h"
#include "VeltrixKit/Preflight/DateCheck.h"
#include "VeltrixKit/Preflight/NumberCheck.h"
#include "VeltrixKit/Preflight/ScreenText.h"
#include "VeltrixKit/Simulator/Simctl.h"
#include "tests/support/BuildPaths.h"

#include "tests/support/StandInHome.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <chrono>
#include <set>

namespace veltrix {
namespace {

const std::string bundle = veltrix::testing::buildPath("/Mossgate-defects.app");
const std::string appId = "com.veltrix.mossgate";

using FoundSentences = std::set<std::pair<std::string, std::string>>;  // fragment, sentence

class MossgateDefects : public ::testing::Test, protected testing::StandInHome {
protected:
    void SetUp() override {
        VELTRIX_REQUIRE_BUILT(available(bundle), "needs the stand-in tools and Mossgate's defects build");
        boot("Preflight numbers", bundle);
    }

    // The number and date findings of the screen a link opens, once the screen shows `marker`.
    FoundSentences findingsOn(const std::string& locale, const std::string& link, const std::string& marker) {
        // "de-DE" yields the language "de" and, with its third character replaced, the Apple
        // locale "de_DE". Both steps count on a two-letter language code.
        const std::string language = locale.substr(0, 2);
        std::string appleLocale = locale;
        appleLocale[2] = '_';
        // The launch arguments carry the language, the locale and the link, and a process takes
        // its arguments at its start, so a running copy is stopped first.
        simctl.stop(udid, appId);
        simctl.launch(udid, appId,
                      {"-AppleLanguages", "(" + language + ")", "-AppleLocale", appleLocale, "-link", link}, {});
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        ScreenText screen;
        auto shows = [&] {
            for (const auto& item : screen.items)
                if (item.text.find(marker) != std::string::npos) return true;
            return false;
        };
        while (std::chrono::steady_clock::now() < until) {
            const AccessibilitySnapshot snapshot = driver.snapshot(udid);
            // An unreadable snapshot leaves the last readable screen in place, and the marker
            // check and the findings go on working from that one.
            if (snapshot.isReadable()) screen = ScreenText(AccessibilityTree::parse(snapshot.raw));
            if (shows()) break;
            Cancellation().sleep(std::chrono::milliseconds(100));
        }
        // EXPECT, as ASSERT can't be used in a function that returns a value. After a timeout the
        // findings of the last readable screen are still returned, or an empty set if there was
        // none.
        EXPECT_TRUE(shows()) << link << " in " << locale << " never showed " << marker;
        // The fixed reference, 13 January 2026 at 9 * 60 + 41 = 581 minutes after midnight, keeps
        // the findings independent of the day the test runs.
        const TextChecker checker(PreflightSettings{}, locale, PreflightReference(DayStamp{2026, 1, 13}, 9 * 60 + 41));
        // A set drops repeats: the same fragment with the same sentence in two elements counts
        // once, and the order of the elements doesn't matter.
        FoundSentences out;
        for (const auto& item : screen.items) {
            const auto& e = item.element;
            for (const auto& f : NumberCheck::numbers(checker, item.text, e.type, e.label, e.identifier))
                out.emplace(f.fragment, f.sentence);
            // The number check gets the text as shown, while the date check gets it with digits of
            // other scripts already turned into ASCII.
            for (const auto& f :
                 DateCheck::dates(checker, NumberCheck::asciiDigits(item.text), e.type, e.label, e.identifier))
                out.emplace(f.fragment, f.sentence);
        }
        return out;
    }
};

TEST_F(MossgateDefects, PlantedNumbersAndDatesAreFoundInEnglishAndGerman) {
    const std::string epoch = "A date that was never set (the Unix epoch).";
    struct Screen {
        std::string locale, link, marker;
        FoundSentences expected;
    };
    // The epoch shows as 1 January or, west of UTC, as 31 December 1969.
    const bool west = QDateTime::fromMSecsSinceEpoch(0).date().year() == 1969;
    // The German rows expect the same fragments as the English ones but for the epoch's wording,
    // since NaN, the unformatted sum and "at 25:30" read the same on both.
    const std::vector<Screen> screens{
        {"en-US",
         "mossgate://plant/fig",
         "Drinks",
         {{"NaN", "A number that failed to compute."}, {"0.30000000000000004", "A number shown without formatting."}}},
        {"de-DE",
         "mossgate://plant/fig",
         "Drinks",
         {{"NaN", "A number that failed to compute."}, {"0.30000000000000004", "A number shown without formatting."}}},
        {"en-US",
         "mossgate://schedule",
         "Repot",
         {{"at 25:30", "A time that doesn't exist."}, {west ? "December 31, 1969" : "January 1, 1970", epoch}}},
        {"de-DE",
         "mossgate://schedule",
         "Repot",
         {{"at 25:30", "A time that doesn't exist."}, {west ? "31. Dezember 1969" : "1. Januar 1970", epoch}}},
    };
    // Whole sets are compared, so a finding too many fails as surely as a missing one.
    for (const Screen& s : screens)
        EXPECT_EQ(findingsOn(s.locale, s.link, s.marker), s.expected) << s.link << " " << s.locale;
}

}  // namespace
}  // namespace veltrix
