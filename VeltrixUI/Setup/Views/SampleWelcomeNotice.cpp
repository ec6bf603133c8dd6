/*
 * Shows one information banner in a banner stack and swaps it for an empty list once it is closed;
 * both states go through the same function, so the flag and the banners change together.
 */
#include "VeltrixUI/Setup/Views/SampleWelcomeNotice.h"

#include "VeltrixUI/Setup/Views/CaptureSetupButton.h"
#include "VeltrixUI/Support/ProjectBanner.h"
#include "VeltrixUI/Support/Views/BannerStack.h"

#include <QVBoxLayout>

namespace veltrix::ui {

SampleWelcomeNotice::SampleWelcomeNotice(OpenProjects& projects, QWidget* parent)
    : QWidget(parent), projects_(projects), banners_(new BannerStack) {
    setObjectName("sampleWelcomeNotice");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->addWidget(banners_);
    show(false);
}

// This overload hides QWidget::show() for the class, so a plain show() on a notice does not
// compile; setVisible(true) still works.
void SampleWelcomeNotice::show(bool dismissed) {
    dismissed_ = dismissed;
    if (dismissed) {
        banners_->setBanners({}, "sample");
        // Without this the closed notice would keep an empty 8-point frame above the template.
        layout()->setContentsMargins(0, 0, 0, 0);
        return;
    }
    ProjectBanner banner;
    banner.id = "sample";
    banner.symbol = "info.circle.fill";
    banner.ink = PaletteColor::statusRunning;
    banner.title = "Make this listing your own";
    banner.detail = "Screenshots are included. Select a frame to edit, or set up capture to make new screenshots.";
    banner.dismiss = [this] { show(true); };
    banner.actions = {BannerAction{
        CaptureSetupButton::title, std::nullopt, false, true, {}, [this] { CaptureSetupButton::open(projects_); }}};
    banners_->setBanners({banner}, "sample");
}

}  // namespace veltrix::ui
