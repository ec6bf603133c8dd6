/*
 * Works out the reward banner's layout choice and the geometry of its fan of captures, without
 * painting anything. Card width follows from the aspect, and the frame's width and each card's
 * transform build on it with the same step and margin, so these must change together.
 */
#include "VeltrixUI/RunControl/RewardBanner.h"

#include <algorithm>
#include <cmath>

namespace veltrix::ui {

RewardLayout::Kind RewardLayout::choose(double offered, const std::array<double, 3>& idealWidths) {
    for (std::size_t i = 0; i < order.size(); ++i)
        if (idealWidths[i] <= offered) return order[i];
    return order.back();
}

namespace CaptureFan {

double aspect(const std::optional<QSizeF>& firstThumbnail) {
    // Written as a negated comparison so that a NaN height is refused too.
    if (!firstThumbnail || !(firstThumbnail->height() > 0) || !std::isfinite(firstThumbnail->width()))
        return unknownAspect;
    return firstThumbnail->width() / firstThumbnail->height();
}

double cardWidth(double aspect) { return cardHeight * aspect; }

// At aspect 0.5 a card is 50 wide and a step 26, so three captures need 50 + 2 × 26 = 102, and so
// do five.
double frameWidth(int captures, double aspect) {
    const int cards = std::clamp(captures, 0, shownCards);
    const double w = cardWidth(aspect);
    return cards >= 2 ? w + stepShare * w * (cards - 1) : w;
}

double width(int captures, double aspect) { return frameWidth(captures, aspect) + 2 * sideMargin; }

QTransform card(int k, int captures, double aspect) {
    const double w = cardWidth(aspect);
    // A single capture stands upright.
    const double angle = captures == 1 ? angles[1] : angles[static_cast<std::size_t>(std::clamp(k, 0, 2))];
    // About the middle of the bottom edge, then to the frame's bottom-leading corner and k steps right.
    QTransform placed;
    placed.translate(sideMargin + k * stepShare * w + w / 2, frameHeight);
    placed.rotate(angle);
    placed.translate(-w / 2, -cardHeight);
    return placed;
}

std::vector<int> paintOrder(int captures) {
    switch (std::clamp(captures, 0, shownCards)) {
    case 0: return {};
    case 1: return {0};
    case 2: return {0, 1};
    default: return {0, 2, 1};
    }
}

}  // namespace CaptureFan
}  // namespace veltrix::ui
