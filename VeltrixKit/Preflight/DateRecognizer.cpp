/*
 * Builds what a locale needs to recognise dates with month names, and reads such dates out of
 * text. `dateLocaleOf` gathers the names, makes the patterns from them and keeps the result in a
 * cache for the life of the process. `writtenDates` takes that entry and turns matches into month,
 * day and year numbers without judging whether the day exists. The names are stored in lower case
 * without outer full stops, and matched text is brought to the same form before it is looked up.
 */
#include "VeltrixKit/Preflight/DateRecognizer.h"

#include "VeltrixKit/Preflight/NumberCheck.h"

#include <unicode/brkiter.h>
#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace veltrix {

namespace {

// Counts characters as a reader sees them, or code points when there is no iterator. The iterator
// refers to `text` without copying it, so it must be given a new text before it is used again.
std::int32_t characterCount(icu::BreakIterator* characters, const icu::UnicodeString& text) {
    if (!characters) return text.countChar32();
    characters->setText(text);
    std::int32_t count = 0;
    characters->first();
    while (characters->next() != icu::BreakIterator::DONE) ++count;
    return count;
}

std::unique_ptr<icu::BreakIterator> characterIterator() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> out(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(out) : nullptr;
}

// "Sept." becomes "sept"; full stops inside a name stay. The patterns allow an optional full stop
// after a name to make up for this.
icu::UnicodeString normalisedName(icu::UnicodeString name) {
    name.toLower(icu::Locale::getRoot());
    std::int32_t start = 0;
    std::int32_t end = name.length();
    while (start < end && name.charAt(start) == u'.') ++start;
    while (end > start && name.charAt(end - 1) == u'.') --end;
    return icu::UnicodeString(name, start, end - start);
}

void appendNew(std::vector<std::string>& list, const std::string& name) {
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

struct LocaleNames {
    std::array<std::vector<icu::UnicodeString>, 12> months{};
    std::vector<icu::UnicodeString> weekdays{};
};

LocaleNames namesOf(const icu::Locale& locale) {
    LocaleNames out;
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(locale, status);
    if (U_FAILURE(status)) return out;
    using S = icu::DateFormatSymbols;
    // Both contexts are needed because some languages inflect the month inside a date: Russian
    // writes "май" alone but "мая" after a day.
    for (const auto& [context, width] : {std::pair{S::FORMAT, S::WIDE}, std::pair{S::FORMAT, S::ABBREVIATED},
                                         std::pair{S::STANDALONE, S::WIDE}, std::pair{S::STANDALONE, S::ABBREVIATED}}) {
        std::int32_t count = 0;
        const icu::UnicodeString* names = symbols.getMonths(count, context, width);
        // Stops at twelve, the size of the array, even when a calendar names a thirteenth month.
        for (std::int32_t i = 0; names && i < count && i < 12; ++i)
            out.months[static_cast<std::size_t>(i)].push_back(normalisedName(names[i]));
    }
    for (const auto width : {S::WIDE, S::ABBREVIATED}) {
        std::int32_t count = 0;
        const icu::UnicodeString* names = symbols.getWeekdays(count, S::FORMAT, width);
        // The weekday list starts at index 1.
        for (std::int32_t i = 1; names && i < count; ++i) out.weekdays.push_back(normalisedName(names[i]));
    }
    return out;
}

CalendarNames computeNames(const icu::Locale& locale) {
    const LocaleNames own = namesOf(locale);
    // English names are added in every locale, so an English date is also recognised on a screen
    // in another language.
    const LocaleNames english = namesOf(icu::Locale("en_US"));
    const std::unique_ptr<icu::BreakIterator> characters = characterIterator();
    // Names of one or two characters are dropped, as they would turn up in too much ordinary text.
    auto keep = [&](std::vector<std::string>& list, const icu::UnicodeString& name) {
        if (characterCount(characters.get(), name) > 2) appendNew(list, utf8(name));
    };
    CalendarNames out;
    for (std::size_t m = 0; m < 12; ++m) {
        for (const auto& name : own.months[m]) keep(out.byMonth[m], name);
        for (const auto& name : english.months[m]) keep(out.byMonth[m], name);
        out.months.insert(out.months.end(), out.byMonth[m].begin(), out.byMonth[m].end());
    }
    out.february = out.byMonth[1];
    // Counted from 0, these are April, June, September and November.
    for (std::size_t m : {3, 5, 8, 10})
        out.thirtyDayMonths.insert(out.thirtyDayMonths.end(), out.byMonth[m].begin(), out.byMonth[m].end());
    for (const auto& name : own.weekdays) keep(out.weekdays, name);
    for (const auto& name : english.weekdays) keep(out.weekdays, name);
    for (const auto& name : out.months) appendNew(out.days, name);
    for (const auto& name : out.weekdays) appendNew(out.days, name);
    return out;
}

// `writtenDates` finds the parts by group number, so another capturing group here would shift its
// table. In "Sat, 3–5 May 2025" the groups are 1 for "Sat", 2 for 3, 3 for 5, 4 for "May" and 5
// for 2025.
std::optional<TextPattern> recogniserFor(const CalendarNames& names) {
    const std::string M = "(" + alternationOf(names.months) + ")";
    const std::string W = "(" + alternationOf(names.weekdays) + ")";
    const std::string start = R"((?<![\p{L}\p{N}])(?:)" + W + R"(\.?,?\s+)?)";
    const std::string dash = R"(\s*[-–—]\s*)";
    const std::string ordinal = "(?:st|nd|rd|th)?";
    // Groups: day first 1–5 (weekday, day, last day, month, year), month
    // first 6–10 (weekday, month, day, last day, year), year first 11–13.
    const std::string dayFirst = start + R"((\d{1,2})\.?(?:)" + dash + R"((\d{1,2})\.?)?\s+(?:de\s+)?)" + M +
                                 R"(\.?(?!\p{L})(?:,?\s+(?:de\s+)?(\d{4})(?!\d))?)";
    const std::string monthFirst = start + M + R"(\.?\s+(\d{1,2}))" + ordinal + "(?:" + dash + R"((\d{1,2}))" +
                                   ordinal + R"()?(?!\d)(?:,?\s+(\d{4})(?!\d))?)";
    const std::string yearFirst = R"((?<![\p{L}\p{N}])(\d{4})\.?\s+)" + M + R"(\.?\s+(\d{1,2})\.?(?!\d))";
    return TextPattern::compile(dayFirst + "|" + monthFirst + "|" + yearFirst, true);
}

bool hasGregorianCalendar(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), locale, status));
    // If the calendar cannot be made, the locale counts as Gregorian, and dates are then checked
    // by their numbers alone.
    return U_FAILURE(status) || !calendar || std::string_view(calendar->getType()) == "gregorian";
}

