/*
 * Keeps a stack of at most one banner in step with the window. One closure works out the facts
 * about unsaved work afresh and replaces the whole list; it runs once at the start and again
 * whenever the watch calls it. It holds references to the objects passed in, so these must outlive
 * the stack.
 */
#include "VeltrixUI/ProjectWindow/Views/UnsavedBannerStack.h"

#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/ProjectStore/TemplatesStore.h"
#include "VeltrixUI/ProjectWindow/UnsavedBanner.h"
#include "VeltrixUI/Shell/MenuState.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Shell/WindowWatch.h"
#include "VeltrixUI/Support/Views/BannerStack.h"

namespace veltrix::ui {

BannerStack* UnsavedBannerStack::make(WindowState& state, ProjectStore& store, UnsavedWork& work, RunRequests& runs,
                                      EditorModels& editors, WindowCommands& commands, QWidget* parent) {
    auto* stack = new BannerStack(parent);
    stack->setObjectName("unsavedBanner");
    stack->setTrailingSpace(8);
    const auto refresh = [stack, &state, &store, &work, &runs, &editors, &commands] {
        // Starts empty on each refresh, so when there is no unsaved banner an empty list goes to
        // the stack.
        std::vector<ProjectBanner> banners;
        if (auto unsaved = UnsavedBanner::banner(
                UnsavedBanner::facts(work, runs, state, store, editors), [&commands] { commands.revertAll(); },
                [&commands] { commands.saveAll(); }))
            banners.push_back(std::move(*unsaved));
        const auto& route = state.route();
        // Without a route the second argument is a null string.
        stack->setBanners(std::move(banners), route ? QString::fromUtf8(route->encoded()) : QString());
    };
    (new WindowWatch(state, filesOf(store), templatesOf(store), runsOf(store), editors, runs, refresh, stack))
        ->refreshNow();
    return stack;
}

}  // namespace veltrix::ui
