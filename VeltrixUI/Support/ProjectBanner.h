#pragma once
// One banner above a screen's content: a symbol, a title, an optional second
// line, trailing controls and an optional close button. Rows are known by
// `id`; a banner whose texts change keeps its row.

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/Tips.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace veltrix::ui {

struct BannerAction {
    QString title{};
    std::optional<QString> symbol{};
    bool prominent = false;
    bool enabled = true;
    QString help{};
    std::function<void()> perform{};
    // Shown once, as a popover above the control.
    std::optional<Tip> tip{};
};

struct ProjectBanner {
    QString id{};
    QString symbol{};
    PaletteColor ink = PaletteColor::statusRunning;
    QString title{};
    std::optional<QString> detail{};
    // Behind Show Details…: the files and the system's own words the detail leaves out.
    std::optional<QString> details{};
    // None: the ink at 12 % opacity.
    std::optional<PaletteColor> tint{};
    // Only when set does the row carry a close button.
    std::function<void()> dismiss{};
    std::vector<BannerAction> actions{};

    QColor background(Appearance appearance) const;
};

}  // namespace veltrix::ui
