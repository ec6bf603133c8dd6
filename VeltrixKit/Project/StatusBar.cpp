/*
 * Turns a status bar's optional fields into command-line flags and reports the values that are
 * wrong. The flags and the checks both combine date and time through timeValue, so when the two
 * don't combine, the flags carry the plain time text and the checks report it. One private
 * function gathers the problems for both public forms: problems() returns the messages alone,
 * check() the whole records under a profile's path. Decoding and encoding share one member table
 * and do no checking of ranges or allowed words.
 */
#include "VeltrixKit/Project/StatusBar.h"

#include "VeltrixKit/Core/JsonCoding.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Core/WallClock.h"
#include "VeltrixKit/Project/Problem.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace veltrix {

namespace {

bool fitsInt(std::int64_t n) { return n >= INT32_MIN && n <= INT32_MAX; }

// Zeros go between the sign and the digits: 5 at width 2 gives "05", -44 at width 4 gives "-0044".
// A number already wider than the width is kept whole.
std::string padded(int value, int width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

template <std::size_t N>
bool isOneOf(const std::string& value, const std::array<std::string_view, N>& list) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

std::optional<std::string> StatusBar::timeValue(std::string_view time, const std::optional<std::string>& date,
                                                const QTimeZone& timeZone) {
    if (!date) return std::nullopt;
    const std::vector<std::int64_t> t = text::wholeNumbersOf(time, ':');
    const std::vector<std::int64_t> d = text::wholeNumbersOf(*date, '-');
    if (t.size() != 2 || d.size() != 3) return std::nullopt;
    // Must come before the casts below: narrowed to int, 4294967297 would typically become 1 and
    // pass for a real month or hour.
    if (!std::all_of(t.begin(), t.end(), fitsInt) || !std::all_of(d.begin(), d.end(), fitsInt)) return std::nullopt;
    // Out-of-range numbers (month 13, minute 75) give no moment rather than
    // rolling over into a moment nobody wrote.
    const QDate day(static_cast<int>(d[0]), static_cast<int>(d[1]), static_cast<int>(d[2]));
    const QTime clock(static_cast<int>(t[0]), static_cast<int>(t[1]), 0);
    const std::optional<QDateTime> local = wallClockMoment(day, clock, timeZone);
    if (!local) return std::nullopt;
    // The conversion can change the day, so the date is read back from the UTC moment rather than
    // from the input: 00:30 on 2026-01-13 in a zone one hour ahead gives 2026-01-12T23:30:00.000Z.
    const QDateTime utc = local->toUTC();
    const QDate ud = utc.date();
    const QTime ut = utc.time();
    // Built by hand so no locale can change the digits.
    return padded(ud.year(), 4) + "-" + padded(ud.month(), 2) + "-" + padded(ud.day(), 2) + "T" + padded(ut.hour(), 2) +
           ":" + padded(ut.minute(), 2) + ":" + padded(ut.second(), 2) + "." + padded(ut.msec(), 3) + "Z";
}

std::vector<std::string> StatusBar::overrideArguments(const QTimeZone& timeZone) const {
    std::vector<std::string> args;
    // Called with both optional numbers and optional texts, so the branch has to be chosen at
    // compile time; std::to_string would not compile for a text.
    auto add = [&](const char* flag, const auto& field) {
        if (!field) return;
        args.emplace_back(flag);
        if constexpr (std::is_same_v<std::decay_t<decltype(*field)>, int>) {
            args.push_back(std::to_string(*field));
        } else {
            args.push_back(*field);
        }
    };
    // Handled apart from the other fields because the date feeds into it. A time such as "9:41"
    // without a date, or with one it can't combine with, is passed on as written. A date alone
    // adds no flag.
    if (time) {
        args.emplace_back("--time");
        args.push_back(timeValue(*time, date, timeZone).value_or(*time));
    }
    add("--dataNetwork", dataNetwork);
    add("--wifiMode", wifiMode);
    add("--wifiBars", wifiBars);
    add("--cellularMode", cellularMode);
    add("--cellularBars", cellularBars);
    // The test is for presence, not content, so an empty operator name still yields the flag
    // followed by an empty argument.
    add("--operatorName", operatorName);
    add("--batteryState", batteryState);
    add("--batteryLevel", batteryLevel);
    return args;
}

namespace {

// The profile goes only into each problem's arguments, never into its message, which begins with
// the location instead.
std::vector<Problem> found(const StatusBar& bar, std::string_view location, const std::string& profile,
                           const QTimeZone& timeZone) {
    using Kind = Problem::Kind;
    const std::string l(location);
    std::vector<Problem> out;
    auto add = [&](Kind kind, std::string at, const std::string& detail, std::vector<std::string> arguments) {
        // Built before the next line moves from the location text.
        std::string message = at + ": " + detail;
        out.push_back({kind, std::move(at), std::move(arguments), std::move(message)});
    };
    auto checkList = [&](const char* name, const std::optional<std::string>& field, const auto& list) {
        if (field && !isOneOf(*field, list)) {
            const std::string detail = "\"" + *field + "\" is not one of " + text::joined(list, ", ");
            add(Kind::statusBarValue, l + "." + name, detail, {profile, name, detail});
        }
    };
    // Both ends are allowed and an absent field passes. With a high of 3, a value of 4 reports "4
    // is outside 0...3".
    auto checkRange = [&](const char* name, const std::optional<int>& field, int high) {
        if (field && (*field < 0 || *field > high)) {
            const std::string detail = std::to_string(*field) + " is outside 0..." + std::to_string(high);
            add(Kind::statusBarValue, l + "." + name, detail, {profile, name, detail});
        }
    };
    checkList("dataNetwork", bar.dataNetwork, StatusBar::dataNetworks);
    checkList("wifiMode", bar.wifiMode, StatusBar::wifiModes);
    checkList("cellularMode", bar.cellularMode, StatusBar::cellularModes);
    checkList("batteryState", bar.batteryState, StatusBar::batteryStates);
    checkRange("wifiBars", bar.wifiBars, 3);
    checkRange("cellularBars", bar.cellularBars, 4);
    checkRange("batteryLevel", bar.batteryLevel, 100);
    if (bar.date) {
        if (!bar.time) {
            add(Kind::statusBarDateNeedsTime, l + ".date", "needs a time too", {profile});
        } else if (!StatusBar::timeValue(*bar.time, bar.date, timeZone)) {
            // Located at the whole bar, not at ".date", because either of the two texts can be
            // what keeps them from combining.
            add(Kind::statusBarDateUnreadable, l,
                "date \"" + *bar.date + "\" must be YYYY-MM-DD and time H:MM to combine them", {profile, *bar.date});
        }
    }
    // Judged by the flags produced, not by the fields set. A bar with only a date therefore gets
    // two problems: the date needs a time, and the bar sets nothing.
    if (bar.overrideArguments(timeZone).empty()) add(Kind::statusBarSetsNothing, l, "sets nothing", {profile});
    return out;
}

}  // namespace

// The empty profile reaches only the problems' arguments, which are dropped here.
std::vector<std::string> StatusBar::problems(std::string_view location, const QTimeZone& timeZone) const {
    return messagesOf(found(*this, location, "", timeZone));
}

std::vector<Problem> StatusBar::check(const std::string& profile, const QTimeZone& timeZone) const {
    return found(*this, "profiles." + profile + ".statusBar", profile, timeZone);
}

namespace {

// The one list of stored fields for both directions. A field added to the struct but not here
// would be neither read nor written.
constexpr std::tuple statusBarMembers{
    json::OptionalMember{"time", &StatusBar::time},
    json::OptionalMember{"date", &StatusBar::date},
    json::OptionalMember{"dataNetwork", &StatusBar::dataNetwork},
    json::OptionalMember{"wifiMode", &StatusBar::wifiMode},
    json::OptionalMember{"wifiBars", &StatusBar::wifiBars},
    json::OptionalMember{"cellularMode", &StatusBar::cellularMode},
    json::OptionalMember{"cellularBars", &StatusBar::cellularBars},
    json::OptionalMember{"operatorName", &StatusBar::operatorName},
    json::OptionalMember{"batteryState", &StatusBar::batteryState},
    json::OptionalMember{"batteryLevel", &StatusBar::batteryLevel},
};

}  // namespace

void decode(const json::Value& value, StatusBar& bar) { json::decodeMembers(value, bar, statusBarMembers); }

json::Node encode(const StatusBar& bar) { return json::encodeMembers(bar, statusBarMembers); }

}  // namespace veltrix
