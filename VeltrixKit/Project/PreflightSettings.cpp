/*
 * Reads, checks and writes the preflight block of project.json, and works out what its rules mean:
 * whether an element matches, which day or time of day a text stands for. The decode overloads
 * work from the whole block down to single elements and keep rule texts as written. problems()
 * then reports the entries that say nothing or cannot be parsed, using the same parsers that turn
 * those texts into days and minutes. The encode overloads mirror decode and leave out fields that
 * are absent.
 */
#include "VeltrixKit/Project/PreflightSettings.h"

#include "VeltrixKit/Core/JsonCoding.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Project/OptionalFields.h"
#include "VeltrixKit/Project/PreflightCheck.h"
#include "VeltrixKit/Project/RawValueTable.h"

#include <algorithm>
#include <cstdlib>

namespace veltrix {

namespace {

// A missing condition holds for anything. A present one also needs the field to exist, so a
// condition of "" matches an empty field but not an absent one.
bool holds(const std::optional<std::string>& condition, const std::optional<std::string>& field) {
    return !condition || (field && *field == *condition);
}

template <class T>
std::vector<T> optionalList(const json::Value& object, std::string_view key) {
    if (auto v = object.optional(key)) return json::decodeArray<T>(*v);
    return {};
}

std::vector<std::string> optionalTexts(const json::Value& object, std::string_view key) {
    if (auto v = object.optional(key)) return strings(*v);
    return {};
}

template <class T, class Encode>
void setList(json::Node& node, const char* key, const std::vector<T>& items, Encode encodeItem) {
    // decode turns an absent key and an empty list into the same empty vector, so "deny": [] is
    // dropped when the block is written again.
    if (items.empty()) return;
    json::Node list = json::Node::array();
    for (const T& item : items) list.push(encodeItem(item));
    node.set(key, std::move(list));
}

// Days from 1970-01-01 in the proleptic Gregorian calendar (month 1 to 12).
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    // January and February count as the last months of the year before. That puts the leap day at
    // the end of the year, where it cannot shift the months after it.
    year -= month <= 2;
    // Integer division rounds towards zero, so negative years are moved by 399 first to round
    // down. Year -1 then lands in era -1 with yearOfEra 399, never a negative remainder.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // Months are numbered from March as 0, and five of them in a row hold 153 days. January 1 is
    // month 10, so (153 * 10 + 2) / 5 gives day 306.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 2001-01-01 this is 5 * 146097 + 306 - 719468 = 11323.
    return era * 146097 + dayOfEra - 719468;
}

bool isLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Builds the place a message starts with, counting from 0: the third number rule under "preflight"
// is "preflight.numbers[2]".
std::string entryPath(std::string_view location, const char* list, std::size_t index) {
    return std::string(location) + "." + list + "[" + std::to_string(index) + "]";
}

// Begins with a dot because it is appended straight to an entry's path, giving
// "preflight.dates[0].element: ...".
const char* const elementMessage =
    ".element: give at least one of identifier, identifierPrefix, label, labelContains, type";

}  // namespace

bool PreflightElement::isEmpty() const { return !identifier && !identifierPrefix && !label && !labelContains && !type; }

// Conditions are joined by "and", and the first that fails decides. With no fields set this
// returns true for every element, which is why problems() reports an empty element in a rule.
bool PreflightElement::matches(const std::optional<std::string>& elementType,
                               const std::optional<std::string>& elementLabel,
                               const std::optional<std::string>& elementIdentifier) const {
    if (!holds(identifier, elementIdentifier)) return false;
    // An absent identifier fails even an empty prefix, while an identifier that is present passes
    // it.
    if (identifierPrefix && !(elementIdentifier && elementIdentifier->starts_with(*identifierPrefix))) return false;
    if (!holds(label, elementLabel)) return false;
    if (labelContains && !(elementLabel && elementLabel->find(*labelContains) != std::string::npos)) return false;
    return holds(type, elementType);
}

// An element block without any fields counts as no element at all, so an entry holding only that
// is still empty.
bool PreflightIgnore::isEmpty() const {
    return !check && !frame && !locale && !device && !appearance && !text && (!element || element->isEmpty());
}

// Calendars place days within about 5.8 million years of 1970; beyond that a
// day has no point in time.
std::optional<std::int64_t> DayStamp::ordinal() const {
    constexpr std::int64_t limitDays = 183882168921600000 / 86400000;
    // A coarse cut on the parts, made before they are multiplied into days. The exact limit can
    // only be tested on the finished day count below.
    if (std::llabs(year) > 10'000'000 || std::llabs(month) > 1'000'000'000 || std::llabs(day) > 10'000'000'000)
        return std::nullopt;
    const std::int64_t monthIndex = month - 1;
    // Whole years carried by the month, rounded down so that the month left over is 1 to 12, as
    // daysFromCivil needs. Month 13 carries 1 and leaves January; month 0 carries -1 and leaves
    // December.
    const std::int64_t carry = monthIndex >= 0 ? monthIndex / 12 : -((11 - monthIndex) / 12);
    // Counts from the first of the month and adds the day afterwards, so 2026-02-31 comes out as
    // 2026-03-03.
    const std::int64_t days = daysFromCivil(year + carry, monthIndex - carry * 12 + 1, 1) + (day - 1);
    if (std::llabs(days) > limitDays) return std::nullopt;
    // The limit applies to days from 1970, so the shift to 2001 comes after the test.
    return days - daysFromCivil(2001, 1, 1);
}

