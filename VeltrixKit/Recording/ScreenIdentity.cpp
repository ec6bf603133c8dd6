/*
 * Reduces each read to a set of keys and compares the sets by the share they have in common. One
 * comparison takes every element, the other first filters out what isn't content. Because they are
 * sets, repeated elements with the same key count once.
 */
#include "VeltrixKit/Recording/ScreenIdentity.h"

#include <algorithm>
#include <set>

namespace veltrix::ScreenIdentity {

namespace {

using Keys = std::set<std::string>;

// An element with neither label nor identifier isn't content either, as nothing would tell it
// apart from others of its type.
bool isContent(const AccessibilityElement& e) {
    if (e.subrole == "AXTabButton" || e.identifier == "BackButton" || e.type == "Application") return false;
    if (e.type == "Slider" && e.label && e.label->find("scroll bar") != std::string::npos) return false;
    if (e.type == "Group" && (e.label == "Tab Bar" || e.label == "Toolbar" || e.label == "Nav bar")) return false;
    return e.label || e.identifier;
}

template <class Keep>
Keys keys(const std::vector<AccessibilityElement>& elements, Keep keep) {
    Keys out;
    for (const auto& e : elements)
        if (keep(e)) out.insert(key(e));
    return out;
}

// Dividing by the larger set makes extra elements on either side count: 9 shared keys of 9 and 12
// give 0.75. Both sets empty would divide zero by zero, so callers rule that out first.
double overlap(const Keys& a, const Keys& b) {
    std::size_t shared = 0;
    for (const auto& k : a) shared += b.count(k);
    return double(shared) / double(std::max(a.size(), b.size()));
}

}  // namespace

std::string key(const AccessibilityElement& e) {
    return e.type.value_or("") + "|" + e.label.value_or("") + "|" + e.identifier.value_or("");
}

bool sameScreen(const std::vector<AccessibilityElement>& a, const std::vector<AccessibilityElement>& b) {
    auto every = [](const AccessibilityElement&) { return true; };
    const Keys x = keys(a, every), y = keys(b, every);
    // An empty read proves nothing, so even two empty reads don't count as the same screen.
    if (x.empty() || y.empty()) return false;
    return overlap(x, y) >= 0.9;
}

bool sameContent(const std::vector<AccessibilityElement>& a, const std::vector<AccessibilityElement>& b) {
    const Keys x = keys(a, isContent), y = keys(b, isContent);
    // Here two screens without content do match, but one with and one without don't.
    if (x.empty() || y.empty()) return x == y;
    return overlap(x, y) >= 0.85;
}

}  // namespace veltrix::ScreenIdentity
