#include "VeltrixKit/Project/AppClockSetting.h"

#include "VeltrixKit/Core/Text.h"

namespace veltrix::AppClock {

namespace {

// Hours and minutes only: "9:41:30" holds three numbers and is refused.
std::optional<Setting::Time> clock(std::string_view text) {
    const std::vector<std::int64_t> numbers = text::wholeNumbersOf(text, ':');
    if (numbers.size() != 2) return std::nullopt;
    if (numbers[0] < 0 || numbers[0] > 23 || numbers[1] < 0 || numbers[1] > 59) return std::nullopt;
    return Setting::Time{static_cast<int>(numbers[0]), static_cast<int>(numbers[1])};
}

}  // namespace

std::optional<Setting> Setting::parse(std::string_view text) {
    if (text == "status-bar") return Setting{StatusBar{}};
    const std::vector<std::string_view> pieces = text::piecesOf(text, 'T');
    if (pieces.size() == 1) {
        if (auto time = clock(pieces[0])) return Setting{*time};
        return std::nullopt;
    }
    if (pieces.size() != 2) return std::nullopt;
    const auto time = clock(pieces[1]);
    if (!time) return std::nullopt;
    const std::vector<std::int64_t> date = text::wholeNumbersOf(pieces[0], '-');
    if (date.size() != 3) return std::nullopt;
    return Setting{DateTime{date[0], date[1], date[2], time->hour, time->minute}};
}

}  // namespace veltrix::AppClock
