#include "VeltrixKit/Capture/ScreenGeometry.h"

#include <algorithm>

namespace veltrix {

ScreenGeometry::ScreenGeometry(const std::vector<AccessibilityElement>& elements) {
    auto app = std::find_if(elements.begin(), elements.end(),
                            [](const AccessibilityElement& e) { return e.type == "Application"; });
    if (app != elements.end() && app->frame) {
        bounds = *app->frame;
    } else if (!elements.empty() && elements.front().frame) {
        bounds = *elements.front().frame;
    }
    std::optional<double> top;
    for (const AccessibilityElement& element : elements) {
        if (element.subrole != "AXTabButton" || !element.frame) continue;
        const double y = element.frame->normalized().top();
        top = top ? std::min(*top, y) : y;
    }
    // Tab buttons in the upper half are a strip of tabs, not the bar at the bottom.
    if (top && *top > bounds.center().y()) tabBarTop = top;
}

QRectF ScreenGeometry::visible() const {
    const double top = bounds.top() + 0.11 * bounds.height();
    const double bottom = tabBarTop ? *tabBarTop : bounds.bottom() - 0.04 * bounds.height();
    return {bounds.left(), top, bounds.width(), std::max(bottom - top, 0.0)};
}

bool ScreenGeometry::shows(const AccessibilityElement& element) const {
    if (!element.frame || element.frame->width() <= 0 || element.frame->height() <= 0) return false;
    const QRectF area = visible();
    const QRectF& frame = *element.frame;
    if (frame.height() >= area.height()) {
        const QPointF c = frame.center();
        return area.left() <= c.x() && c.x() < area.right() && area.top() <= c.y() && c.y() < area.bottom();
    }
    const QRectF grown = area.adjusted(-1, -1, 1, 1);
    return frame.left() >= grown.left() && frame.right() <= grown.right() && frame.top() >= grown.top() &&
           frame.bottom() <= grown.bottom();
}

std::pair<QPointF, QPointF> ScreenGeometry::swipe(ScrollDirection direction) const {
    const QRectF area = visible();
    const double x = area.center().x();
    const double mid = area.center().y();
    const double offset = area.height() / 4;
    const QPointF lower(x, mid + offset), upper(x, mid - offset);
    return direction == ScrollDirection::down ? std::pair{lower, upper} : std::pair{upper, lower};
}

}  // namespace veltrix
