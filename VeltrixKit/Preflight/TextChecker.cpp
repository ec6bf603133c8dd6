/*
 * Finds texts on a screen that look like leftovers: placeholder words, unfilled templates,
 * localization keys and words the project denies. The constructor settles the locale and compiles
 * the allow and deny lists once; placeholders() then runs the rules over one text and drops each
 * match that an allowed match covers. The built-in patterns are function-local statics, compiled
 * on first use and shared by all checkers. PreflightReference separately works out the day and
 * minute a capture shows, from its status-bar override or else its capture time.
 */
#include "VeltrixKit/Preflight/TextChecker.h"

#include "VeltrixKit/Core/Text.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>
#include <set>

namespace veltrix {

namespace {

constexpr std::string_view keySentence = "A localization key, shown because its string is missing.";
constexpr std::string_view missingValue = "A missing value shown as code.";
constexpr std::string_view testData = "Looks like test data.";

// Without the platform's symbol library: the symbol names that the sample app
// and the project's icons use, and the chevrons of navigation rows.
constexpr std::array<std::string_view, 23> systemSymbols{"sun.max",
                                                         "sun.max.fill",
                                                         "leaf",
                                                         "leaf.fill",
                                                         "leaf.circle.fill",
                                                         "tree.fill",
                                                         "circle.grid.3x3.fill",
                                                         "leaf.arrow.triangle.circlepath",
                                                         "chart.bar.fill",
                                                         "calendar",
                                                         "book.closed",
                                                         "bag",
                                                         "drop.fill",
                                                         "humidity.fill",
                                                         "shippingbox.fill",
                                                         "cylinder.fill",
                                                         "line.3.horizontal",
                                                         "checkmark.circle.fill",
                                                         "circle",
                                                         "chevron.left",
                                                         "chevron.right",
                                                         "chevron.forward",
                                                         "chevron.backward"};

// Endings that make a dotted name read as a domain or a document.
const std::set<std::string_view>& notKeyEndings() {
    // isLocalizationKey() looks here only with a last part of five or more characters, so short
    // endings such as "com" need no entry. Entries must be lower case to be found.
    static const std::set<std::string_view> endings{
        "health",  "store",   "online",  "design",    "studio",   "cloud",   "codes",    "world",  "space",
        "today",   "travel",  "games",   "media",     "agency",   "academy", "clinic",   "dental", "social",
        "network", "website", "email",   "solutions", "services", "digital", "systems",  "center", "company",
        "group",   "pages",   "numbers", "keynote",   "sketch",   "swift",   "markdown", "plist"};
    return endings;
}

const TextPattern& localizationKeyPattern() {
    // Two shapes, each spanning the whole text: dotted names such as "settings.title", and
    // lower-case names with at least two underscores. "home_title_text" fits and "home_title" does
    // not.
    static const TextPattern pattern =
        TextPattern::fixed(R"(^[a-z][a-zA-Z0-9]*(\.[a-zA-Z0-9_]+)+$|^[a-z][a-z0-9]*(_[a-z0-9]+){2,}$)");
    return pattern;
}

// Makes a list entry match as typed: "C++" becomes "C\+\+". Going byte by byte is fine for UTF-8,
// because the bytes of a non-ASCII character never equal an ASCII metacharacter.
std::string escapedLiteral(std::string_view text) {
    static constexpr std::string_view metacharacters = R"(\^$.|?*+()[]{}/#-&~)";
    std::string out;
    for (char c : text) {
        if (metacharacters.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

icu::Locale localeFor(std::string_view identifier) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(
        icu::StringPiece(identifier.data(), static_cast<std::int32_t>(identifier.size())), status);
    // ICU can report success for an ill-formed tag and hand back a locale with no language, so the
    // status alone is not enough. Such identifiers go to the plain Locale constructor, through a
    // std::string because a string_view need not end in a null.
    if (U_SUCCESS(status) && !locale.isBogus() && locale.getLanguage()[0] != '\0') return locale;
    return icu::Locale(std::string(identifier).c_str());
}

}  // namespace

PreflightReference::PreflightReference(const CellRecord& record) {
    std::optional<int> overrideMinutes;
    if (record.statusBar && record.statusBar->time) overrideMinutes = DateRule::Hours::minutes(*record.statusBar->time);
    if (record.statusBar && record.statusBar->date) {
        if (auto bound = DateRule::parseBound(*record.statusBar->date)) {
            // Only a bound that is a plain day fixes the date; any other kind falls through to the
            // capture time.
            if (const DayStamp* stamp = std::get_if<DayStamp>(&*bound)) {
                day = *stamp;
                // With the day overridden, the real capture time no longer belongs to it, so a
                // missing time override means midnight.
                minutes = overrideMinutes.value_or(0);
                return;
            }
        }
    }
    const QDateTime local = record.capturedAt.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    day = DayStamp{date.year(), date.month(), date.day()};
    // Minutes count from local midnight, so 14:05 gives 845. A time override still wins here, even
    // though the day comes from the capture.
    minutes = overrideMinutes.value_or(time.hour() * 60 + time.minute());
}

TextChecker::TextChecker(PreflightSettings settingsIn, std::string_view localeIdentifier,
                         PreflightReference referenceIn)
    : settings(std::move(settingsIn)), locale(localeFor(localeIdentifier)), reference(referenceIn) {
    // Only the language part is kept, so "de-AT" and "de" are treated alike by the test in
    // placeholders().
    if (const char* code = locale.getLanguage(); code && *code) language = std::string(code);
    for (const std::string& entry : settings.allow)
        if (auto pattern = wordPattern(entry)) allowed.push_back(std::move(*pattern));
    // The entry is kept as typed next to its pattern, because the finding quotes it. Blank entries
    // yield no pattern and drop out of both lists.
    for (const std::string& entry : settings.deny)
        if (auto pattern = wordPattern(entry)) denied.push_back({entry, std::move(*pattern)});
}

std::optional<TextPattern> TextChecker::wordPattern(std::string_view entry) {
    const std::string_view trimmedEntry = text::trimmedOfBlanks(entry);
    if (trimmedEntry.empty()) return std::nullopt;
    // Lookarounds on letters and numbers take the place of \b, which would fail after an entry
    // ending in punctuation: "C++" is found in "use C++ now". An entry "cat" matches neither
    // "cats" nor "cat5".
    return TextPattern::compile(R"((?<![\p{L}\p{N}]))" + escapedLiteral(trimmedEntry) + R"((?![\p{L}\p{N}]))", true);
}

const std::vector<TextChecker::Rule>& TextChecker::placeholderRules() {
    static const std::vector<Rule> rules = [] {
        const auto rule = [](std::string_view pattern, bool ignoreCase, std::string_view sentence) {
            return Rule{TextPattern::fixed(pattern, ignoreCase), std::string(sentence)};
        };
        return std::vector<Rule>{
            rule(R"(\b(lorem|ipsum|dolor sit amet)\b)", true, "Looks like placeholder text."),
            rule(R"(\b(asdf\w*|qwerty\w*|zxcvb\w*|x{3,})\b)", true, "Looks like typing to fill a field."),
            rule(R"(\b(john|jane) doe\b)", true, "A placeholder name."),
            rule(
                R"(\btest(ing)?[ _-]?(user|account|patient|client|customer|member|person|name|plant|item|entry|data|string|title|message|therapist|doctor|company|product|card|email)s?\b)",
                true, testData),
            rule(R"(\btest(y|er)?[ _-]?\d+\b|^test(y|er)?$)", true, testData),
            rule(R"(^(user|client|patient|customer|member|account|person|item|plant|entry)[ _-]?#?[ ]?\d+$)", true,
                 "A name made of a role and a number: test data."),
            rule(R"(\b(\p{L}+\d+)\s+\1\b)", true, "A name typed twice with a number: test data."),
            rule(R"(\{\{[^{}]*\}\}|\$\{[^{}]*\}|\{\d+\})", false, "A template placeholder that was never filled in."),
            rule(R"(%(\d+\$)?(@|ll?[dux]|[dfi])(?![A-Za-z]))", false, "A format specifier that was never filled in."),
            rule(R"(\(null\)|<null>|<nil>|\bOptional\()", false, missingValue),
            rule(R"(\bundefined\b)", false, missingValue),
            rule(R"(\blocalhost\b|\b127\.0\.0\.1\b|@example\.(com|org|net)\b)", true, "A development address."),
            rule(R"(\bTODO\b\s*[:(]|\bFIXME\b)", false, "A note left for a developer."),
        };
    }();
    return rules;
}

const TextChecker::Rule& TextChecker::nullRule() {
    // Kept out of the list above because it depends on the language. "(null)" and "<null>" have
    // their own rule there and are reported in German too.
    static const Rule rule{TextPattern::fixed(R"(\bnull\b)"), std::string(missingValue)};
    return rule;
}

bool TextChecker::isSystemSymbol(std::string_view name) {
    return std::find(systemSymbols.begin(), systemSymbols.end(), name) != systemSymbols.end();
}

bool TextChecker::AllowedRanges::covers(const TextRange& range) {
    // Built at the first question and then kept, even when empty, so a text in which no rule
    // matches never has the allow list run over it.
    if (!ranges_) {
        ranges_.emplace();
        for (const TextPattern& pattern : checker_.allowed)
            for (const TextMatch& match : pattern.matches(text_)) ranges_->push_back(match.range);
        std::sort(ranges_->begin(), ranges_->end(),
                  [](const TextRange& a, const TextRange& b) { return a.start < b.start; });
        // Each entry holds the furthest end among the matches up to that index. With matches 0–10
        // and 2–4, the range 3–8 lies inside the first, though the last one to start before it
        // ends at 4.
        for (const TextRange& r : *ranges_)
            furthestEnd_.push_back(furthestEnd_.empty() ? r.end : std::max(furthestEnd_.back(), r.end));
    }
    // Of the matches starting at or before the range, the one reaching furthest decides.
    const auto after = std::upper_bound(ranges_->begin(), ranges_->end(), range.start,
                                        [](std::int32_t start, const TextRange& r) { return start < r.start; });
    if (after == ranges_->begin()) return false;
    // One match must cover the range alone: 0–5 and 5–9 side by side do not cover 3–7, because
    // only the first starts early enough and it ends at 5.
    return furthestEnd_[static_cast<std::size_t>(after - ranges_->begin() - 1)] >= range.end;
}

bool TextChecker::isAllowed(const TextRange& range, const icu::UnicodeString& text) const {
    // Each call matches the allow list afresh; for several ranges of one text, a single
    // AllowedRanges does that work once, as in placeholders().
    return AllowedRanges(*this, text).covers(range);
}

bool TextChecker::isLocalizationKey(std::string_view text) {
    if (!localizationKeyPattern().hasMatch(utf16(text))) return false;
    // Without a dot the pattern can only have matched the underscore shape, which needs no check
    // against domains or file names.
    if (text.find('.') == std::string_view::npos) return true;
    if (text.starts_with("www.")) return false;
    std::string_view last;
    // Walks the parts between dots and keeps the last one that is not empty. At the final part dot
    // equals the size, so start moves past the end and the loop stops.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t dot = std::min(text.find('.', start), text.size());
        if (dot > start) last = text.substr(start, dot - start);
        start = dot + 1;
    }
    if (last.empty()) return false;
    // An underscore anywhere, or a capital in the last part, settles it as a key:
    // "home.main_title" and "home.buttonTitle" are accepted before the ending is looked at.
    if (text.find('_') != std::string_view::npos) return true;
    if (std::any_of(last.begin(), last.end(), [](unsigned char c) { return std::isupper(c); })) return true;
    // Short endings read as domains or file types, so "example.com" and "notes.txt" are not keys.
    // "settings.title" passes this test and the next, while "garden.store" is stopped by the
    // ending list.
    if (last.size() < 5) return false;
    std::string lowered(last);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
    return !notKeyEndings().contains(lowered);
}

std::vector<TextFinding> TextChecker::placeholders(std::string_view text, const std::optional<std::string>& type,
                                                   const std::optional<std::string>& label,
                                                   const std::optional<std::string>& identifier) const {
    std::vector<TextFinding> out;
    // Matching works on UTF-16, so match ranges are offsets into this string and not into the
    // UTF-8 text.
    const icu::UnicodeString u = utf16(text);
    // Shared by all the reports below, so the allow list is matched at most once per call.
    AllowedRanges allowedHere(*this, u);
    const auto report = [&](const TextPattern& pattern, const std::string& sentence) {
        for (const TextMatch& match : pattern.matches(u))
            if (!allowedHere.covers(match.range))
                out.push_back({PreflightCheck::placeholder, utf8(u, match.range), sentence});
    };
    // German writes "null" for zero.
    if (language != "de") report(nullRule().pattern, nullRule().sentence);
    for (const Rule& rule : placeholderRules()) report(rule.pattern, rule.sentence);

    if (isLocalizationKey(text)) {
        // Some symbol names have the shape of a key: "chevron.right" ends in five letters that are
        // not in the ending list. The name is excused only on a button or image whose label and
        // identifier both equal it; elsewhere it is reported.
        const bool symbol =
            (type == "Button" || type == "Image") && label == text && identifier == text && isSystemSymbol(text);
        // The allow list must cover the whole key, in UTF-16 units: allowing "settings" does not
        // excuse "settings.title".
        if (!symbol && !allowedHere.covers({0, u.length()}))
            out.push_back({PreflightCheck::placeholder, std::string(text), std::string(keySentence)});
    }
    // These go through the same report step, so a word on both lists is not reported: the allow
    // list wins.
    for (const DeniedWord& denied : this->denied)
        report(denied.pattern, "On the project's deny list (\"" + denied.word + "\").");
    return out;
}

}  // namespace veltrix
