#include "VeltrixUI/ProjectWindow/Views/UnsavedBannerStack.h"

#include "VeltrixUI/ProjectWindow/UnsavedBanner.h"
#include "VeltrixUI/Shell/WindowServices.h"
#include "VeltrixUI/Shell/WindowWatch.h"
#include "VeltrixUI/Support/Views/BannerStack.h"

namespace veltrix::ui {

BannerStack* UnsavedBannerStack::make(WindowServices& model, QWidget* parent) {
    auto* stack = new BannerStack(parent);
    stack->setObjectName("unsavedBanner");
    stack->setTrailingSpace(8);
    const auto refresh = [stack, &model] {
        std::vector<ProjectBanner> banners;
        if (auto unsaved = UnsavedBanner::banner(
                UnsavedBanner::facts(model), [&model] { model.revertAll(); }, [&model] { model.saveAll(); }))
            banners.push_back(std::move(*unsaved));
        const auto& route = model.route();
        stack->setBanners(std::move(banners), route ? QString::fromUtf8(route->encoded()) : QString());
    };
    (new WindowWatch(model, model, model, refresh, stack))->refreshNow();
    return stack;
}

}  // namespace veltrix::ui