// Guards `cache`. Entries are added but not removed or changed, so a reference to one can be used
// after the lock is released.
std::mutex cacheLock;
std::map<std::string, std::unique_ptr<const DateLocale>> cache;

}  // namespace

const DateLocale& dateLocaleOf(const icu::Locale& locale) {
    const std::string key = locale.getName();
    {
        const std::lock_guard guard(cacheLock);
        if (const auto found = cache.find(key); found != cache.end()) return *found->second;
    }
    // Computed without the lock; two threads that missed together make equal
    // entries and the first stored stays, so references handed out stay valid.
    auto entry = std::make_unique<DateLocale>();
    // The names come first, since the folded list and both patterns are made from them.
    entry->names = computeNames(locale);
    entry->names.fold();
    entry->writtenDates = recogniserFor(entry->names);
    entry->impossibleDays = impossibleDayPattern(entry->names);
    entry->dayOrder = dayOrderOf(locale);
    entry->gregorian = hasGregorianCalendar(locale);
    const std::lock_guard guard(cacheLock);
    // If another thread has stored this key in the meantime, try_emplace keeps that entry and the
    // new one is discarded.
    return *cache.try_emplace(key, std::move(entry)).first->second;
}

// Compares addresses, not contents: only the names object inside a cache entry is found, and an
// equal copy is not. Null can also mean that the entry's pattern did not compile.
const TextPattern* cachedImpossibleDayPattern(const CalendarNames& names) {
    const std::lock_guard guard(cacheLock);
    for (const auto& [key, entry] : cache)
        if (&entry->names == &names) return entry->impossibleDays ? &*entry->impossibleDays : nullptr;
    return nullptr;
}

// 29 February is left out, as it depends on the year. The lookarounds stop a match inside a longer
// number, so "130 February" and "April 310" are not found.
std::optional<TextPattern> impossibleDayPattern(const CalendarNames& names) {
    const std::string F = alternationOf(names.february);
    const std::string T = alternationOf(names.thirtyDayMonths);
    const std::string M = alternationOf(names.months);
    const std::string source = R"((?<![\p{L}\d])(30|31)\.?\s+(de\s+)?()" + F + R"()\.?(?!\p{L})|(?<!\p{L})()" + F +
                               R"()\.?\s+(30|31)(?!\d)|(?<![\p{L}\d])31\.?\s+(de\s+)?()" + T +
                               R"()\.?(?!\p{L})|(?<!\p{L})()" + T + R"()\.?\s+31(?!\d))" +
                               R"(|(?<![\p{L}\d])(3[2-9]|[4-9]\d)\.?\s+(de\s+)?()" + M +
                               R"()\.?(?!\p{L})|(?<!\p{L})()" + M + R"()\.?\s+(3[2-9]|[4-9]\d)(?!\d))";
    return TextPattern::compile(source, true);
}

