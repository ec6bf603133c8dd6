/*
 * Finds the dates and times in a piece of text and reports the ones that cannot be right. `dates`
 * first runs patterns whose matches can be judged by their numbers alone, then calls `read`, which
 * turns relative words, numeric dates and written dates into Gregorian days. Those days are
 * compared with a table of placeholder dates and, by ordinal, with the bounds in the project's
 * rules. Findings pass through a single `report` lambda that keeps the first sentence given for a
 * range, so the order of the checks decides the wording.
 */
#include "VeltrixKit/Preflight/DateCheck.h"

#include "VeltrixKit/Preflight/NumberCheck.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace veltrix {

namespace {

// Takes any one or two digits as the hour, so that "13:75 pm" still matches and the caller can
// judge it. The end is a lookahead and not \b, because a match may finish on the full stop of
// "p.m.".
const TextPattern& twelveHour() {
    static const TextPattern p = TextPattern::fixed(R"(\b(\d{1,2})[:.](\d{2})\s?([AaPp]\.?[Mm]\.?)(?![A-Za-z]))");
    return p;
}
// Needs a cue, so that a bare ratio or score is not taken for a time: either a word before the
// numbers (groups 1 and 2) or "Uhr" or "h" after them (groups 3 and 4). Callers have to try both
// pairs.
const TextPattern& twentyFourHour() {
    static const TextPattern p = TextPattern::fixed(
        R"((?:\b(?:at|um|à|from|until|von|bis|ab)\s+)(\d{1,2}):(\d{2})\b|\b(\d{1,2})[:.](\d{2})\s?(?:Uhr|h)\b)", true);
    return p;
}
// Needs no cue word, so it is used only where a rule sets hours for the element. Group 3, the AM
// or PM mark, stays unset for a time written without one.
const TextPattern& timeOfDay() {
    static const TextPattern p = TextPattern::fixed(R"(\b(\d{1,2})[:.](\d{2})(?:\s?([AaPp]\.?[Mm]\.?)(?![A-Za-z]))?)");
    return p;
}
const TextPattern& isoDay() {
    static const TextPattern p = TextPattern::fixed(R"(\b(\d{4})-(\d{2})-(\d{2})\b)");
    return p;
}
const TextPattern& yearPattern() {
    static const TextPattern p = TextPattern::fixed(R"(\b(\d{4})\b)");
    return p;
}
// The backreferences make both separators agree, so "3/4-2025" is no date. With the year last, the
// dotted form wants all four digits, which leaves "1.2.34" alone. The lookarounds refuse a piece
// of a longer number run but still allow a full stop that ends the sentence.
const TextPattern& numericDate() {
    static const TextPattern p = TextPattern::fixed(
        R"((?<![\d./-])(?:(\d{4})([./-])(\d{1,2})\2(\d{1,2})|(\d{1,2})([/-])(\d{1,2})\6(\d{2}|\d{4})|(\d{1,2})(\.)(\d{1,2})\.(\d{4}))(?![\d/-]|\.\d))");
    return p;
}
const TextPattern& versionContext() {
    static const TextPattern p =
        TextPattern::fixed(R"((?i)\b(version|ver|v|build|ios|ipados|macos|android|release|update)\.?\s*$)");
    return p;
}
const TextPattern& clockTime() {
    static const TextPattern p = TextPattern::fixed(R"(\d{1,2}[:.]\d{2})");
    return p;
}

// Whether a version word ends the text before `at` (versionContext over that
// prefix), judged on the few characters the word can take: the spaces and
// full stop before `at`, the longest word and one character more for its \b.
bool followsVersionWord(const icu::UnicodeString& text, std::int32_t at) {
    constexpr std::int32_t longestWord = 7;  // "version", "android", "release"
    constexpr std::int32_t slack = 8;        // case folding and the character before the word
    const auto isBlank = [](UChar32 c) {
        return u_isUWhiteSpace(c) || u_isspace(c) || u_charType(c) == U_SPACE_SEPARATOR ||
               u_charType(c) == U_LINE_SEPARATOR || u_charType(c) == U_PARAGRAPH_SEPARATOR;
    };
    // For "Version 1/2/24" `at` is 8: the space is stepped over, `word` becomes 7 and the letter
    // before it is "n", so the pattern is run on "Version ".
    std::int32_t word = at;
    while (word > 0 && isBlank(text.charAt(word - 1))) --word;
    // Steps over one full stop at most, just as the pattern allows only one between the word and
    // the number.
    if (word > 0 && text.charAt(word - 1) == u'.') --word;
    // Every version word ends in a letter: most dates follow none and need no search.
    if (word == 0 || !u_isalpha(text.char32At(word - 1))) return false;
    std::int32_t from = std::max(0, word - longestWord - slack);
    // \b looks past combining marks to the letter before them, and a pair of surrogates stays whole.
    while (from > 0 &&
           (U16_IS_TRAIL(text.charAt(from)) || u_hasBinaryProperty(text.char32At(from), UCHAR_GRAPHEME_EXTEND)))
        --from;
    return versionContext().hasMatch(text.tempSubStringBetween(from, at));
}

// Words that name a day relative to the reference day, by language.
const std::vector<std::pair<TextPattern, int>>& relativeDays(const std::optional<std::string>& language) {
    using Words = std::vector<std::pair<TextPattern, int>>;
    // Built on first use and then shared; the language's rules for static locals make that first
    // use thread-safe.
    static const std::map<std::string, Words> table = [] {
        // French lists "aujourd’hui" with both the curly and the straight apostrophe, since either
        // may be on the screen and the pattern is made from the exact word.
        const std::map<std::string, std::vector<std::pair<const char*, int>>> words{
            {"en", {{"today", 0}, {"tomorrow", 1}, {"yesterday", -1}}},
            {"de", {{"heute", 0}, {"morgen", 1}, {"gestern", -1}}},
            {"fr", {{"aujourd’hui", 0}, {"aujourd'hui", 0}, {"demain", 1}, {"hier", -1}}},
            {"es", {{"hoy", 0}, {"mañana", 1}, {"ayer", -1}}},
            {"it", {{"oggi", 0}, {"domani", 1}, {"ieri", -1}}},
            {"pt", {{"hoje", 0}, {"amanhã", 1}, {"ontem", -1}}},
        };
        std::map<std::string, Words> out;
        // A word whose pattern cannot be made is left out, and the others still work.
        for (const auto& [code, list] : words)
            for (const auto& [word, offset] : list)
                if (auto pattern = TextChecker::wordPattern(word)) out[code].emplace_back(std::move(*pattern), offset);
        return out;
    }();
    // The lookup is by the exact code, so a language that is not a key here, or none at all, gets
    // the English words.
    if (language)
        if (const auto found = table.find(*language); found != table.end()) return found->second;
    return table.at("en");
}

struct NeverSet {
    DayStamp day;
    const char* label;
};
// The epoch appears twice because a zero timestamp shown in a time zone west of Greenwich falls on
// 31 December 1969.
constexpr NeverSet neverSet[] = {
    {{1970, 1, 1}, "the Unix epoch"},  {{1969, 12, 31}, "the Unix epoch"},     {{2001, 1, 1}, "Apple's reference date"},
    {{1, 1, 1}, "a placeholder date"}, {{9999, 12, 31}, "a placeholder date"}, {{1900, 1, 1}, "a placeholder date"},
};

// Ranges are half-open: [0, 5) and [5, 8) only touch and do not overlap. An empty range overlaps
// nothing.
bool overlaps(const TextRange& a, const TextRange& b) {
    return a.start < a.end && b.start < b.end && a.start < b.end && b.start < a.end;
}

// Wider than the digits 0 to 9: Roman numeral characters, fractions and superscripts count too.
bool isNumberCharacter(UChar32 c) {
    const auto type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// The day a rolling calendar makes of the numbers: a day past the month's end counts on into the next month.
DayStamp rolled(std::int64_t year, int month, int day) {
    // 31 April comes back as 1 May, and `read` relies on that change of day number to spot an
    // impossible date. A stamp without an ordinal is returned as it came.
    const std::optional<std::int64_t> ordinal = DayStamp{year, month, day}.ordinal();
    return ordinal ? DateCheck::day(DayStamp{2001, 1, 1}, *ordinal) : DayStamp{year, month, day};
}

std::string formattedDay(const DayStamp& day) {
    // Three 64-bit numbers of up to 20 characters each, two dashes and the terminator need 63
    // bytes, so even extreme years fit.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", static_cast<long long>(day.year),
                  static_cast<long long>(day.month), static_cast<long long>(day.day));
    return buffer;
}

// The small numbers a written date holds once its times are gone.
std::vector<std::int64_t> smallNumbers(const icu::UnicodeString& written) {
    icu::UnicodeString s = written;
    const std::vector<TextMatch> times = clockTime().matches(s);
    // Goes from the last match to the first, because each replacement shortens the text and would
    // shift the ranges of the matches after it.
    for (auto it = times.rbegin(); it != times.rend(); ++it)
        s.replace(it->range.start, it->range.end - it->range.start, u' ');
    std::vector<std::int64_t> out;
    for (std::int32_t at = 0; at < s.length();) {
        if (!isNumberCharacter(s.char32At(at))) {
            at = s.moveIndex32(at, 1);
            continue;
        }
        std::int32_t end = at;
        while (end < s.length() && isNumberCharacter(s.char32At(end))) end = s.moveIndex32(end, 1);
        // A match is made by hand with the digit run as its whole range, so that
        // NumberCheck::integer can read it as group 0.
        TextMatch run;
        run.range = {at, end};
        // The limits drop zero and four-digit years such as 2025. "Sat 3 May 2025 10:30" leaves
        // only 3, while "3–5 May" leaves 3 and 5.
        if (const auto value = NumberCheck::integer(run, 0, s); value && *value >= 1 && *value <= 99)
            out.push_back(*value);
        at = end;
    }
    return out;
}

}  // namespace