bool DayStamp::isValid(std::int64_t year, std::int64_t month, std::int64_t day) {
    // The month must be checked before it indexes the table of lengths.
    if (month < 1 || month > 12 || day < 1) return false;
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const std::int64_t length = month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
    return day <= length;
}

std::optional<DateRule::Bound> DateRule::parseBound(std::string_view text) {
    if (text == "today") return Bound{Today{}};
    const std::vector<std::int64_t> numbers = text::wholeNumbersOf(text, '-');
    if (numbers.size() != 3) return std::nullopt;
    // The day is held to 31 whatever the month, so 2026-02-31 is accepted here and ordinal()
    // carries it into March. DayStamp::isValid is the strict test.
    if (numbers[1] < 1 || numbers[1] > 12 || numbers[2] < 1 || numbers[2] > 31) return std::nullopt;
    return Bound{DayStamp{numbers[0], numbers[1], numbers[2]}};
}

std::optional<int> DateRule::Hours::minutes(std::string_view text) {
    const std::vector<std::int64_t> numbers = text::wholeNumbersOf(text, ':');
    if (numbers.size() != 2) return std::nullopt;
    if (numbers[0] < 0 || numbers[0] > 24 || numbers[1] < 0 || numbers[1] > 59) return std::nullopt;
    if (numbers[0] == 24 && numbers[1] > 0) return std::nullopt;  // the day ends at 24:00
    // The result runs from 0 to 1440, the last being 24:00, so a range can reach the end of the
    // day.
    return static_cast<int>(numbers[0] * 60 + numbers[1]);
}

std::optional<DateRule::Hours> DateRule::Hours::parse(std::string_view text) {
    std::string dashed(text);
    // The split below takes a single character, so each en dash becomes a hyphen first. It is
    // three bytes long in UTF-8, hence the 3.
    for (std::size_t at = dashed.find("\u2013"); at != std::string::npos; at = dashed.find("\u2013", at + 1)) {
        dashed.replace(at, 3, "-");
    }
    const std::vector<std::string_view> pieces = text::piecesOf(dashed, '-');
    if (pieces.size() != 2) return std::nullopt;
    const auto start = minutes(text::trimmedOfTypedSpaces(pieces[0]));
    const auto end = minutes(text::trimmedOfTypedSpaces(pieces[1]));
    // Both ends lie in one day, so 22:00-06:00 (1320 and 360) is refused, as is a range of no
    // length. 08:00-20:00 gives 480 and 1200.
    if (!start || !end || *start >= *end) return std::nullopt;
    return Hours{*start, *end};
}

// Checks run unless they are listed in off, so empty settings run them all. A check listed twice
// changes nothing.
bool PreflightSettings::runs(PreflightCheck check) const {
    return std::find(off.begin(), off.end(), check) == off.end();
}

// Project's encode drops the whole block when this is true. A new list must be added here too, or
// a block holding only that list would be lost on writing.
bool PreflightSettings::isEmpty() const {
    return off.empty() && deny.empty() && allow.empty() && numbers.empty() && dates.empty() && ignore.empty();
}

// Goes on after a problem, so one pass reports them all, in the order deny, allow, numbers, dates,
// ignore. One entry can give several messages.
std::vector<std::string> PreflightSettings::problems(std::string_view location) const {
    std::vector<std::string> messages;
    for (const char* list : {"deny", "allow"}) {
        const std::vector<std::string>& words = std::string_view(list) == "deny" ? deny : allow;
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (text::trimmedOfTypedSpaces(words[i]).empty())
                messages.push_back(entryPath(location, list, i) + ": empty");
        }
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const NumberRule& rule = numbers[i];
        const std::string entry = entryPath(location, "numbers", i);
        if (rule.element.isEmpty()) messages.push_back(entry + elementMessage);
        // Equal bounds pass, since both are inclusive: min 5 and max 5 allow just 5.
        if (rule.min && rule.max && *rule.min > *rule.max) messages.push_back(entry + ": min is more than max");
        if (!rule.min && !rule.max) messages.push_back(entry + ": give min, max or both");
    }
    for (std::size_t i = 0; i < dates.size(); ++i) {
        const DateRule& rule = dates[i];
        const std::string entry = entryPath(location, "dates", i);
        if (rule.element.isEmpty()) messages.push_back(entry + elementMessage);
        if (!rule.notBefore && !rule.notAfter && !rule.hours)
            messages.push_back(entry + ": give notBefore, notAfter or hours");
        // Pairs each key with a pointer to its field, so *bound is the optional and **bound its
        // text. An absent bound is skipped.
        for (const auto& [key, bound] :
             {std::pair{"notBefore", &rule.notBefore}, std::pair{"notAfter", &rule.notAfter}}) {
            if (*bound && !DateRule::parseBound(**bound)) {
                messages.push_back(entry + "." + key + ": \"" + **bound +
                                   "\" is not \"today\" or a date like 2026-01-13");
            }
        }
        if (rule.hours && !DateRule::Hours::parse(*rule.hours)) {
            messages.push_back(entry + ".hours: \"" + *rule.hours + "\" is not a range like 08:00-20:00");
        }
    }
    for (std::size_t i = 0; i < ignore.size(); ++i) {
        if (ignore[i].isEmpty()) {
            messages.push_back(entryPath(location, "ignore", i) +
                               ": name what it silences: a check, a frame, a text or an element");
        }
    }
    return messages;
}

