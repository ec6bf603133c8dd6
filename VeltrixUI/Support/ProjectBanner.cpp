/*
 * Resolves a banner's fill for one appearance; an explicit tint keeps its own opacity, and only
 * the ink is thinned.
 */
#include "VeltrixUI/Support/ProjectBanner.h"

namespace veltrix::ui {

QColor ProjectBanner::background(Appearance appearance) const {
    if (tint) return color(*tint, appearance);
    QColor fill = color(ink, appearance);
    fill.setAlphaF(0.12f);
    return fill;
}

}  // namespace veltrix::ui