DayStamp DateCheck::day(const DayStamp& stamp, std::int64_t adding) {
    using namespace std::chrono;
    // An ordinal counts days from 1 January 2001, which is 0. For 31 December 2000 it is -1, so
    // adding 1 gives 1 January 2001. A stamp that has no ordinal is returned unchanged.
    const std::optional<std::int64_t> ordinal = stamp.ordinal();
    if (!ordinal) return stamp;
    const sys_days target = sys_days{2001y / January / 1} + days{*ordinal + adding};
    const year_month_day ymd{target};
    return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day())};
}

bool DateCheck::mentionsDay(const icu::UnicodeString& text, const CalendarNames& names) {
    // Works on a lowered copy, because the names are stored in lower case. The root locale keeps
    // the result independent of the device's language. The search is for a substring, so a name
    // inside a longer word counts too.
    icu::UnicodeString lowered = text;
    lowered.toLower(icu::Locale::getRoot());
    return std::any_of(names.days.begin(), names.days.end(),
                       [&](const std::string& name) { return lowered.indexOf(utf16(name)) >= 0; });
}

std::optional<DayStamp> DateCheck::gregorian(std::int64_t year, std::int64_t month, std::int64_t day,
                                             const icu::Locale& locale) {
    // For a Gregorian locale the numbers already are the answer and only need to exist, so no ICU
    // calendar is created.
    if (dateLocaleOf(locale).gregorian) {
        if (!DayStamp::isValid(year, month, day)) return std::nullopt;
        return DayStamp{year, month, day};
    }
    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes ownership of the cloned time zone. Both calendars in this method use GMT,
    // so the moment falls on the same day in each.
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), locale, status));
    if (U_FAILURE(status) || !calendar) return std::nullopt;
    // The limit keeps the year well inside the 32 bits that `set` takes. Month 13 is let through
    // because some calendars, such as the Ethiopic, have thirteen months; the check after
    // `getTime` refuses it where it does not exist.
    constexpr std::int64_t limit = 1'000'000;
    if (std::llabs(year) > limit || month < 1 || month > 13 || day < 1 || day > 31) return std::nullopt;
    // A new calendar holds the current moment; without clearing, its time of day would stay in the
    // result.
    calendar->clear();
    calendar->set(static_cast<std::int32_t>(year), static_cast<std::int32_t>(month - 1),
                  static_cast<std::int32_t>(day));
    const UDate moment = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    // A calendar that rolled an impossible day over gives other numbers back.
    if (calendar->get(UCAL_YEAR, status) != year || calendar->get(UCAL_MONTH, status) != month - 1 ||
        calendar->get(UCAL_DATE, status) != day || U_FAILURE(status))
        return std::nullopt;
    // Reads the same moment on the Gregorian calendar: year 2567 of the Buddhist calendar comes
    // out as 2024. ICU counts months from 0, hence the 1 added below.
    icu::GregorianCalendar western(icu::TimeZone::getGMT()->clone(), icu::Locale::getRoot(), status);
    western.setTime(moment, status);
    const DayStamp out{western.get(UCAL_EXTENDED_YEAR, status), western.get(UCAL_MONTH, status) + 1,
                       western.get(UCAL_DATE, status)};
    if (U_FAILURE(status)) return std::nullopt;
    return out;
}

