/*
 * Picks the element for a clicked point in two stages. The elements under the point are ranked,
 * then each in turn is offered to the lookup by index, which builds candidate queries and counts
 * how many elements on the screen each one matches. The first ranked element that has a query at
 * all wins. The result carries the match count and whether the element is the first match, so a
 * caller can tell when the query is ambiguous.
 */
#include "VeltrixKit/Recording/QueryBuilder.h"

#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Recording/ElementTraits.h"
#include "VeltrixKit/Recording/UnicodeText.h"

#include <algorithm>

namespace veltrix {

std::optional<QPointF> RecordedTarget::tapPoint() const {
    if (!element.frame) return std::nullopt;
    return element.frame->center();
}

// An identifier takes precedence, so a query with both doesn't count as using the label.
bool RecordedTarget::usesLabel() const { return !query.identifier && (query.label || query.labelContains); }

// Judged by the centre, where the tap lands. With a tab bar at 700, a row from 690 to 760 has its
// centre at 725 and is refused, while a tab from 699.5 passes thanks to the one point of
// tolerance.
bool RecordedTarget::isTappable(const ScreenGeometry& geometry) const {
    if (!element.frame) return false;
    const QPointF centre = element.frame->center();
    if (!holds(geometry.bounds, centre)) return false;
    if (!geometry.tabBarTop || centre.y() < *geometry.tabBarTop) return true;
    // Content that starts above the tab bar is covered by it there.
    return element.frame->top() >= *geometry.tabBarTop - 1;
}

bool RecordedTarget::isTextEntry() const {
    return ElementTraits::isTextEntry(element.type) || element.subrole == "AXSecureTextField";
}

namespace QueryBuilder {

// For a tap, actionable elements come before others, then smaller before larger. A 40 by 20 text
// inside a 200 by 50 button has the smaller area, 800 against 10000, so waiting picks the text,
// while a tap picks the button if only that is actionable.
std::optional<RecordedTarget> target(QPointF point, const std::vector<AccessibilityElement>& elements,
                                     Purpose purpose) {
    const ScreenGeometry geometry(elements);
    const bool belowTabBar = geometry.tabBarTop && point.y() >= *geometry.tabBarTop;
    struct Hit {
        int index;
        double area;
        bool actionable;
    };
    std::vector<Hit> hits;
    for (int i = 0; i < int(elements.size()); ++i) {
        const AccessibilityElement& e = elements[std::size_t(i)];
        if (ElementTraits::isContainer(e.type)) continue;
        if (!e.frame || e.frame->width() <= 0 || e.frame->height() <= 0) continue;
        if (!holds(*e.frame, point)) continue;
        // Within the tab bar, content scrolled beneath it also holds the point but isn't what the
        // user sees there.
        if (belowTabBar && e.frame->top() < *geometry.tabBarTop - 1) continue;
        hits.push_back({i, e.frame->width() * e.frame->height(), ElementTraits::isActionable(e.type)});
    }
    // The stable sort keeps screen order between hits that are equal in rank and area.
    std::stable_sort(hits.begin(), hits.end(), [&](const Hit& a, const Hit& b) {
        if (purpose == Purpose::tap && a.actionable != b.actionable) return a.actionable;
        return a.area < b.area;
    });
    for (const Hit& hit : hits)
        if (auto found = target(hit.index, elements)) return found;
    return std::nullopt;
}

// Takes the first candidate that matches exactly one element, otherwise the one with the fewest
// matches; on a tie the earlier stays. Counts of 3, 2 and 2 choose the second. An index out of
// range throws.
std::optional<RecordedTarget> target(int index, const std::vector<AccessibilityElement>& elements) {
    const AccessibilityElement& element = elements.at(std::size_t(index));
    const std::vector<ElementQuery> candidates = queries(element, elements);
    if (candidates.empty()) return std::nullopt;
    const ElementQuery* chosen = nullptr;
    int chosenCount = 0;
    for (const ElementQuery& query : candidates) {
        const int count =
            int(std::count_if(elements.begin(), elements.end(), [&](const auto& e) { return query.matches(e); }));
        if (count == 1) {
            chosen = &query;
            chosenCount = 1;
            break;
        }
        if (!chosen || count < chosenCount) {
            chosen = &query;
            chosenCount = count;
        }
    }
    // A query that matches several elements can still lead to this one if it comes first in the
    // list.
    const auto first =
        std::find_if(elements.begin(), elements.end(), [&](const auto& e) { return chosen->matches(e); });
    return RecordedTarget{index, element, *chosen, chosenCount, first - elements.begin() == index};
}

// The order is the order of preference: identifier before label, and the plain form before the one
// narrowed by type or value. An element with neither a stable identifier nor a usable label gives
// an empty list.
std::vector<ElementQuery> queries(const AccessibilityElement& element,
                                  const std::vector<AccessibilityElement>& elements) {
    std::vector<ElementQuery> out;
    if (ElementTraits::isStableIdentifier(element.identifier, elements)) {
        out.push_back(ElementQuery{.identifier = element.identifier});
        if (element.type) out.push_back(ElementQuery{.identifier = element.identifier, .type = element.type});
    }
    if (element.label && !text::trimmedOfTypedSpaces(*element.label).empty()) {
        const std::string& label = *element.label;
        // A label that may change is never used whole; only its stable part is matched, and
        // without one the label adds no query.
        if (ElementTraits::isVolatile(label, true)) {
            if (auto part = ElementTraits::stablePart(label))
                out.push_back(ElementQuery{.labelContains = *part, .type = element.type});
        } else {
            out.push_back(ElementQuery{.label = label, .type = element.type});
            if (element.value && !ElementTraits::isVolatile(*element.value, true))
                out.push_back(ElementQuery{.label = label, .value = element.value, .type = element.type});
        }
    }
    return out;
}

}  // namespace QueryBuilder

}  // namespace veltrix
