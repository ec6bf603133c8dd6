/*
 * Flattens an accessibility tree into the texts its nodes show and judges whether a text has
 * enough letters to be read as language. The constructor walks each root depth first, adding a
 * node's trimmed label and value before its children, with one shared ancestor stack copied into
 * each item. The text tests go through the UTF-8 by code point and leave the items unchanged.
 */
#include "VeltrixKit/Preflight/ScreenText.h"

#include <QString>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace veltrix {

namespace {

std::optional<std::string> trimmed(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    // The round trip through QString trims Unicode whitespace such as a no-break space, not only
    // ASCII blanks.
    std::string out = QString::fromStdString(*text).trimmed().toStdString();
    if (out.empty()) return std::nullopt;
    return out;
}

bool isMark(UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0; }

// Calls visit(codePoint) for each code point of UTF-8 text; bad bytes come as U+FFFD.
template <class Visit>
void forEachCodePoint(std::string_view text, Visit visit) {
    std::int32_t i = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    while (i < length) {
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        visit(c < 0 ? 0xFFFD : c);
    }
}

void walk(const AccessibilityNode& node, std::vector<int>& ancestors, std::vector<ScreenText::Item>& items) {
    const PreflightProblem::Element element{node.type, node.label, node.value, node.identifier, node.id};
    for (const auto* field : {&node.label, &node.value})
        if (auto text = trimmed(*field)) items.push_back({std::move(*text), element, ancestors});
    // Pushed only after the node's own items are made, so their ancestors end at its parent; the
    // matching pop restores the stack for the next sibling.
    ancestors.push_back(node.id);
    for (const AccessibilityNode& child : node.children) walk(child, ancestors, items);
    ancestors.pop_back();
}

}  // namespace

ScreenText::ScreenText(const std::vector<AccessibilityNode>& nodes) {
    std::vector<int> ancestors;
    for (const AccessibilityNode& node : nodes) walk(node, ancestors, items);
}

std::set<std::string> ScreenText::wordy() const {
    std::set<std::string> out;
    for (const Item& item : items) {
        bool letter = false;
        forEachCodePoint(item.text, [&](UChar32 c) { letter = letter || u_isalpha(c); });
        if (letter) out.insert(item.text);
    }
    return out;
}

int ScreenText::words(std::string_view text) {
    int count = 0;
    int run = 0;
    bool inLetter = false;
    forEachCodePoint(text, [&](UChar32 c) {
        // A combining mark belongs to the character before it.
        if (isMark(c)) return;
        if (u_isalpha(c)) {
            ++run;
            inLetter = true;
            return;
        }
        if (inLetter && run >= 2) ++count;
        run = 0;
        inLetter = false;
    });
    if (inLetter && run >= 2) ++count;
    return count;
}

bool ScreenText::isPhrase(std::string_view text) {
    if (words(text) > 1) return true;
    // Scripts written without spaces form one long run in words(), so four code points from these
    // ranges make a phrase on their own.
    int unspaced = 0;
    forEachCodePoint(text, [&](UChar32 c) {
        if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
            (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x0E00 && c <= 0x0E7F))
            ++unspaced;
    });
    return unspaced >= 4;
}

}  // namespace veltrix