std::vector<TextRange> DateCheck::impossibleDays(const icu::UnicodeString& text, const CalendarNames& names) {
    std::vector<TextRange> out;
    // A cheap substring search that spares most texts the pattern.
    if (!holdsMonthName(text, names)) return out;
    // `pattern` may point into `made`, so `made` has to live until the matching is done. The cache
    // answers only for names it holds itself; others get a pattern compiled for this call.
    std::optional<TextPattern> made;
    const TextPattern* pattern = cachedImpossibleDayPattern(names);
    if (!pattern && (made = impossibleDayPattern(names))) pattern = &*made;
    if (!pattern) return out;
    for (const TextMatch& match : pattern->matches(text)) out.push_back(match.range);
    return out;
}

// Makes three passes: relative words, numeric dates, then dates with a month name. The second
// leaves its ranges in `numeric` so that the third does not read the same text again. Days come
// out in the order of the passes, not of the text.
DateCheck::Reading DateCheck::read(const TextChecker& checker, const icu::UnicodeString& text) {
    Reading out;
    const DayStamp& reference = checker.reference.day;

    for (const auto& [pattern, offset] : relativeDays(checker.language))
        for (const TextMatch& match : pattern.matches(text))
            out.days.push_back({match.range, day(reference, offset), false});

    const DateLocale& local = dateLocaleOf(checker.locale);
    const DayOrder order = local.dayOrder;
    std::vector<TextRange> numeric;
    for (const TextMatch& match : numericDate().matches(text)) {
        if (followsVersionWord(text, match.range.start)) continue;
        // Groups of the three forms: year first, then two numbers with "/" or "-", then two with ".".
        std::array<int, 3> groups{};
        bool yearFirst = false;
        if (match.group(1)) {
            groups = {1, 3, 4};
            yearFirst = true;
        } else if (match.group(5)) {
            groups = {5, 7, 8};
        } else {
            groups = {9, 11, 12};
        }
        const auto a = NumberCheck::integer(match, groups[0], text);
        const auto b = NumberCheck::integer(match, groups[1], text);
        const auto c = NumberCheck::integer(match, groups[2], text);
        if (!a || !b || !c) continue;
        std::int64_t y = 0, m = 0, d = 0;
        // "3/4/2025" is 4 March where the month comes first and 3 April otherwise. A date that
        // starts with its year is read as year, month, day in every locale.
        if (yearFirst) {
            y = *a, m = *b, d = *c;
        } else if (order == DayOrder::monthFirst) {
            m = *a, d = *b, y = *c;
        } else {
            d = *a, m = *b, y = *c;
        }
        // Recorded before the day is judged, so that the written-date pass also keeps away from a
        // numeric date that turns out impossible.
        numeric.push_back(match.range);
        // Only a two-digit year is short for this century: a written 0001 is year one.
        const int yearGroup = yearFirst ? groups[0] : groups[2];
        // Goes by the number of digits written, not by the value: "5/6/24" becomes 2024.
        if (const auto written = match.group(yearGroup); written && written->end - written->start <= 2) y += 2000;
        if (const auto stamp = gregorian(y, m, d, checker.locale))
            out.days.push_back({match.range, *stamp, true});
        else
            out.impossible.push_back(match.range);
    }

    const CalendarNames& names = local.names;
    const std::int64_t referenceOrdinal = reference.ordinal().value_or(0);
    for (const WrittenDate& written : writtenDates(text, local)) {
        if (std::any_of(numeric.begin(), numeric.end(), [&](const TextRange& r) { return overlaps(r, written.range); }))
            continue;
        const icu::UnicodeString s = text.tempSubStringBetween(written.range.start, written.range.end);
        bool hasNumber = false;
        for (std::int32_t at = 0; at < s.length() && !hasNumber; at = s.moveIndex32(at, 1))
            hasNumber = isNumberCharacter(s.char32At(at));
        if (!hasNumber || !mentionsDay(s, names)) continue;

        // What a platform date detector makes of it: the written numbers on the
        // calendar, an impossible day rolled into the next month.
        DayStamp detected = rolled(written.year.value_or(reference.year), written.month, written.day);
        // Matters only when the locale's calendar is not Gregorian; otherwise the conversion gives
        // the same stamp back and `detected` keeps its value.
        if (written.year)
            if (const auto converted = gregorian(*written.year, written.month, written.day, checker.locale);
                converted && *converted != DayStamp{*written.year, written.month, written.day})
                detected = *converted;

        const std::vector<std::int64_t> numbers = smallNumbers(s);
        // "31 April" holds the single number 31 but was rolled to 1 May, and 31 is not 1, so it is
        // impossible. With two small numbers, as in "3–5 May", it is not clear which one is the
        // day, so the test is left out.
        if (numbers.size() == 1 && numbers.front() != detected.day) {
            out.impossible.push_back(written.range);
            continue;
        }
        std::optional<std::int64_t> writtenYear;
        if (const auto years = yearPattern().matches(s); !years.empty())
            writtenYear = NumberCheck::integer(years.front(), 1, s);
        // `detected` may hold a converted year, so a difference is expected outside the Gregorian
        // calendar: a written 2567 against a detected 2024 is converted again and gives 2024. If
        // the conversion fails, the written year is used as it stands.
        if (writtenYear) {
            DayStamp stamp = detected;
            if (*writtenYear != detected.year)
                stamp = gregorian(*writtenYear, detected.month, detected.day, checker.locale)
                            .value_or(DayStamp{*writtenYear, detected.month, detected.day});
            out.days.push_back({written.range, stamp, true});
            continue;
        }
        // Without a year, the closest of three candidates is taken. On 2 January 2025, "30
        // December" is 3 days from the one in 2024 and 362 from the one in 2025, so it means 2024.
        // On a tie the earlier year stays, as only a smaller distance replaces it.
        std::optional<DayStamp> nearest;
        std::int64_t distance = 0;
        for (std::int64_t year = reference.year - 1; year <= reference.year + 1; ++year) {
            // 29 February read in 2024 has no counterpart in 2023 or 2025, so those years are
            // passed over.
            if (!DayStamp::isValid(year, detected.month, detected.day)) continue;
            const DayStamp candidate{year, detected.month, detected.day};
            const std::int64_t away = std::llabs(candidate.ordinal().value_or(0) - referenceOrdinal);
            if (!nearest || away < distance) nearest = candidate, distance = away;
        }
        if (nearest) out.days.push_back({written.range, *nearest, false});
    }
    return out;
}