DayOrder dayOrderOf(const icu::Locale& locale) {
    // Used when ICU has no pattern to offer, which makes the day come first.
    icu::UnicodeString format(u"d/M/y");
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_SUCCESS(status) && generator) {
        const icu::UnicodeString best = generator->getBestPattern(u"yMd", status);
        if (U_SUCCESS(status) && !best.isEmpty()) format = best;
    }
    const std::int32_t month = format.indexOf(u'M');
    const std::int32_t day = format.indexOf(u'd');
    // Only the order of month and day counts. "M/d/y" gives month first, and so does a pattern
    // that starts with the year, such as "y/M/d".
    return month >= 0 && day >= 0 && month < day ? DayOrder::monthFirst : DayOrder::dayFirst;
}

namespace {

// Gives 1 to 12. If two months share a name, the earlier one is returned.
std::optional<int> monthOf(const CalendarNames& names, const icu::UnicodeString& written) {
    const std::string name = utf8(normalisedName(written));
    for (std::size_t m = 0; m < 12; ++m) {
        const auto& list = names.byMonth[m];
        if (std::find(list.begin(), list.end(), name) != list.end()) return static_cast<int>(m + 1);
    }
    return std::nullopt;
}

}  // namespace

std::string alternationOf(const std::vector<std::string>& names) {
    const std::unique_ptr<icu::BreakIterator> characters = characterIterator();
    std::vector<std::pair<std::int32_t, const std::string*>> sized;
    for (const auto& name : names) sized.emplace_back(characterCount(characters.get(), utf16(name)), &name);
    // Longer names go first because a regular expression tries its alternatives in order: "march"
    // has to come before "mar". Names of equal length keep their order.
    std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::string out;
    for (const auto& [size, name] : sized) {
        if (!out.empty()) out += '|';
        for (const char c : *name) {
            const auto byte = static_cast<unsigned char>(c);
            // ASCII punctuation is escaped so that it stands for itself. Bytes from 0x80 up belong
            // to multi-byte UTF-8 characters, which a backslash would split.
            const bool plain =
                byte >= 0x80 || c == ' ' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            if (!plain) out += '\\';
            out += c;
        }
    }
    return out;
}

// Has to run again whenever the name lists change, because `holdsMonthName` trusts `folded` as
// soon as it is not empty.
void CalendarNames::fold() {
    folded.clear();
    for (const auto* list : {&months, &february, &thirtyDayMonths})
        for (const std::string& name : *list) folded.push_back(utf16(name).foldCase());
}

bool holdsMonthName(const icu::UnicodeString& text, const CalendarNames& names) {
    icu::UnicodeString folded = text;
    folded.foldCase();
    // Names that were never folded are folded during the search below, with the same answer but
    // more work on each call. Only a "no" is final: "marching" contains "march" and is left for
    // the patterns to refuse.
    if (!names.folded.empty()) {
        for (const icu::UnicodeString& name : names.folded)
            if (folded.indexOf(name) >= 0) return true;
        return false;
    }
    for (const auto* list : {&names.months, &names.february, &names.thirtyDayMonths})
        for (const std::string& name : *list)
            if (folded.indexOf(utf16(name).foldCase()) >= 0) return true;
    return false;
}

std::vector<WrittenDate> writtenDates(const icu::UnicodeString& text, const DateLocale& entry) {
    std::vector<WrittenDate> out;
    if (!entry.writtenDates || !holdsMonthName(text, entry.names)) return out;
    struct Form {
        int month, day, year;
    };
    // Group numbers in the pattern from `recogniserFor`, one row for each alternative: day first,
    // month first, year first.
    static constexpr Form forms[] = {{4, 2, 5}, {7, 8, 10}, {12, 13, 11}};
    for (const TextMatch& match : entry.writtenDates->matches(text)) {
        for (const Form& form : forms) {
            // Only one alternative takes part in a match, so the month group that is set tells
            // which form was written.
            const std::optional<TextRange> monthRange = match.group(form.month);
            if (!monthRange) continue;
            const std::optional<int> month =
                monthOf(entry.names, text.tempSubStringBetween(monthRange->start, monthRange->end));
            const std::optional<std::int64_t> day = NumberCheck::integer(match, form.day, text);
            // Without a readable month and day the match is dropped, while a missing year is
            // passed on as empty. For "3–5 May" the day is 3. "31 April" comes out as day 31 of
            // month 4, and the caller has to judge it.
            if (month && day)
                out.push_back(
                    {match.range, NumberCheck::integer(match, form.year, text), *month, static_cast<int>(*day)});
            break;
        }
    }
    return out;
}

}  // namespace veltrix
