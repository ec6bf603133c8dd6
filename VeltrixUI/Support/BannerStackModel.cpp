/*
 * Compares each update with the one before to decide on animation, then cuts the list to the rows
 * that fit.
 */
#include "VeltrixUI/Support/BannerStackModel.h"

namespace veltrix::ui {

BannerStackModel::Change BannerStackModel::update(std::vector<ProjectBanner> banners, std::optional<QUuid> reward,
                                                  const QString& route) {
    std::vector<QString> ids;
    ids.reserve(banners.size());
    for (const ProjectBanner& banner : banners) ids.push_back(banner.id);
    Change change;
    // Must run before the stored state is overwritten below. Hidden banners count too: going from
    // a, b, c to a, b, d animates although the same two rows show.
    change.animated = started_ && route == route_ && (ids != ids_ || reward != reward_);
    started_ = true;
    ids_ = std::move(ids);
    reward_ = reward;
    route_ = route;
    if (banners.size() > shownBanners) banners.resize(shownBanners);
    change.shown = std::move(banners);
    change.reward = reward;
    return change;
}

}  // namespace veltrix::ui