std::vector<TextFinding> DateCheck::dates(const TextChecker& checker, std::string_view textIn,
                                          const std::optional<std::string>& type,
                                          const std::optional<std::string>& label,
                                          const std::optional<std::string>& identifier) {
    const icu::UnicodeString text = utf16(textIn);
    std::vector<TextFinding> out;
    std::set<std::pair<std::int32_t, std::int32_t>> reported;
    TextChecker::AllowedRanges allowed(checker, text);
    // Gives at most one finding for each exact range; later sentences for it are dropped. Ranges
    // that merely overlap are separate and can both be reported. Ranges the checker allows are
    // left out whatever the reason.
    auto report = [&](const TextRange& range, std::string sentence) {
        if (reported.contains({range.start, range.end})) return;
        if (allowed.covers(range)) return;
        reported.emplace(range.start, range.end);
        out.push_back({PreflightCheck::date, utf8(text, range), std::move(sentence)});
    };
    const std::string noDay = "A day that doesn't exist.";
    const std::string noTime = "A time that doesn't exist.";

    for (const TextRange& range : impossibleDays(text, calendarNames(checker.locale))) report(range, noDay);

    for (const TextMatch& match : twelveHour().matches(text)) {
        const auto hour = NumberCheck::integer(match, 1, text);
        const auto minute = NumberCheck::integer(match, 2, text);
        // Twelve-hour clocks run from 1 to 12, so "0:30 pm" and "13:00 pm" are both reported.
        if (hour && minute && (*hour < 1 || *hour > 12 || *minute >= 60)) report(match.range, noTime);
    }
    for (const TextMatch& match : twentyFourHour().matches(text)) {
        auto hour = NumberCheck::integer(match, 1, text);
        auto minute = NumberCheck::integer(match, 2, text);
        if (!hour) hour = NumberCheck::integer(match, 3, text);
        if (!minute) minute = NumberCheck::integer(match, 4, text);
        if (!hour || !minute) continue;
        // 24:00 is accepted as the end of a day, but 24:01 is not.
        if (*hour > 24 || (*hour == 24 && *minute > 0) || *minute >= 60) report(match.range, noTime);
    }
    // An ISO date is judged on the Gregorian calendar whatever the locale, unlike the numeric
    // dates in `read`. If `read` finds the same range impossible, `report` drops the repeat.
    for (const TextMatch& match : isoDay().matches(text)) {
        const auto y = NumberCheck::integer(match, 1, text);
        const auto m = NumberCheck::integer(match, 2, text);
        const auto d = NumberCheck::integer(match, 3, text);
        if (y && m && d && !DayStamp::isValid(*y, *m, *d)) report(match.range, noDay);
    }

    const Reading reading = read(checker, text);
    for (const TextRange& range : reading.impossible) report(range, noDay);
    for (const Day& entry : reading.days) {
        // A day whose year was inferred follows from the reference day, so it says nothing about a
        // value left unset.
        if (!entry.hasYear) continue;
        for (const NeverSet& never : neverSet)
            if (entry.day == never.day)
                report(entry.range, std::string("A date that was never set (") + never.label + ").");
    }

    const std::optional<std::int64_t> referenceOrdinal = checker.reference.day.ordinal();
    // The bound's day by ordinal; nothing for a bound that does not read or cannot be placed in time.
    auto boundOrdinal = [&](const std::optional<std::string>& bound) -> std::optional<std::int64_t> {
        if (!bound) return std::nullopt;
        const std::optional<DateRule::Bound> parsed = DateRule::parseBound(*bound);
        // A bound that cannot be parsed counts as no bound, so that side of the rule is simply not
        // checked.
        if (!parsed) return std::nullopt;
        if (std::holds_alternative<DateRule::Today>(*parsed)) return referenceOrdinal;
        return std::get<DayStamp>(*parsed).ordinal();
    };
    // Each rule that matches the element is applied, but a range that breaks several gets only the
    // first one's sentence.
    for (const DateRule& rule : checker.settings.dates) {
        if (!rule.element.matches(type, label, identifier)) continue;
        const std::optional<std::int64_t> earliest = boundOrdinal(rule.notBefore);
        const std::optional<std::int64_t> latest = boundOrdinal(rule.notAfter);
        for (const Day& entry : reading.days) {
            const std::optional<std::int64_t> shown = entry.day.ordinal();
            if (!shown) continue;
            // Both bounds are inclusive: a day equal to `notBefore` or `notAfter` passes.
            if (earliest && *shown < *earliest)
                report(entry.range,
                       *rule.notBefore == "today"
                           ? "In the past: the status bar says it's " + formattedDay(checker.reference.day) + "."
                           : "Before " + *rule.notBefore + ", the project's earliest for this element.");
            if (latest && *shown > *latest)
                report(entry.range,
                       *rule.notAfter == "today"
                           ? "In the future: the status bar says it's " + formattedDay(checker.reference.day) + "."
                           : "After " + *rule.notAfter + ", the project's latest for this element.");
        }
        // The day bounds above have been applied by now; leaving here skips only the hours of this
        // rule.
        if (!rule.hours) continue;
        const std::optional<DateRule::Hours> window = DateRule::Hours::parse(*rule.hours);
        if (!window) continue;
        const std::vector<TextMatch> times = timeOfDay().matches(text);
        for (std::size_t i = 0; i < times.size(); ++i) {
            const TextMatch& match = times[i];
            const auto hour = NumberCheck::integer(match, 1, text);
            const auto minute = NumberCheck::integer(match, 2, text);
            if (!hour || !minute) continue;
            // Looks at the first letter only, so "p.m." and "PM" read alike. No value means that
            // no mark was written, which is different from AM.
            auto meridiemOf = [&](const TextMatch& m) -> std::optional<bool> {  // true for PM
                const std::optional<TextRange> r = m.group(3);
                if (!r) return std::nullopt;
                const UChar first = text.charAt(r->start);
                return first == u'p' || first == u'P';
            };
            std::optional<bool> pm = meridiemOf(match);
            // A time without a mark may borrow one from the time directly after it. In "9:00–11:00
            // pm", 9 is less than 11, so 9:00 is PM too. In "11:00–1:00 pm", 11 is not less than
            // 1, so 11:00 takes the opposite, AM.
            if (!pm && i + 1 < times.size()) {
                const TextMatch& next = times[i + 1];
                const std::optional<bool> nextPm = meridiemOf(next);
                const auto nextHour = NumberCheck::integer(next, 1, text);
                if (nextPm && nextHour) {
                    const icu::UnicodeString between = text.tempSubStringBetween(match.range.end, next.range.start);
                    std::int32_t from = 0, to = between.length();
                    while (from < to && (between.charAt(from) == u' ' || between.charAt(from) == u'\t')) ++from;
                    while (to > from && (between.charAt(to - 1) == u' ' || between.charAt(to - 1) == u'\t')) --to;
                    // Only dashes may stand between the two times once spaces and tabs are
                    // trimmed. An empty gap or any other character means the times are unrelated.
                    bool dashes = from < to;
                    for (std::int32_t at = from; at < to && dashes; ++at) {
                        const UChar c = between.charAt(at);
                        dashes = c == u'–' || c == u'—' || c == u'-';
                    }
                    // A range shares the later time's meridiem unless it crosses noon or midnight.
                    if (dashes && *hour >= 1 && *hour <= 12)
                        pm = (*hour < *nextHour && *nextHour != 12) ? *nextPm : !*nextPm;
                }
            }
            // With a mark, written or borrowed, the hour must be 1 to 12; without one it may go up
            // to 24:00. This also keeps impossible values out of the sum below.
            if (*minute > 59 || (pm && (*hour < 1 || *hour > 12)) ||
                (!pm && (*hour > 24 || (*hour == 24 && *minute > 0)))) {
                report(match.range, noTime);
                continue;
            }
            // Minutes since midnight. The remainder turns hour 12 into 0 first, so 12:15 am is 15,
            // 12:15 pm is 735 and 9:05 pm is 1265. The window includes both of its ends.
            const std::int64_t minutes = (pm ? (*hour % 12) + (*pm ? 12 : 0) : *hour) * 60 + *minute;
            if (minutes < window->start || minutes > window->end)
                report(match.range, "Outside the project's hours for this element (" + *rule.hours + ").");
        }
    }
    return out;
}

}  // namespace veltrix
