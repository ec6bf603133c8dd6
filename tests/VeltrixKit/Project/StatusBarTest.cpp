#include "RecordTestSupport.h"
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/StatusBar.h"

#include <gtest/gtest.h>

using namespace veltrix;
using Args = std::vector<std::string>;

namespace {

const QTimeZone utc = QTimeZone::utc();
const QTimeZone oneHourEast(3600);
const QTimeZone stJohns("America/St_Johns");
const std::string L = "profiles.marketing-clean.statusBar";

using veltrix::testing::decoded;

}  // namespace

TEST(StatusBar, TimeValueCombinesDateAndTime) {
    struct Case {
        std::string time;
        std::optional<std::string> date;
        QTimeZone zone;
        std::optional<std::string> value;
    };
    const std::vector<Case> cases = {
        {"9:41", "2026-01-13", utc, "2026-01-13T09:41:00.000Z"},
        {"9:41", "2026-01-13", oneHourEast, "2026-01-13T08:41:00.000Z"},
        {"0:30", "2026-01-01", oneHourEast, "2025-12-31T23:30:00.000Z"},
        {"9::41", "2026-01-13", utc, "2026-01-13T09:41:00.000Z"},
        {"9:41", "-2026--01-13-", utc, "2026-01-13T09:41:00.000Z"},
        {"9:41", std::nullopt, utc, std::nullopt},
        {"9:41 AM", "2026-01-13", utc, std::nullopt},
        {"9:41:30", "2026-01-13", utc, std::nullopt},
        {"9:41", "2026-01", utc, std::nullopt},
        {"9:41", "13.01.2026", utc, std::nullopt},
        {"9:41", "2026-13-01", utc, std::nullopt},
        {"9:75", "2026-01-13", utc, std::nullopt},
        {"9:41", "99999999999-01-13", utc, std::nullopt},
        // Skipped by the clock change, as the simulator's calendar moves it: 02:30 is 03:30 there.
        {"2:30", "2026-03-08", stJohns, "2026-03-08T06:00:00.000Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time + " / " + c.date.value_or("(none)"));
        EXPECT_EQ(StatusBar::timeValue(c.time, c.date, c.zone), c.value);
    }
}

TEST(StatusBar, OverrideArguments) {
    struct Case {
        const char* name;
        StatusBar bar;
        Args args;
    };
    const std::vector<Case> cases = {
        {"time only", {.time = "9:41"}, {"--time", "9:41"}},
        {"combined", {.time = "9:41", .date = "2026-01-13"}, {"--time", "2026-01-13T09:41:00.000Z"}},
        {"uncombinable time passes raw", {.time = "9:41 AM", .date = "2026-01-13"}, {"--time", "9:41 AM"}},
        {"date alone adds nothing", {.date = "2026-01-13"}, {}},
        {"empty operator", {.operatorName = ""}, {"--operatorName", ""}},
        {"values unchecked", {.wifiBars = 9, .batteryState = "LTE"}, {"--wifiBars", "9", "--batteryState", "LTE"}},
        {"all fields in order",
         {"9:41", std::nullopt, "5g", "active", 3, "active", 4, "Carrier", "charged", 100},
         {"--time", "9:41", "--dataNetwork", "5g", "--wifiMode", "active", "--wifiBars", "3", "--cellularMode",
          "active", "--cellularBars", "4", "--operatorName", "Carrier", "--batteryState", "charged", "--batteryLevel",
          "100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bar.overrideArguments(utc), c.args);
    }
}

TEST(StatusBar, Problems) {
    const std::string networks = "hide, wifi, 3g, 4g, lte, lte-a, lte+, 5g, 5g+, 5g-uwb, 5g-uc";
    struct Case {
        const char* name;
        StatusBar bar;
        Args problems;
    };
    const std::vector<Case> cases = {
        {"time only is fine", {.time = "9:41"}, {}},
        {"empty operator is fine", {.operatorName = ""}, {}},
        {"empty bar", {}, {L + ": sets nothing"}},
        {"date alone", {.date = "2026-01-13"}, {L + ".date: needs a time too", L + ": sets nothing"}},
        {"uncombinable",
         {.time = "9:41 AM", .date = "2026-01-13"},
         {L + ": date \"2026-01-13\" must be YYYY-MM-DD and time H:MM to combine them"}},
        {"list values are exact", {.dataNetwork = "LTE"}, {L + ".dataNetwork: \"LTE\" is not one of " + networks}},
        {"ranges", {.wifiBars = 5}, {L + ".wifiBars: 5 is outside 0...3"}},
        {"negative", {.wifiBars = -1}, {L + ".wifiBars: -1 is outside 0...3"}},
        {"battery edge", {.batteryLevel = 100}, {}},
        {"battery over", {.batteryLevel = 101}, {L + ".batteryLevel: 101 is outside 0...100"}},
        {"checks in order",
         {.time = "x",
          .date = "bad",
          .wifiMode = "on",
          .wifiBars = 4,
          .cellularMode = "Active",
          .cellularBars = 5,
          .batteryState = "full",
          .batteryLevel = -1},
         {L + ".wifiMode: \"on\" is not one of searching, failed, active",
          L + ".cellularMode: \"Active\" is not one of notSupported, searching, failed, active",
          L + ".batteryState: \"full\" is not one of charging, charged, discharging",
          L + ".wifiBars: 4 is outside 0...3", L + ".cellularBars: 5 is outside 0...4",
          L + ".batteryLevel: -1 is outside 0...100",
          L + ": date \"bad\" must be YYYY-MM-DD and time H:MM to combine them"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bar.problems(L, utc), c.problems);
    }
    // A time the clocks skip there is no fault of the format, on any machine.
    const StatusBar skipped{.time = "2:30", .date = "2026-03-08"};
    for (const QTimeZone& zone : {utc, stJohns, QTimeZone("Europe/Berlin")})
        EXPECT_EQ(skipped.problems(L, zone), Args{});
}

TEST(StatusBar, DecodesAnyValuesButOnlyWholeNumbers) {
    const StatusBar s = decoded<StatusBar>(
        R"({"time": "9:41", "date": null, "dataNetwork": "LTE", "wifiBars": 7, "operatorName": "", "x": 1})");
    EXPECT_EQ(s, (StatusBar{.time = "9:41", .dataNetwork = "LTE", .wifiBars = 7, .operatorName = ""}));
    EXPECT_EQ(json::write(encode(s), {.pretty = false}).toStdString(),
              R"({"dataNetwork":"LTE","operatorName":"","time":"9:41","wifiBars":7})");
    EXPECT_EQ(json::write(encode(s), {.pretty = false, .sortKeys = false}).toStdString(),
              R"({"time":"9:41","dataNetwork":"LTE","wifiBars":7,"operatorName":""})");  // field order
    EXPECT_EQ(decoded<StatusBar>("{}"), StatusBar{});
    for (const char* bad : {R"({"wifiBars": 2.5})", R"({"batteryLevel": "100"})", R"({"time": 941})",
                            R"({"cellularBars": 1e10})", R"([])"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(decoded<StatusBar>(bad), json::DecodingError);
    }
}
