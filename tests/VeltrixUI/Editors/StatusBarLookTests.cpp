// What the status bar preview draws for a status bar: its texts, symbols,
// bar values and accessible label.

#include "VeltrixUI/Editors/StatusBarLook.h"

#include <gtest/gtest.h>

#include <functional>

namespace veltrix::ui {
namespace {

TEST(StatusBarLook, DrawsAbsentValuesAsNeutralPlaceholdersAndTheRestAsGiven) {
    struct Case {
        const char* what;
        std::function<void(StatusBar&)> change;
        std::function<void(StatusBarLook&)> expect;  // changes the all-absent look into the expected one
    };
    const std::vector<Case> cases = {
        {"all absent", [](StatusBar&) {}, [](StatusBarLook&) {}},
        {"no bars", [](StatusBar& b) { b.wifiBars = 0; },
         [](StatusBarLook& l) {
             l.wifi = 0;
         }},
        {"two of four", [](StatusBar& b) { b.cellularBars = 2; }, [](StatusBarLook& l) { l.cellular = 0.5; }},
        {"charging", [](StatusBar& b) { b.batteryState = "charging"; },
         [](StatusBarLook& l) { l.battery = "battery.100percent.bolt"; }},
        {"charged", [](StatusBar& b) { b.batteryState = "charged"; }, [](StatusBarLook&) {}},
        {"discharging", [](StatusBar& b) { b.batteryState = "discharging"; }, [](StatusBarLook&) {}},
        {"empty carrier", [](StatusBar& b) { b.operatorName = ""; }, [](StatusBarLook&) {}},
        {"carrier and date",
         [](StatusBar& b) {
             b.operatorName = "Moss";
             b.date = "2026-01-13";
         },
         [](StatusBarLook& l) {
             l.carrier = "Moss";
             l.date = "2026-01-13";
         }},
        {"empty time", [](StatusBar& b) { b.time = ""; },
         [](StatusBarLook& l) {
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
    StatusBarLook blank;
    blank.time = "--:--";
    blank.battery = "battery.100percent";
    blank.accessibleName = "Status bar preview: the real time, battery as is";
    for (const Case& c : cases) {
        StatusBar bar;
        c.change(bar);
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
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, 4, 3}, {0, 0, 0, 0}, {2, 1, 2, 1}, {3, 2, 3, 2}, {9, 7, 4, 3}, {-1, -2, 0, 0},
    };
    for (const Case& c : cases) {
        StatusBar bar;
        bar.cellularBars = c.cellular;
        bar.wifiBars = c.wifi;
        const StatusBarLook look = StatusBarLook::of(bar);
        EXPECT_EQ(look.cellularBars(), c.bars) << c.cellular.value_or(-99);
        EXPECT_EQ(look.wifiArcs(), c.arcs) << c.wifi.value_or(-99);
    }
}

}  // namespace
}  // namespace veltrix::ui
