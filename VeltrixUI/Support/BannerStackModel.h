#pragma once
// What a banner stack shows and whether a change slides: the reward on top,
// then the first two banners. The whole list of ids and the reward's identity
// decide whether a change animates; a new route swaps the rows at once.

#include "VeltrixUI/Support/ProjectBanner.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace veltrix::ui {

class BannerStackModel {
public:
    static constexpr int shownBanners = 2;

    struct Change {
        std::vector<ProjectBanner> shown;  // at most two, in list order
        std::optional<QUuid> reward;
        bool animated = false;
    };

    // The first update of a stack only shows what it is given.
    Change update(std::vector<ProjectBanner> banners, std::optional<QUuid> reward, const QString& route);

private:
    bool started_ = false;
    std::vector<QString> ids_;
    std::optional<QUuid> reward_;
    QString route_;
};

}  // namespace veltrix::ui
