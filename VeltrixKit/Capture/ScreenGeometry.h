#pragma once
// Where content can be seen on a screen: below an 11% top band, above the tab
// bar or a 4% bottom band.

#include "VeltrixKit/Project/AccessibilityElement.h"
#include "VeltrixKit/Project/ScrollDirection.h"

#include <QPointF>
#include <QRectF>

#include <optional>
#include <utility>
#include <vector>

namespace veltrix {

struct ScreenGeometry {
    QRectF bounds{0, 0, 390, 844};
    std::optional<double> tabBarTop = std::nullopt;

    ScreenGeometry() = default;
    ScreenGeometry(QRectF bounds, std::optional<double> tabBarTop) : bounds(bounds), tabBarTop(tabBarTop) {}
    explicit ScreenGeometry(const std::vector<AccessibilityElement>& elements);

    QRectF visible() const;
    bool shows(const AccessibilityElement& element) const;
    // (from, to) of a swipe that scrolls one step that way.
    std::pair<QPointF, QPointF> swipe(ScrollDirection direction) const;
    bool operator==(const ScreenGeometry&) const = default;
};

}  // namespace veltrix
