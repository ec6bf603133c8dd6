// What the status bar preview draws for a status bar: its texts, symbols,
// bar values and accessible label.

#include "VeltrixUI/Editors/StatusBarLook.h"
#include "VeltrixUI/Editors/Views/StatusBarPreview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

namespace veltrix::ui {
namespace {

// Checks how a StatusBar becomes what the preview shows, first as values and then as areas on a
// strip. The first two tests need no widget: they fill a bar, convert it with StatusBarLook::of
// and compare the result. The last test hands bars to a StatusBarPreview and measures the layout
// it returns for a strip 300 wide. Throughout, a field left absent means something different from
// one that is set to empty or zero.
TEST(StatusBarLook, DrawsAbsentValuesAsNeutralPlaceholdersAndTheRestAsGiven) {
    struct Case {
        const char* what;
        std::function<void(StatusBar&)> change;
        std::function<void(StatusBarLook&)> expect;  // changes the all-absent look into the expected one
    };
    // Each row changes an empty bar and then lists only the differences from the blank look. An
    // empty second function therefore claims that the value leaves no trace, as with "charged",
    // whose symbol is the one an absent battery state already gets.
    const std::vector<Case> cases = {
        {"all absent", [](StatusBar&) {}, [](StatusBarLook&) {}},
        {"no bars", [](StatusBar& b) { b.wifiBars = 0; }, [](StatusBarLook& l) { l.wifi = 0; }},
        {"two of four", [](StatusBar& b) { b.cellularBars = 2; }, [](StatusBarLook& l) { l.cellular = 0.5; }},
        {"charging", [](StatusBar& b) { b.batteryState = "charging"; },
         [](StatusBarLook& l) { l.battery = "battery.100percent.bolt"; }},
        {"charged", [](StatusBar& b) { b.batteryState = "charged"; }, [](StatusBarLook&) {}},
        {"discharging", [](StatusBar& b) { b.batteryState = "discharging"; }, [](StatusBarLook&) {}},
        {"empty carrier", [](StatusBar& b) { b.operatorName = ""; }, [](StatusBarLook&) {}},
        {"carrier and date",
         [](StatusBar& b) {
             // The expected label stays the blank one, so carrier and date are drawn but not part
             // of the accessible name.
             b.operatorName = "Moss";
             b.date = "2026-01-13";
         },
         [](StatusBarLook& l) {
             l.carrier = "Moss";
             l.date = "2026-01-13";
         }},
        {"empty time", [](StatusBar& b) { b.time = ""; },
         [](StatusBarLook& l) {
             // An empty time is kept as given, unlike an absent one, which draws "--:--" and reads
             // "the real time". The label then has nothing between its colon and its comma.
             l.time = "";
             l.accessibleName = "Status bar preview: , battery as is";
         }},
        {"full battery and a time",
         [](StatusBar& b) {
             b.batteryLevel = 100;
             b.time = "9:41";
         },
         [](StatusBarLook& l) {
             l.level = "100";
             l.time = "9:41";
             l.accessibleName = "Status bar preview: 9:41, battery 100";
         }},
        {"modes are not drawn",
         [](StatusBar& b) {
             b.dataNetwork = "5g";
             b.wifiMode = "failed";
             b.cellularMode = "searching";
         },
         [](StatusBarLook&) {}},
    };
    // Fields not set here keep the defaults of StatusBarLook, so a changed default shows up in the
    // first row, "all absent".
    StatusBarLook blank;
    blank.time = "--:--";
    blank.battery = "battery.100percent";
    blank.accessibleName = "Status bar preview: the real time, battery as is";
    for (const Case& c : cases) {
        StatusBar bar;
        c.change(bar);
        // A fresh copy for each row keeps one row's differences out of the next.
        StatusBarLook expected = blank;
        c.expect(expected);
        EXPECT_EQ(StatusBarLook::of(bar), expected) << c.what;
    }
}

TEST(StatusBarLook, FillsBarsAndArcsByValueWithinTheSymbol) {
    struct Case {
        std::optional<int> cellular;
        std::optional<int> wifi;
        int bars;
        int arcs;
    };
    // Absent counts draw the full symbol, 4 bars and 3 arcs, while a given 0 draws none. Values
    // outside the range are clamped: 9 bars become 4, 7 arcs become 3, and -1 and -2 become 0.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, 4, 3}, {0, 0, 0, 0}, {2, 1, 2, 1}, {3, 2, 3, 2}, {9, 7, 4, 3}, {-1, -2, 0, 0},
    };
    for (const Case& c : cases) {
        StatusBar bar;
        bar.cellularBars = c.cellular;
        bar.wifiBars = c.wifi;
        const StatusBarLook look = StatusBarLook::of(bar);
        // A failure prints -99 for an absent count, a number no row uses, so it can't be mistaken
        // for the -1 or -2 cases.
        EXPECT_EQ(look.cellularBars(), c.bars) << c.cellular.value_or(-99);
        EXPECT_EQ(look.wifiArcs(), c.arcs) << c.wifi.value_or(-99);
    }
}

// Long values are cut to fit their strip: no text runs into another or into
// the signal and battery symbols.
TEST(StatusBarPreviewLayout, LongValuesAreShortenedAndKeepTheSymbolsClear) {
    const std::string longText(120, 'W');
    struct Case {
        const char* what;
        StatusBar bar;
    };
    const Case cases[] = {
        {"short", {.time = "9:41", .date = "2026-01-13", .operatorName = "Veltrix"}},
        {"long carrier", {.time = "9:41", .date = "2026-01-13", .operatorName = longText}},
        {"long date and carrier", {.time = "9:41", .date = longText, .operatorName = longText}},
        {"long time", {.time = longText, .date = "2026-01-13", .operatorName = longText, .batteryLevel = 100}},
    };
    for (const Case& c : cases) {
        StatusBarPreview preview;
        preview.setBar(c.bar);
        const QRectF strip(0, 0, 300, StatusBarPreview::stripHeight);
        const auto layout = preview.layout(strip);
        // The largest right edge of the three is taken, so the check holds whichever text ends
        // last.
        const double textsEnd =
            std::max({layout.timeArea.right(), layout.dateArea.right(), layout.carrierArea.right()});
        EXPECT_LT(textsEnd, layout.symbolsLeft) << c.what;
        EXPECT_GE(layout.timeArea.left(), strip.left()) << c.what;
        // The neighbours are compared only when the bar has them, so a row without a date or
        // carrier can be added.
        if (c.bar.date) {
            EXPECT_LE(layout.timeArea.right(), layout.dateArea.left()) << c.what;
        }
        if (c.bar.date && c.bar.operatorName) {
            EXPECT_LE(layout.dateArea.right(), layout.carrierArea.left()) << c.what;
        }
        // The row's name decides what is expected, so "short" must keep its spelling here and in
        // the table. U+2026 is the ellipsis; the three texts are joined because a cut in one of
        // them is enough.
        const bool cut = std::string_view(c.what) != "short";
        EXPECT_EQ((layout.time + layout.date + layout.carrier).contains(QChar(0x2026)), cut) << c.what;
    }
}

}  // namespace
}  // namespace veltrix::ui
