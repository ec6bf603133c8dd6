#pragma once
// Turns a point clicked on a screen into the element under it and the query
// that finds that element again on a fresh launch.

#include "VeltrixKit/Capture/ScreenGeometry.h"
#include "VeltrixKit/Project/AccessibilityElement.h"
#include "VeltrixKit/Project/ElementQuery.h"

#include <QPointF>
#include <QRectF>

#include <optional>
#include <vector>

namespace veltrix {

// A rectangle holds its left and top edges but not its right and bottom ones.
inline bool holds(const QRectF& rect, QPointF point) {
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() && point.y() < rect.bottom();
}

struct RecordedTarget {
    int index = 0;
    AccessibilityElement element{};
    ElementQuery query{};
    int matchCount = 0;
    bool isFirstMatch = false;

    std::optional<QPointF> tapPoint() const;
    bool usesLabel() const;
    bool isUnique() const { return matchCount == 1; }
    bool isTappable(const ScreenGeometry& geometry) const;
    bool isTextEntry() const;

    bool operator==(const RecordedTarget&) const = default;
};

namespace QueryBuilder {

enum class Purpose { tap, waitFor };

std::optional<RecordedTarget> target(QPointF point, const std::vector<AccessibilityElement>& elements, Purpose purpose);
std::optional<RecordedTarget> target(int index, const std::vector<AccessibilityElement>& elements);
std::vector<ElementQuery> queries(const AccessibilityElement& element,
                                  const std::vector<AccessibilityElement>& elements);

}  // namespace QueryBuilder

}  // namespace veltrix
