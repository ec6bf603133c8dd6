#pragma once
// The "preflight" block of project.json: checks switched off, denied and
// allowed words, number and date rules, and ignore entries.

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Project/Appearance.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace veltrix {

// Its checks are in PreflightCheck.h.
enum class PreflightCheck : int;

// Chooses accessibility elements. Every field present must hold; an empty
// text is a condition, not an absent one.
struct PreflightElement {
    std::optional<std::string> identifier = std::nullopt;
    std::optional<std::string> identifierPrefix = std::nullopt;
    std::optional<std::string> label = std::nullopt;
    std::optional<std::string> labelContains = std::nullopt;
    std::optional<std::string> type = std::nullopt;

    bool isEmpty() const;
    // The element's value never takes part.
    bool matches(const std::optional<std::string>& elementType, const std::optional<std::string>& elementLabel,
                 const std::optional<std::string>& elementIdentifier) const;

    bool operator==(const PreflightElement&) const = default;
};

// Silences the problems that have everything it names.
struct PreflightIgnore {
    std::optional<PreflightCheck> check = std::nullopt;
    std::optional<std::string> frame = std::nullopt;
    std::optional<std::string> locale = std::nullopt;
    std::optional<std::string> device = std::nullopt;
    std::optional<Appearance> appearance = std::nullopt;
    std::optional<std::string> text = std::nullopt;  // whole and exact
    std::optional<PreflightElement> element = std::nullopt;
    std::optional<std::string> note = std::nullopt;  // kept and written back, never compared with a problem

    // Names nothing (the note does not count), so it silences nothing.
    bool isEmpty() const;

    bool operator==(const PreflightIgnore&) const = default;
};

struct NumberRule {
    PreflightElement element{};
    std::optional<double> min = std::nullopt;  // inclusive
    std::optional<double> max = std::nullopt;  // inclusive

    bool operator==(const NumberRule&) const = default;
};

// One calendar day; not stored anywhere.
struct DayStamp {
    std::int64_t year = 2001;
    std::int64_t month = 1;
    std::int64_t day = 1;

    // Whole days from 2001-01-01 (negative before it); a day beyond its
    // month's length counts on into the next month. Nothing for a year too
    // large to place in time.
    std::optional<std::int64_t> ordinal() const;
    static bool isValid(std::int64_t year, std::int64_t month, std::int64_t day);

    auto operator<=>(const DayStamp&) const = default;
};

struct DateRule {
    // "today" (the capture's reference day) or a day like 2026-01-13.
    struct Today {
        bool operator==(const Today&) const = default;
    };
    using Bound = std::variant<Today, DayStamp>;

    // Times of day allowed, in minutes after midnight; start < end.
    struct Hours {
        int start = 0;
        int end = 0;

        // "08:00-20:00" (an en dash also serves); nothing when not a valid range.
        static std::optional<Hours> parse(std::string_view text);
        // "8:05" gives 485; hours 0 to 23, minutes 0 to 59, and 24:00.
        static std::optional<int> minutes(std::string_view text);

        bool operator==(const Hours&) const = default;
    };

    PreflightElement element{};
    // Kept as written; parsed on validation and when the date check applies them.
    std::optional<std::string> notBefore = std::nullopt;
    std::optional<std::string> notAfter = std::nullopt;
    std::optional<std::string> hours = std::nullopt;

    static std::optional<Bound> parseBound(std::string_view text);

    bool operator==(const DateRule&) const = default;
};

struct PreflightSettings {
    std::vector<PreflightCheck> off{};
    std::vector<std::string> deny{};
    std::vector<std::string> allow{};
    std::vector<NumberRule> numbers{};
    std::vector<DateRule> dates{};
    std::vector<PreflightIgnore> ignore{};

    bool runs(PreflightCheck check) const;
    bool isEmpty() const;
    // Validation messages, each beginning with `location` ("preflight");
    // empty when the block is sound.
    std::vector<std::string> problems(std::string_view location) const;

    bool operator==(const PreflightSettings&) const = default;
};

void decode(const json::Value& value, PreflightCheck& check);
json::Node encode(PreflightCheck check);
void decode(const json::Value& value, PreflightElement& element);
json::Node encode(const PreflightElement& element);
void decode(const json::Value& value, PreflightIgnore& entry);
json::Node encode(const PreflightIgnore& entry);
void decode(const json::Value& value, NumberRule& rule);
json::Node encode(const NumberRule& rule);
void decode(const json::Value& value, DateRule& rule);
json::Node encode(const DateRule& rule);
void decode(const json::Value& value, PreflightSettings& settings);
// Writes only the lists that are not empty.
json::Node encode(const PreflightSettings& settings);

}  // namespace veltrix
