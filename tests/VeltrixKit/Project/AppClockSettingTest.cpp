#include "VeltrixKit/Project/AppClockSetting.h"

#include <gtest/gtest.h>

namespace veltrix::AppClock {
namespace {

std::optional<Setting> time(int hour, int minute) { return Setting{Setting::Time{hour, minute}}; }

std::optional<Setting> dateTime(std::int64_t year, std::int64_t month, std::int64_t day, int hour, int minute) {
    return Setting{Setting::DateTime{year, month, day, hour, minute}};
}

TEST(AppClockSetting, ReadsTheThreeForms) {
    const std::pair<const char*, std::optional<Setting>> cases[] = {
        {"status-bar", Setting{Setting::StatusBar{}}},
        {"Status-Bar", std::nullopt},
        {"9:41", time(9, 41)},
        {"09:41", time(9, 41)},
        {"0:00", time(0, 0)},
        {"23:59", time(23, 59)},
        {"+9:41", time(9, 41)},
        {"24:00", std::nullopt},
        {"23:60", std::nullopt},
        {"9:-1", std::nullopt},
        {"9", std::nullopt},
        {"9:41:30", std::nullopt},
        {" 9:41", std::nullopt},
        {"9:41:x", time(9, 41)},
        {"::9::41::", time(9, 41)},
        {"", std::nullopt},
        {"2026-01-13T09:41", dateTime(2026, 1, 13, 9, 41)},
        {"2026-99-13T09:41", dateTime(2026, 99, 13, 9, 41)},
        {"2026-01-13-xT09:41", dateTime(2026, 1, 13, 9, 41)},
        {"2026-01-13T24:00", std::nullopt},
        {"2026-01T09:41", std::nullopt},
        {"2026-01-13", std::nullopt},
        {"T9:41", time(9, 41)},
        {"2026-01-13T09:41T00", std::nullopt},
        {"99999999999999999999-01-13T09:41", std::nullopt},
    };
    for (const auto& [text, setting] : cases) EXPECT_EQ(Setting::parse(text), setting) << text;
}

}  // namespace
}  // namespace veltrix::AppClock
