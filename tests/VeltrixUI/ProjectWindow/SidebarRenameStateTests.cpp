/*
 * Drives the state behind a sidebar row's rename field without any widget. Return, Escape, a lost
 * focus and a command that commits all typing can each end the rename, and several may arrive for
 * one field, so the first one acts and later ones are ignored. While the field lives it is held in
 * a shared registry of typing in progress, which it must leave when it goes away.
 */
#include "VeltrixUI/ProjectWindow/SidebarRenameState.h"
#include "VeltrixUI/Support/TypingInProgress.h"

#include <gtest/gtest.h>

#include <memory>

using namespace veltrix::ui;

namespace {

struct Calls {
    std::vector<std::string> log;
    // The lambdas keep a pointer to this object, so it must outlive the state that holds them; the
    // tests declare it first.
    SidebarRenameState::Actions actions() {
        return {[this](const std::string& draft) { log.push_back("rename " + draft); },
                [this] { log.push_back("cancel"); }, [this] { log.push_back("done"); }};
    }
};

}  // namespace

TEST(SidebarRenameState, TheFirstTriggerActsAndTheRestDoNothing) {
    using Step = std::function<void(SidebarRenameState&)>;
    const Step typeShop = [](SidebarRenameState& s) { s.setDraft("shop"); };
    const Step submit = [](SidebarRenameState& s) { s.commit(); };
    const Step escape = [](SidebarRenameState& s) { s.cancel(); };
    const Step blur = [](SidebarRenameState& s) { s.focusChanged(false); };
    const Step focus = [](SidebarRenameState& s) { s.focusChanged(true); };
    // Takes no notice of its argument: the commit has to reach the state through the shared
    // registry.
    const Step registry = [](SidebarRenameState&) { TypingInProgress::commit(); };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases{
        {"Return, then the focus leaves", {typeShop, submit, blur}, {"rename shop", "done"}},
        {"Escape after typing", {typeShop, escape, blur, submit}, {"cancel", "done"}},
        {"the focus leaves", {typeShop, focus, blur, escape}, {"rename shop", "done"}},
        {"a command commits all typing", {typeShop, registry, registry, submit}, {"rename shop", "done"}},
        {"untouched", {submit}, {"rename home", "done"}},
    };
    // Each case gets a fresh state with the draft "home". An untouched commit therefore still
    // reports "rename home"; comparing names isn't done at this level.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Calls calls;
        SidebarRenameState state("home", calls.actions());
        for (const auto& step : c.steps) step(state);
        EXPECT_EQ(calls.log, c.log);
        EXPECT_TRUE(state.finished());
    }
}

TEST(SidebarRenameState, ItsTypingIsRegisteredWhileTheFieldLives) {
    Calls calls;
    auto state = std::make_unique<SidebarRenameState>("home", calls.actions());
    EXPECT_TRUE(TypingHeld::shared().any());
    EXPECT_EQ(state->draft(), "home");
    // Deleting the field drops its typing from the registry and calls no action, so the later
    // commit finds nothing.
    state.reset();
    EXPECT_FALSE(TypingHeld::shared().any());
    TypingInProgress::commit();
    EXPECT_TRUE(calls.log.empty());

    // A field taken away by its row is out of the registry before it is deleted.
    SidebarRenameState left("home", calls.actions());
    left.leave();
    EXPECT_FALSE(TypingHeld::shared().any());
    left.commit();
    left.cancel();
    EXPECT_TRUE(calls.log.empty());
}

TEST(SidebarRenameState, AnActionMayEndTheFieldItself) {
    std::unique_ptr<SidebarRenameState> state;
    std::vector<std::string> log;
    // The rename action destroys the state while its commit() is still running. "done" has to
    // follow all the same, so commit() can't rely on its own members after this call. The cancel
    // action is left empty, as this path doesn't use it.
    state = std::make_unique<SidebarRenameState>("home", SidebarRenameState::Actions{[&](const std::string& draft) {
                                                                                         log.push_back(draft);
                                                                                         state.reset();
                                                                                     },
                                                                                     {},
                                                                                     [&] { log.push_back("done"); }});
    state->setDraft("shop");
    state->commit();
    EXPECT_EQ(log, (std::vector<std::string>{"shop", "done"}));
}