void decode(const json::Value& value, PreflightCheck& check) {
    check = decodeRawValue(value, preflightCheckRawValues, "preflight check");
}

// A value outside the enumeration is written as "", which is what rawValue returns for it.
json::Node encode(PreflightCheck check) { return json::Node(std::string(rawValue(check))); }

void decode(const json::Value& value, PreflightElement& element) {
    element.identifier = optionalString(value, "identifier");
    element.identifierPrefix = optionalString(value, "identifierPrefix");
    element.label = optionalString(value, "label");
    element.labelContains = optionalString(value, "labelContains");
    element.type = optionalString(value, "type");
}

json::Node encode(const PreflightElement& element) {
    json::Node node = json::Node::object();
    setIfPresent(node, "identifier", element.identifier);
    setIfPresent(node, "identifierPrefix", element.identifierPrefix);
    setIfPresent(node, "label", element.label);
    setIfPresent(node, "labelContains", element.labelContains);
    setIfPresent(node, "type", element.type);
    return node;
}

void decode(const json::Value& value, PreflightIgnore& entry) {
    entry.check = optionalRecord<PreflightCheck>(value, "check");
    entry.frame = optionalString(value, "frame");
    entry.locale = optionalString(value, "locale");
    entry.device = optionalString(value, "device");
    entry.appearance = optionalRecord<Appearance>(value, "appearance");
    entry.text = optionalString(value, "text");
    entry.element = optionalRecord<PreflightElement>(value, "element");
    entry.note = optionalString(value, "note");
}

json::Node encode(const PreflightIgnore& entry) {
    json::Node node = json::Node::object();
    if (entry.check) node.set("check", encode(*entry.check));
    setIfPresent(node, "frame", entry.frame);
    setIfPresent(node, "locale", entry.locale);
    setIfPresent(node, "device", entry.device);
    if (entry.appearance) node.set("appearance", encode(*entry.appearance));
    setIfPresent(node, "text", entry.text);
    if (entry.element) node.set("element", encode(*entry.element));
    setIfPresent(node, "note", entry.note);
    return node;
}

// The element is required but may be an object without fields; that is left for problems() to
// report.
void decode(const json::Value& value, NumberRule& rule) {
    decode(value.required("element"), rule.element);
    rule.min = optionalNumber(value, "min");
    rule.max = optionalNumber(value, "max");
}

json::Node encode(const NumberRule& rule) {
    json::Node node = json::Node::object();
    node.set("element", encode(rule.element));
    if (rule.min) node.set("min", *rule.min);
    if (rule.max) node.set("max", *rule.max);
    return node;
}

void decode(const json::Value& value, DateRule& rule) {
    decode(value.required("element"), rule.element);
    rule.notBefore = optionalString(value, "notBefore");
    rule.notAfter = optionalString(value, "notAfter");
    rule.hours = optionalString(value, "hours");
}

// Writes the texts as held, not their parsed values, so a range typed with an en dash keeps it.
json::Node encode(const DateRule& rule) {
    json::Node node = json::Node::object();
    node.set("element", encode(rule.element));
    setIfPresent(node, "notBefore", rule.notBefore);
    setIfPresent(node, "notAfter", rule.notAfter);
    setIfPresent(node, "hours", rule.hours);
    return node;
}

void decode(const json::Value& value, PreflightSettings& settings) {
    settings.off = optionalList<PreflightCheck>(value, "off");
    settings.deny = optionalTexts(value, "deny");
    settings.allow = optionalTexts(value, "allow");
    settings.numbers = optionalList<NumberRule>(value, "numbers");
    settings.dates = optionalList<DateRule>(value, "dates");
    settings.ignore = optionalList<PreflightIgnore>(value, "ignore");
}

json::Node encode(const PreflightSettings& settings) {
    json::Node node = json::Node::object();
    setList(node, "off", settings.off, [](PreflightCheck c) { return encode(c); });
    setList(node, "deny", settings.deny, [](const std::string& s) { return json::Node(s); });
    setList(node, "allow", settings.allow, [](const std::string& s) { return json::Node(s); });
    setList(node, "numbers", settings.numbers, [](const NumberRule& r) { return encode(r); });
    setList(node, "dates", settings.dates, [](const DateRule& r) { return encode(r); });
    setList(node, "ignore", settings.ignore, [](const PreflightIgnore& e) { return encode(e); });
    return node;
}

}  // namespace veltrix
