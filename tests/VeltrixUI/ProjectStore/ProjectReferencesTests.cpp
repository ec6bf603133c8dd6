/*
 * Checks how a project's sets, flows, profiles and states are listed, looked up by use, renamed
 * and removed, on small projects held in memory. Lookups return readable labels, while renaming
 * and removing change the project in place. The tests compare whole projects or whole parts of
 * them, so an unwanted change elsewhere fails as surely as a missing one.
 */
#include "TestStore.h"
#include "VeltrixUI/ProjectStore/ProjectReferences.h"

#include <gtest/gtest.h>

using namespace veltrix;
using namespace veltrix::ui;
using veltrix::ui::testing::frame;
using veltrix::ui::testing::sampleProject;
using veltrix::ui::testing::setOf;

TEST(ProjectReferences, NamesAndUsersExactlyAsWritten) {
    Project p = sampleProject();
    p.flows["Main"] = {FlowStep::launch()};
    p.sets["_x"] = setOf({frame("f", "Main")});
    p.sets["B"] = setOf({});
    // Names come in byte order, not alphabetical: B (0x42), then _ (0x5F), then a (0x61).
    EXPECT_EQ(names(p, EditableKind::set), (std::vector<std::string>{"B", "_x", "a", "b"}));
    EXPECT_TRUE(names(p, EditableKind::templateFile).empty());
    // The lookup respects case, so the frame in _x that uses Main is missing here and is the only
    // one found for Main. Labels follow the order of the sets, then of the frames within each.
    EXPECT_EQ(framesUsingFlow(p, "main"),
              (std::vector<std::string>{"a \u203A home", "a \u203A list", "b \u203A home"}));
    EXPECT_EQ(framesUsingFlow(p, "Main"), (std::vector<std::string>{"_x \u203A f"}));
    p.sets["b"].frames[0].state = "cart";
    EXPECT_EQ(framesUsingState(p, "cart"), (std::vector<std::string>{"b \u203A home"}));
    EXPECT_EQ(setsUsingProfile(p, "clean"), (std::vector<std::string>{"a"}));
}

TEST(ProjectReferences, RenamingFollowsEveryReference) {
    struct Case {
        EditableKind kind;
        std::string from;
        std::string to;
        // Makes the expected change by hand on a copy, without calling rename, so the two results
        // are reached independently.
        std::function<void(Project&)> expected;
    };
    const Case cases[] = {
        {EditableKind::set, "a", "c",
         [](Project& p) {
             p.sets["c"] = p.sets["a"];
             p.sets.erase("a");
         }},
        {EditableKind::flow, "main", "start",
         [](Project& p) {
             p.flows["start"] = p.flows["main"];
             p.flows.erase("main");
             for (auto& [n, s] : p.sets)
                 for (auto& f : s.frames)
                     if (f.flow == "main") f.flow = "start";
         }},
        {EditableKind::profile, "clean", "plain",
         [](Project& p) {
             // The expected profile is blank, so this row holds only while the sample's clean
             // profile is blank too.
             p.profiles["plain"] = {};
             p.profiles.erase("clean");
             p.sets["a"].profile = "plain";
         }},
        {EditableKind::state, "cart", "basket",
         [](Project& p) {
             p.states["basket"] = p.states["cart"];
             p.states.erase("cart");
             p.sets["b"].frames[0].state = "basket";
         }},
        {EditableKind::templateFile, "a", "z", [](Project&) {}},
    };
    for (const Case& c : cases) {
        Project p = sampleProject();
        p.sets["b"].frames[0].state = "cart";
        // This frame uses a flow other than main, so renaming main to start must leave it alone.
        // It is added before the copy is taken, so both sides have it.
        p.sets["b"].frames.push_back(frame("other", "elsewhere"));
        Project expected = p;
        c.expected(expected);
        rename(p, c.kind, c.from, c.to);
        EXPECT_EQ(p, expected) << c.from;
    }
}

TEST(ProjectReferences, RemovingClearsOptionalReferencesOnly) {
    Project p = sampleProject();
    p.sets["b"].frames[0].state = "ghost";  // a reference without an entry
    Project removed = p;
    remove(removed, EditableKind::state, "ghost");
    // The reference is cleared even though the project has no state called ghost.
    EXPECT_EQ(removed.sets["b"].frames[0].state, std::nullopt);
    remove(removed, EditableKind::profile, "clean");
    EXPECT_EQ(removed.sets["a"].profile, std::nullopt);
    EXPECT_FALSE(removed.profiles.contains("clean"));

    Project flowGone = p;
    remove(flowGone, EditableKind::flow, "main");
    EXPECT_FALSE(flowGone.flows.contains("main"));
    // A frame's flow isn't cleared as its state is: the frames go on naming main after the flow
    // has gone.
    EXPECT_EQ(flowGone.sets, p.sets);
    Project setGone = p;
    remove(setGone, EditableKind::set, "a");
    EXPECT_EQ(setGone.sets.size(), 1u);
    EXPECT_EQ(setGone.flows, p.flows);
    Project same = p;
    remove(same, EditableKind::templateFile, "a");
    // Projects hold no entries for templates, so removing one changes nothing here, just as
    // renaming one does above.
    EXPECT_EQ(same, p);
}
