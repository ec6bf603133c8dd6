/*
 * Turns the elements of a screen into a short, ranked list of queries to wait for. suggestions()
 * filters the current elements by type and position, asks candidate() for a query for those that
 * pass, and keeps a query if it matches a single element of the whole screen. Elements absent from
 * the previous screen are tried first, and the full list serves as the fallback when they yield
 * nothing. Sorting comes before the cut to limit, so the best kinds survive it.
 */
#include "VeltrixKit/Recording/WaitForPicker.h"

#include "VeltrixKit/Capture/ScreenGeometry.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Recording/ElementTraits.h"
#include "VeltrixKit/Recording/QueryBuilder.h"
#include "VeltrixKit/Recording/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace veltrix {

// The range 0 to 3 mirrors the enumerators' values; a kind added to Kind needs the upper bound
// raised, or its raw value decodes to nothing.
std::optional<WaitForSuggestion::Kind> WaitForSuggestion::kindFromRawValue(int rawValue) {
    if (rawValue < 0 || rawValue > 3) return std::nullopt;
    return static_cast<Kind>(rawValue);
}

namespace WaitForPicker {

namespace {

using Key = std::tuple<std::optional<std::string>, std::optional<std::string>, std::optional<std::string>>;

// Value and frame are left out, so an element that merely moved or changed its value between
// screens doesn't count as new.
Key key(const AccessibilityElement& e) { return {e.type, e.label, e.identifier}; }

bool isBarOrChrome(const AccessibilityElement& e) {
    if (e.type == "Application" || e.subrole == "AXTabButton" || e.identifier == "BackButton") return true;
    if (e.type == "Slider" && e.label && e.label->find("scroll bar") != std::string::npos) return true;
    return e.type == "Group" && (e.label == "Tab Bar" || e.label == "Toolbar" || e.label == "Nav bar");
}

bool isCandidate(const AccessibilityElement& e, const ScreenGeometry& geometry) {
    if (!e.type || isBarOrChrome(e)) return false;
    if (ElementTraits::isTextEntry(e.type) || e.subrole == "AXSecureTextField") return false;
    if (!e.frame || e.frame->width() <= 0 || e.frame->height() <= 0) return false;
    const QPointF centre = e.frame->center();
    if (!holds(geometry.bounds, centre)) return false;
    if (geometry.tabBarTop && centre.y() >= *geometry.tabBarTop) return false;
    // In the top 11% of the screen only headings are kept: with bounds from 0 to 800 the line is
    // at 88, so a button centred at 60 is dropped and a heading there stays.
    const double visibleTop = geometry.bounds.top() + 0.11 * geometry.bounds.height();
    return !(centre.y() < visibleTop && e.type != "Heading");
}

}  // namespace

std::optional<std::pair<ElementQuery, WaitForSuggestion::Kind>> candidate(
    const AccessibilityElement& element, const std::vector<AccessibilityElement>& current) {
    using Kind = WaitForSuggestion::Kind;
    if (ElementTraits::isStableIdentifier(element.identifier, current)) {
        if (ElementTraits::isContainer(element.type))
            return std::pair{ElementQuery{.identifier = element.identifier}, Kind::identifiedContainer};
        const std::optional<std::string>& text = element.label ? element.label : element.value;
        // Text that varies and has no stable part rules the element out, even though the query
        // would use the identifier alone.
        if (text && ElementTraits::isVolatile(*text, false) && !ElementTraits::stablePart(*text)) return std::nullopt;
        return std::pair{ElementQuery{.identifier = element.identifier}, Kind::identifiedContent};
    }
    if (ElementTraits::isContainer(element.type) || element.type == "Image") return std::nullopt;
    // Length is in graphemes after trimming, so "OK" is too short to wait for and "Done" is long
    // enough.
    if (element.label && UnicodeText::length(text::trimmedOfTypedSpaces(*element.label)) > 2 &&
        !ElementTraits::isVolatile(*element.label, false))
        return std::pair{ElementQuery{.label = element.label, .type = element.type},
                         element.type == "Heading" ? Kind::heading : Kind::label};
    return std::nullopt;
}

std::vector<WaitForSuggestion> suggestions(const std::optional<std::vector<AccessibilityElement>>& previous,
                                           const std::vector<AccessibilityElement>& current, int limit) {
    const ScreenGeometry geometry(current);
    std::set<Key> before;
    // Without a previous screen, before stays empty and all candidates count as fresh.
    if (previous)
        for (const auto& e : *previous) before.insert(key(e));
    std::vector<const AccessibilityElement*> all, fresh;
    for (const auto& e : current) {
        if (!isCandidate(e, geometry)) continue;
        all.push_back(&e);
        if (!before.contains(key(e))) fresh.push_back(&e);
    }
    auto picks = [&](const std::vector<const AccessibilityElement*>& list) {
        std::vector<WaitForSuggestion> out;
        for (const AccessibilityElement* e : list) {
            auto found = candidate(*e, current);
            if (!found) continue;
            if (std::any_of(out.begin(), out.end(), [&](const auto& s) { return s.query == found->first; })) continue;
            // The count runs over current, not the candidates, so a second match on a bar or an
            // off-screen element also disqualifies the query.
            const auto count =
                std::count_if(current.begin(), current.end(), [&](const auto& c) { return found->first.matches(c); });
            if (count != 1) continue;
            out.push_back({found->first, *e, found->second});
        }
        return out;
    };
    std::vector<WaitForSuggestion> chosen = picks(fresh);
    if (chosen.empty()) chosen = picks(all);

    std::vector<std::size_t> order(chosen.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const WaitForSuggestion &x = chosen[a], &y = chosen[b];
        // Kinds rank by enumerator value, so renumbering Kind changes the order of the
        // suggestions.
        if (x.kind != y.kind) return int(x.kind) < int(y.kind);
        if (!x.element.frame || !y.element.frame) return a < b;
        if (std::abs(x.element.frame->top() - y.element.frame->top()) > 4)
            return x.element.frame->top() < y.element.frame->top();
        if (std::abs(x.element.frame->left() - y.element.frame->left()) > 4)
            return x.element.frame->left() < y.element.frame->left();
        return a < b;
    });
    std::vector<WaitForSuggestion> out;
    for (std::size_t i : order) {
        // A limit of zero or less gives an empty list.
        if (int(out.size()) >= limit) break;
        out.push_back(chosen[i]);
    }
    return out;
}

}  // namespace WaitForPicker

}  // namespace veltrix
