/*
 * Sorts element types, identifiers and texts into those a later run can rely on and those it
 * can't. Types are looked up in fixed sets, identifiers must pass a chain of rejections, and texts
 * are tested for numbers, calendar words and relative words before the phrase search in
 * DateDetector is asked. stablePart builds on isVolatile: it cuts a changing text into pieces and
 * keeps the longest one that does not change.
 */
#include "VeltrixKit/Recording/ElementTraits.h"

#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Recording/DateDetector.h"
#include "VeltrixKit/Recording/SymbolCatalogue.h"
#include "VeltrixKit/Recording/UnicodeText.h"

#include <QRegularExpression>

#include <algorithm>

namespace veltrix::ElementTraits {

namespace {

using Words = std::set<std::string, std::less<>>;

const Words& calendarWords() {
    // May is left out: it is a word of its own too often.
    static const Words words{"monday", "tuesday", "wednesday", "thursday", "friday",   "saturday",
                             "sunday", "january", "february",  "march",    "april",    "june",
                             "july",   "august",  "september", "october",  "november", "december"};
    return words;
}

const Words& relativeWords() {
    static const Words words{"today", "tomorrow", "yesterday", "tonight", "now",
                             "ago",   "morning",  "afternoon", "evening"};
    return words;
}

// The Unicode option widens \d from ASCII to decimal digits of other scripts, so times and dates
// written with those match too.
QRegularExpression unicodePattern(const char* pattern) {
    return QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::UseUnicodePropertiesOption);
}

// Matches anywhere in the text unless the pattern is anchored. The size is passed along because a
// string_view need not end in a null.
bool found(const QRegularExpression& pattern, std::string_view text) {
    if (!pattern.isValid()) return false;
    return pattern.match(QString::fromUtf8(text.data(), qsizetype(text.size()))).hasMatch();
}

bool hasNumber(std::string_view text) {
    const auto characters = UnicodeText::graphemes(text);
    return std::any_of(characters.begin(), characters.end(),
                       [](const std::string& g) { return UnicodeText::isNumber(g); });
}

}  // namespace

const Words& actionable() {
    static const Words types{"Button",   "RadioButton", "Cell",        "Link",      "Switch",      "Toggle",
                             "CheckBox", "PopUpButton", "MenuButton",  "MenuItem",  "Tab",         "SegmentedControl",
                             "Slider",   "Stepper",     "Incrementor", "TextField", "SearchField", "SecureTextField",
                             "TextView"};
    return types;
}

const Words& containers() {
    static const Words types{"ScrollArea", "Group",  "Table",       "Outline", "CollectionView",
                             "List",       "Window", "Application", "Other"};
    return types;
}

// Each of these types is in actionable() as well, so a text field passes both tests.
const Words& textEntry() {
    static const Words types{"TextField", "SearchField", "SecureTextField", "TextView"};
    return types;
}

bool looksLikeSymbolName(std::string_view name) {
    // Anchored at both ends and needs at least one dot: "chevron.right" matches, "plus" and
    // "Chevron.right" do not.
    static const QRegularExpression pattern = unicodePattern(R"(\A[a-z0-9]+(\.[a-z0-9]+)+\z)");
    return found(pattern, name);
}

bool isSymbolName(std::string_view name) {
    // A loaded catalogue has the last word, so a dotted name it lacks is no symbol. The pattern
    // decides only when there is none.
    if (const auto& names = SymbolCatalogue::names()) return names->contains(std::string(name));
    return looksLikeSymbolName(name);
}

bool isVolatileIdentifier(std::string_view identifier) {
    static const QRegularExpression patterns[] = {
        unicodePattern(R"(\d{1,2}:\d{2})"),
        unicodePattern(R"(\d{4}-\d{2}-\d{2})"),
        unicodePattern("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}"),
    };
    return std::any_of(std::begin(patterns), std::end(patterns), [&](const auto& p) { return found(p, identifier); });
}

// Each test can only reject. "settings-row" passes unless an element's label is the same text;
// "row-9:41" fails as volatile and "settings row" fails for its space.
bool isStableIdentifier(const std::optional<std::string>& identifier,
                        const std::vector<AccessibilityElement>& elements) {
    if (!identifier || identifier->empty()) return false;
    if (isSymbolName(*identifier)) return false;
    if (isVolatileIdentifier(*identifier)) return false;
    // An identifier that only repeats a visible text is no identifier of its own.
    if (std::any_of(elements.begin(), elements.end(), [&](const auto& e) { return e.label == identifier; }))
        return false;
    return identifier->find(' ') == std::string::npos;
}

// With loneWordsAreNames, a text that is just "Today" counts as a fixed name, while "Monday" is
// volatile either way. In longer texts both kinds of word make it volatile.
bool isVolatile(std::string_view text, bool loneWordsAreNames) {
    if (hasNumber(text)) return true;
    const std::vector<std::string> words = UnicodeText::runs(UnicodeText::lowercased(text), UnicodeText::isLetter);
    if (words.empty()) return false;
    if (words.size() == 1) {
        if (calendarWords().contains(words.front())) return true;
        return !loneWordsAreNames && relativeWords().contains(words.front());
    }
    for (const auto& word : words)
        if (relativeWords().contains(word) || calendarWords().contains(word)) return true;
    // Gets the text as written, not the lowercased words, because the phrase search knows "May" by
    // its capital.
    return DateDetector::findsDate(text);
}

// "Inbox, 3 unread messages" is cut at the comma and the number; "unread messages" is longer than
// "Inbox" and is returned.
std::optional<std::string> stablePart(std::string_view text) {
    static const Words separators{",", "\u00B7", "\u2022", "|", "(", ")", "[", "]", ":"};
    const std::vector<std::string> pieces = UnicodeText::runs(
        text, [](const std::string& g) { return !UnicodeText::isNumber(g) && !separators.contains(g); });
    std::optional<std::string> longest;
    std::size_t longestLength = 0;
    for (const auto& piece : pieces) {
        std::string kept(text::trimmedOfTypedSpaces(piece));
        if (isVolatile(kept, true)) continue;
        const std::size_t length = UnicodeText::length(kept);
        // Strictly longer, so the first of equally long pieces is kept.
        if (!longest || length > longestLength) {
            longest = std::move(kept);
            longestLength = length;
        }
    }
    if (!longest) return std::nullopt;
    // Asks for two words and more than five characters: "Log out" has seven and passes, "Go on"
    // has five and gives nothing.
    if (text::splitAtAny(*longest, " ").size() >= 2 && longestLength > 5) return longest;
    return std::nullopt;
}

}  // namespace veltrix::ElementTraits
