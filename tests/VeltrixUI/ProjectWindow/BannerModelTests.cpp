/*
 * Checks the two models behind the project window's banners without any widget. The first turns a
 * set of facts and two callbacks into at most one banner, so its tests feed facts in and read the
 * text, colour and buttons that come out. The second keeps state between calls: each update is
 * compared with the one before to decide whether the change is animated, so its steps form one
 * sequence and can't be reordered or run alone.
 */
#include "VeltrixUI/ProjectWindow/UnsavedBanner.h"
#include "VeltrixUI/Support/BannerStackModel.h"

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

ProjectBanner banner(const QString& id, const QString& title = "t") {
    ProjectBanner made;
    made.id = id;
    made.title = title;
    return made;
}

// Comparing ids alone, in order, lets a step change a banner's title and still expect the same
// list.
std::vector<QString> ids(const std::vector<ProjectBanner>& banners) {
    std::vector<QString> all;
    for (const auto& shown : banners) all.push_back(shown.id);
    return all;
}

TEST(UnsavedBanner, FollowsTheUnsavedStateProblemsAndWaits) {
    struct Case {
        UnsavedBanner::Facts facts;
        bool shown;
        QString symbol;
        std::optional<QString> detail;
        bool saveEnabled;
        QString saveHelp;
    };
    const std::string blocked = "Save first: store's captures move to their new names when you save.";
    const std::string waits = "Save to see store's captures here: they move to their new names when you save.";
    // The detail line has one place and several claimants. The first save problem wins over a
    // blocked run, and a blocked run wins over a waiting listing. Only save problems change the
    // symbol and disable Save; the other two leave both as they are.
    const std::vector<Case> cases{
        {{}, false, {}, {}, false, {}},
        {{.hasUnsavedChanges = true}, true, "pencil.circle.fill", std::nullopt, true, ""},
        {{.hasUnsavedChanges = true, .saveProblems = {"One.", "Two."}, .runBlocked = blocked},
         true,
         "exclamationmark.triangle.fill",
         "One.",
         false,
         "One.\nTwo."},
        {{.hasUnsavedChanges = true, .runBlocked = blocked, .listingWaits = waits},
         true,
         "pencil.circle.fill",
         QString::fromStdString(blocked),
         true,
         ""},
        {{.hasUnsavedChanges = true, .listingWaits = waits},
         true,
         "pencil.circle.fill",
         QString::fromStdString(waits),
         true,
         ""},
    };
    for (const Case& c : cases) {
        const auto shown = UnsavedBanner::banner(c.facts, {}, {});
        // Asserted, not expected, because the checks below read through the optional.
        ASSERT_EQ(shown.has_value(), c.shown);
        if (!shown) continue;
        EXPECT_EQ(shown->id, "unsaved");
        EXPECT_EQ(shown->title, "Unsaved changes");
        EXPECT_EQ(shown->symbol, c.symbol);
        EXPECT_EQ(shown->ink, c.facts.saveProblems.empty() ? PaletteColor::statusRunning : PaletteColor::statusFailed);
        EXPECT_EQ(shown->detail, c.detail);
        EXPECT_FALSE(shown->dismiss);
        ASSERT_EQ(shown->actions.size(), 2u);
        EXPECT_EQ(shown->actions[0].title, "Revert");
        EXPECT_TRUE(shown->actions[0].enabled);
        EXPECT_EQ(shown->actions[1].title, "Save");
        EXPECT_EQ(shown->actions[1].enabled, c.saveEnabled);
        // The help joins every problem with a line break, while the detail holds just the first:
        // "One.\nTwo." against "One."
        EXPECT_EQ(shown->actions[1].help, c.saveHelp);
    }
}

TEST(UnsavedBanner, ButtonsCallRevertAndSave) {
    std::vector<std::string> calls;
    const auto shown = UnsavedBanner::banner(
        {.hasUnsavedChanges = true}, [&] { calls.push_back("revert"); }, [&] { calls.push_back("save"); });
    ASSERT_TRUE(shown);
    // Pressed in the opposite order to the buttons, so swapped callbacks would show up as revert
    // before save.
    shown->actions[1].perform();
    shown->actions[0].perform();
    EXPECT_EQ(calls, (std::vector<std::string>{"save", "revert"}));
}

TEST(BannerStackModel, ShowsTwoAndAnimatesWhenTheWholeListOfIdsChanges) {
    BannerStackModel stack;
    const QUuid reward = QUuid::createUuid();
    struct Step {
        std::vector<ProjectBanner> banners;
        std::optional<QUuid> reward;
        QString route;
        std::vector<QString> shown;
        bool animated;
    };
    // Each row is judged against the row above it. Row 3 still shows a and b but animates, because
    // the full list shrank from three ids to two. Row 2 changes only a title and does not. Row 7
    // has new ids yet stays still, since the route changed with them.
    const std::vector<Step> steps{
        {{banner("a"), banner("b"), banner("c")}, {}, "store", {"a", "b"}, false},  // first showing
        {{banner("a"), banner("b"), banner("c", "new text")}, {}, "store", {"a", "b"}, false},
        {{banner("a"), banner("b")}, {}, "store", {"a", "b"}, true},  // the hidden third went
        {{banner("b"), banner("c")}, {}, "store", {"b", "c"}, true},
        {{banner("b"), banner("c")}, reward, "store", {"b", "c"}, true},  // the reward arrives
        {{banner("b"), banner("c")}, reward, "store", {"b", "c"}, false},
        {{banner("d")}, reward, "other", {"d"}, false},  // a new route applies at once
        {{banner("d")}, {}, "other", {"d"}, true},       // the reward goes
        {{}, {}, "other", {}, true},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        const auto change = stack.update(step.banners, step.reward, step.route);
        EXPECT_EQ(ids(change.shown), step.shown) << i;
        EXPECT_EQ(change.animated, step.animated) << i;
        EXPECT_EQ(change.reward, step.reward) << i;
    }
}

}  // namespace
}  // namespace veltrix::ui
