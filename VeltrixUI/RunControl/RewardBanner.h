#pragma once
// The reward banner after an all-green run, as values: the reward with the
// actions its host wires, the choice among its three layouts by width, and
// the geometry of its fan of up to three tilted captures.

#include "VeltrixUI/RunControl/RunEnding.h"

#include <QSizeF>
#include <QTransform>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace veltrix::ui {

struct RewardBanner {
    RunReward reward;
    // Empty: no "Open listing".
    std::function<void()> openListing;
    std::function<void()> exportCaptures;
    std::function<void()> dismiss;
};

namespace RewardLayout {

enum class Kind { wide, medium, narrow };
inline constexpr std::array<Kind, 3> order{Kind::wide, Kind::medium, Kind::narrow};

// The first whose ideal width fits the offered width; the last when none does.
Kind choose(double offered, const std::array<double, 3>& idealWidths);

}  // namespace RewardLayout

// Sizes in points. Cards stand with their bottom-leading corners together,
// each turned about the middle of its bottom edge and moved a step right.
namespace CaptureFan {

inline constexpr int shownCards = 3;
inline constexpr double cardHeight = 100;
inline constexpr double frameHeight = 116;
inline constexpr double stepShare = 0.52;
inline constexpr double unknownAspect = 0.46;
// 100 × sin 10°: what a turned card reaches past the frame on either side.
inline constexpr double sideMargin = 17.364817766693033;
inline constexpr std::array<double, 3> angles{-10, 0, 10};

// Of the first thumbnail, when it has a height; else 0.46.
double aspect(const std::optional<QSizeF>& firstThumbnail);
double cardWidth(double aspect);
// The frame's width without the side margins: one card and a step per further card.
double frameWidth(int captures, double aspect);
// With the side margins.
double width(int captures, double aspect);
// Card k's placement: its rectangle is (0, 0, cardWidth, cardHeight).
QTransform card(int k, int captures, double aspect);
// Back to front: the middle card on top, the third above the first.
std::vector<int> paintOrder(int captures);

}  // namespace CaptureFan

}  // namespace veltrix::ui
