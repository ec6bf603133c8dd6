// The window's editing commands over a store of a test's own folder: the
// undo step each makes, where the window goes afterwards, and what a set's
// rename carries along.

#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectWindow/NewSetModel.h"
#include "VeltrixUI/TemplateDesign/NewTemplateModel.h"
#include "tests/VeltrixUI/ProjectWindow/CommandFixture.h"

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

using Route = ContentRoute;

class WindowEditing : public CommandFixture {};

// Each row runs against a freshly opened project. made must hold after the command and fail after
// one undo, so every command has to be exactly one step of its own.
TEST_F(WindowEditing, EachCommandIsOneNamedStepAndShowsWhatItMade) {
    struct Case {
        const char* undoName;
        std::function<void(ProjectWindowModel&)> command;
        // The route set before the command, then the one expected after it. They are equal where a
        // command should leave the window in place, as a frame's rename does.
        Route shown;
        Route after;
        // Whether the new item's name is left open for typing. When true, renaming() must equal
        // the after route; when false it must be empty.
        bool renaming;
        std::function<bool(const ProjectStore&)> made;
    };
    const Route main = Route::flow("main");
    const Case cases[] = {
        {"New Flow", [](auto& m) { m.add(EditableKind::flow); }, main, Route::flow("untitled-flow"), true,
         [](auto& t) { return holds(t, EditableKind::flow, "untitled-flow"); }},
        {"New Profile", [](auto& m) { m.add(EditableKind::profile); }, main, Route::profile("untitled-profile"), true,
         [](auto& t) { return holds(t, EditableKind::profile, "untitled-profile"); }},
        {"New Capture State", [](auto& m) { m.add(EditableKind::state); }, main, Route::state("untitled-state"), true,
         [](auto& t) { return holds(t, EditableKind::state, "untitled-state"); }},
        {"New Set", [](auto& m) { m.addSet("c", setOf({frame("home")})); }, main, Route::set("c"), false,
         [](auto& t) { return holds(t, EditableKind::set, "c"); }},
        {"Create Template", [](auto& m) { m.createTemplate("look", "a"); }, main, Route::templateNamed("look"), false,
         [](auto& t) { return holds(t, EditableKind::templateFile, "look"); }},
        {"Duplicate Set", [](auto& m) { m.duplicate(EditableKind::set, "b"); }, main, Route::set("b-copy"), true,
         [](auto& t) { return holds(t, EditableKind::set, "b-copy"); }},
        {"Duplicate Capture State", [](auto& m) { m.duplicate(EditableKind::state, "cart"); }, main,
         Route::state("cart-copy"), true, [](auto& t) { return holds(t, EditableKind::state, "cart-copy"); }},
        {"Rename Flow", [](auto& m) { m.rename(EditableKind::flow, "main", "start"); }, main, Route::flow("start"),
         false, [](auto& t) { return holds(t, EditableKind::flow, "start") && !holds(t, EditableKind::flow, "main"); }},
        {"Delete Capture State",
         [](auto& m) {
             // Confirmed directly, without a pending deletion set first. The sample's only state
             // goes, so the route moves to set a.
             m.confirmDelete({EditableKind::state, "cart", m.store().deletion(EditableKind::state, "cart")});
         },
         Route::state("cart"), Route::set("a"), false, [](auto& t) { return !holds(t, EditableKind::state, "cart"); }},
        {"Rename Frame", [](auto& m) { m.renameFrame("list", "start", "a"); }, main, main, false,
         [](auto& t) { return t.project()->sets.at("a").frames[1].name == "start"; }},
    };
    for (const Case& c : cases) {
        reopen();
        // The stack is emptied so that the name read below can come only from this round's edit or
        // command.
        undo.removeAll();
        model->setRoute(c.shown);
        // Hidden beforehand so that it shows which command opens it: Create Template is the only
        // row expected to.
        model->setInspectorShown(false);
        // An edit made just before the command, which the command must not join.
        Project edited = *store->project();
        // Had the command joined this edit, the single undo below would take the bundle ID back as
        // well, and the last check would fail.
        edited.app.bundleID = "org.example.edited";
        store->setProject(edited);

        c.command(*model);
        EXPECT_TRUE(c.made(*store)) << c.undoName;
        EXPECT_EQ(undo.undoActionName().toStdString(), c.undoName);
        EXPECT_EQ(model->route(), c.after) << c.undoName;
        EXPECT_EQ(model->renaming(), c.renaming ? std::optional(c.after) : std::nullopt) << c.undoName;
        EXPECT_EQ(model->inspectorShown(), std::string(c.undoName) == "Create Template") << c.undoName;

        undo.undo();
        EXPECT_FALSE(c.made(*store)) << c.undoName;
        EXPECT_EQ(store->project()->app.bundleID, "org.example.edited") << c.undoName;
    }
}

TEST_F(WindowEditing, UndoingANewFlowLeavesARouteTheWindowFallsBackFrom) {
    model->add(EditableKind::flow);
    ASSERT_EQ(model->route(), Route::flow("untitled-flow"));
    undo.undo();
    EXPECT_FALSE(has(EditableKind::flow, "untitled-flow"));
    // Nothing here moves the route when the flow goes. fallbackRoute only answers where to go, and
    // setting the route is left to whoever asks.
    EXPECT_EQ(model->fallbackRoute(*model->route()), Route::flow("main"));
}

// For these two kinds add() opens a form instead of making an item, so the undo stack must still
// be empty at the end.
TEST_F(WindowEditing, NewSetAndNewTemplateOpenTheirSheetsPresetFromTheShownSet) {
    struct Case {
        EditableKind kind;
        std::optional<Route> shown;
        // The set the form should start from. Only a shown set provides one; a shown template or
        // no route at all gives none.
        std::optional<std::string> preset;
    };
    const Case cases[] = {
        {EditableKind::set, Route::set("b"), "b"},
        {EditableKind::set, Route::templateNamed("look"), std::nullopt},
        {EditableKind::templateFile, Route::set("b"), "b"},
        {EditableKind::templateFile, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // Cleared each round, so that the sheet found below is the one this add() opened and not
        // the last round's.
        store->setSheet(std::nullopt);
        model->setRoute(c.shown);
        model->add(c.kind);
        ASSERT_TRUE(store->sheet());
        if (c.kind == EditableKind::set) {
            const auto& sheet = std::get<ProjectSheet::NewSet>(store->sheet()->sheet);
            // Without a shown set the form starts from the first set by name.
            EXPECT_EQ(sheet.model->framesFrom(), c.preset.value_or("a"));
        } else {
            // Unlike the new set's form, this one stays without a choice when no set is shown.
            // std::get throws if the sheet is of another kind, which also fails the test.
            EXPECT_EQ(std::get<ProjectSheet::NewTemplate>(store->sheet()->sheet).model->current(), c.preset);
        }
    }
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(WindowEditing, NothingIsAddedWithoutALoadedProject) {
    // Text that doesn't parse leaves the store without a project after reopen(), and add() then
    // has to do nothing for every kind, the two that open sheets included.
    writeFile("project.json", "{ not json");
    reopen();
    for (EditableKind kind : EditableKinds::allCases) model->add(kind);
    EXPECT_FALSE(store->sheet());
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(model->route(), std::nullopt);
}

TEST_F(WindowEditing, ARefusedTemplateNameOrAMissingSourceSetCreatesNothing) {
    writeTemplate("look", templateOf({"home"}));
    reopen();
    // Refused because names are compared without regard to case and look exists. The next call has
    // a free name but a set that isn't in the project.
    model->createTemplate("Look", "a");
    model->createTemplate("fresh", "nowhere");
    EXPECT_EQ(names(EditableKind::templateFile), std::vector<std::string>{"look"});
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(model->route(), std::nullopt);
}

TEST_F(WindowEditing, ARenamedSetTakesItsSelectionTileHeightTemplatesAndRouteAlongAndOneUndoBringsThemBack) {
    writeTemplate("for-a", templateOf({"home"}, "a"));
    writeTemplate("for-b", templateOf({"home"}, "b"));
    reopen();
    model->setRoute(Route::set("a"));
    // The ids under a begin with the set's name and have to follow the rename. "elsewhere" has no
    // such prefix and must come through unchanged, as must all of b's entry.
    model->setSelection({{"a", {"a/en-US/phone/light/home", "elsewhere"}}, {"b", {"b/en-US/phone/light/home"}}});
    model->setTileHeight({{"a", 300}});
    // Asking for the editor opens for-a's document before the rename; for-b is left unopened on
    // purpose, for the check on it below.
    ASSERT_EQ(editor("for-a").setName(), "a");
    // A template edit just before the rename stays its own step.
    editTemplate("for-a");
    // Taken after the edit and before the rename, as the measure of what one undo must bring back.
    const Template edited = contentOf("for-a");

    // The typed name is trimmed first, the no-break space at its end included, so the set becomes
    // plain "c".
    ASSERT_TRUE(model->rename(EditableKind::set, "a", " \tc\u00A0"));
    EXPECT_EQ(undo.undoActionName(), "Rename Set");
    // The rename opened the other template's document without putting its editor on screen.
    const TemplateEditorModel& other = model->templateModel(*store->templateNamed("for-b"));
    EXPECT_TRUE(other.document());
    EXPECT_FALSE(other.isShowing());
    EXPECT_TRUE(has(EditableKind::set, "c"));
    EXPECT_EQ(model->route(), Route::set("c"));
    // Both the key and the prefix change: a/en-US/phone/light/home becomes
    // c/en-US/phone/light/home.
    const ProjectWindowModel::CellSelection renamed{{"c", {"c/en-US/phone/light/home", "elsewhere"}},
                                                    {"b", {"b/en-US/phone/light/home"}}};
    EXPECT_EQ(model->selection(), renamed);
    EXPECT_EQ(model->tileHeight(), (std::map<std::string, double>{{"c", 300}}));
    EXPECT_EQ(contentOf("for-a").sourceSet, "c");
    // Only templates whose source is the renamed set are rewritten; for-b was looked at and left
    // alone.
    EXPECT_EQ(contentOf("for-b").sourceSet, "b");
    EXPECT_EQ(editor("for-a").setName(), "c");

    undo.undo();
    EXPECT_TRUE(has(EditableKind::set, "a"));
    EXPECT_EQ(model->route(), Route::set("a"));
    EXPECT_EQ(model->selection(), (ProjectWindowModel::CellSelection{{"a", {"a/en-US/phone/light/home", "elsewhere"}},
                                                                     {"b", {"b/en-US/phone/light/home"}}}));
    EXPECT_EQ(model->tileHeight(), (std::map<std::string, double>{{"a", 300}}));
    // The undo takes back the new source set but keeps the edit made just before the rename, which
    // shows that the two are separate steps.
    EXPECT_EQ(contentOf("for-a"), (Template{[&] {
                  Template back = edited;
                  back.sourceSet = "a";
                  return back;
              }()}));
    EXPECT_EQ(editor("for-a").setName(), "a");

    undo.redo();
    EXPECT_EQ(model->route(), Route::set("c"));
    EXPECT_EQ(model->selection(), renamed);
    EXPECT_EQ(model->tileHeight(), (std::map<std::string, double>{{"c", 300}}));
    EXPECT_EQ(contentOf("for-a").sourceSet, "c");
    // Undone a second time because a redo has to leave a step that again restores the route and
    // tile heights, not just the project.
    undo.undo();
    EXPECT_EQ(model->route(), Route::set("a"));
    EXPECT_EQ(model->tileHeight(), (std::map<std::string, double>{{"a", 300}}));
}

TEST_F(WindowEditing, AWindowThatChecksItsRouteOnEveryChangeFollowsARenameAndItsUndo) {
    // As the window does: off an item that is gone, at once.
    QObject::connect(&filesOf(*store).events(), &FilesEvents::workingChanged, model.get(), [this] {
        const auto route = model->route();
        const auto item = route ? EditableKinds::editable(*route) : std::nullopt;
        // Runs on each change to the store, also in the middle of a rename. If the route still
        // named the old item once the dust settled, this would send b's rename to set a instead of
        // z. Routes without an editable item are left alone.
        if (item && !has(item->first, item->second)) model->setRoute(model->fallbackRoute(*route));
    });
    // Sorts before both main and start, so a route that fell back to the first flow can be told
    // from one that was restored.
    change([](Project& p) { p.flows["early"] = {FlowStep::launch()}; });
    struct Case {
        EditableKind kind;
        std::string current;
        std::string renamed;
        // A set's undo takes the route back; others leave it to the fallback, the first by name.
        Route afterUndo;
        // For the flow, undo removes start and the route falls back to early. Redo then renames
        // main while early is shown, and since early still exists the route stays there.
        Route afterRedo;
    };
    const Case cases[] = {
        {EditableKind::set, "b", "z", Route::set("b"), Route::set("z")},
        {EditableKind::flow, "main", "start", Route::flow("early"), Route::flow("early")},
    };
    for (const Case& c : cases) {
        model->setRoute(EditableKinds::route(c.kind, c.current));
        ASSERT_TRUE(model->rename(c.kind, c.current, c.renamed));
        EXPECT_EQ(model->route(), EditableKinds::route(c.kind, c.renamed)) << c.renamed;
        undo.undo();
        EXPECT_EQ(model->route(), c.afterUndo) << c.renamed;
        undo.redo();
        EXPECT_EQ(model->route(), c.afterRedo) << c.renamed;
        undo.undo();
        EXPECT_EQ(model->route(), c.afterUndo) << c.renamed;
    }
}

// No row reopens the project, so a step recorded by any of them would also show in the rows after
// it.
TEST_F(WindowEditing, AnUnchangedOrRefusedRenameRecordsNothing) {
    struct Case {
        EditableKind kind;
        std::string current;
        std::string typed;
        // What rename() returns. Typing the current name with spaces around it counts as success,
        // although nothing changes and nothing is recorded.
        bool answer;
        std::optional<std::string> problem;
    };
    const Case cases[] = {
        {EditableKind::profile, "clean", " clean ", true, std::nullopt},
        {EditableKind::set, "a", "B", false, "There's already a set called \u201CB\u201D."},
        {EditableKind::flow, "main", "two\nlines", false,
         "\u201Ctwo\nlines\u201D can't be a name. Use letters, digits, hyphens, underscores and dots."},
        {EditableKind::set, "a", std::string(300, 'x'), false,
         "A set's name can't be longer than 241 characters here: the names of the files named after it would pass "
         "the 255 a disk allows."},
    };
    for (const Case& c : cases) {
        model->setRoute(EditableKinds::route(c.kind, c.current));
        // Puts the window in the state of a name being typed. The field must close whether the
        // name is accepted or refused, with the reason kept in renameProblem().
        model->setRenaming(EditableKinds::route(c.kind, c.current));
        model->setRenameProblem(std::nullopt);
        EXPECT_EQ(model->rename(c.kind, c.current, c.typed), c.answer) << c.typed;
        EXPECT_EQ(model->renameProblem(), c.problem) << c.typed;
        EXPECT_EQ(model->renaming(), std::nullopt) << c.typed;
        EXPECT_EQ(model->route(), EditableKinds::route(c.kind, c.current)) << c.typed;
        EXPECT_FALSE(undo.canUndo()) << c.typed;
    }
}

TEST_F(WindowEditing, ARenameDuringARunIsRefusedWithItsReason) {
    // The runner holds the run open, and waitForCall() makes sure the run has reached it. Without
    // both, the run might not have started or might be over when the rename is tried.
    runner->hold();
    store->beginRun("a", store->project()->cells("a", {}));
    ASSERT_TRUE(runner->waitForCall());
    // The run is of set a, yet a profile can't be renamed either: the refusal covers what captures
    // are named after, not just the set being run.
    EXPECT_FALSE(model->rename(EditableKind::profile, "clean", "q"));
    EXPECT_EQ(model->renameProblem(), "Rename it once the run has finished: its captures are named after it.");
    EXPECT_TRUE(has(EditableKind::profile, "clean"));
    // The held run would otherwise still be active when the fixture is torn down.
    store->stopAllRuns();
}

TEST_F(WindowEditing, AFrameRenameFollowsIntoTheTemplatesThatFrameItsSet) {
    struct Case {
        const char* what;
        // Decides between the two outcomes. If b also has a frame called home, listing must keep
        // that name for b, so a gets a copy, listing-a, with start in it. If only a has it,
        // listing itself is changed and no copy is made.
        bool otherSetHasTheFrame;
        std::vector<std::string> templates;
        std::set<std::string> listing;              // its frames afterwards
        std::optional<std::set<std::string>> copy;  // listing-a's frames, when one is made
    };
    const Case cases[] = {
        {"shared with b", true, {"listing", "listing-a"}, {"home"}, std::set<std::string>{"start"}},
        {"a's alone", false, {"listing"}, {"start"}, std::nullopt},
    };
    for (const Case& c : cases) {
        Project project = sampleProject();
        project.sets["a"] = setOf({frame("home")}, "clean");
        project.sets["b"] = setOf({frame(c.otherSetHasTheFrame ? "home" : "other")});
        write(project);
        // Made without a source set, unlike for-a and for-b in the set rename's test, so the
        // template isn't tied to either set.
        writeTemplate("listing", templateOf({"home"}));
        reopen();
        // The arguments are the current name, the new name and then the set, which is easy to get
        // wrong with three strings in a row.
        model->renameFrame("home", "start", "a");
        EXPECT_EQ(store->project()->sets.at("a").frames[0].name, "start") << c.what;
        EXPECT_EQ(names(EditableKind::templateFile), c.templates) << c.what;
        const auto frames = [&](const std::string& name) {
            std::set<std::string> keys;
            for (const auto& [key, style] : contentOf(name).frames) keys.insert(key);
            return keys;
        };
        EXPECT_EQ(frames("listing"), c.listing) << c.what;
        // The copy is read only in the row that expects one, as there is no listing-a in the
        // other.
        if (c.copy) {
            EXPECT_EQ(frames("listing-a"), *c.copy) << c.what;
        }
        EXPECT_EQ(undo.undoActionName(), "Rename Frame");
        // One undo must restore the frame's name, the template's key and the list of templates, so
        // that no copy is left behind.
        undo.undo();
        EXPECT_EQ(store->project()->sets.at("a").frames[0].name, "home") << c.what;
        EXPECT_EQ(frames("listing"), std::set<std::string>{"home"}) << c.what;
        EXPECT_EQ(names(EditableKind::templateFile), std::vector<std::string>{"listing"}) << c.what;
    }
}

TEST_F(WindowEditing, AFrameRenameThatATemplateAlreadyUsesIsRefusedBeforeAnythingChanges) {
    // Its third picture, "start", shows the capture "list" again.
    Template listing = templateOf({"home", "list", "start"});
    listing.order = {"home", "list", "start"};
    listing.frames["start"].capture = "list";
    writeTemplate("listing", listing);
    reopen();
    // No frame of the set is called start; the clash is with the template's own key, found after
    // the leading spaces are trimmed. Renaming home there would give the template two frames under
    // one key.
    model->renameFrame("home", "  start", "a");
    EXPECT_EQ(model->renameProblem(),
              "The template listing already has a frame called \u201Cstart\u201D, so home can't take that name.");
    EXPECT_EQ(store->project()->sets.at("a").frames[0].name, "home");
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(WindowEditing, ADeletedShownItemGivesWayToTheNextOrThePrevious) {
    Project project = sampleProject();
    // With the sample's main, the flows in order are main, x, y, z. Deleting the shown y goes on
    // to z, while deleting z, the last, goes back to y. Deleting x while y is shown moves nothing.
    for (const char* name : {"x", "y", "z"}) project.flows[name] = {FlowStep::launch()};
    write(project);
    struct Case {
        Route shown;
        EditableKind kind;
        std::string deleted;
        Route after;
    };
    const Case cases[] = {
        {Route::flow("y"), EditableKind::flow, "y", Route::flow("z")},
        {Route::flow("z"), EditableKind::flow, "z", Route::flow("y")},
        {Route::flow("y"), EditableKind::flow, "x", Route::flow("y")},
        {Route::state("cart"), EditableKind::state, "cart", Route::set("a")},
        // Frames still use it: the store refuses and the route stays.
        {Route::flow("main"), EditableKind::flow, "main", Route::flow("main")},
    };
    for (const Case& c : cases) {
        // The deletions are never saved, so reading the folder again brings back the flows that
        // earlier rows removed.
        reopen();
        model->setRoute(c.shown);
        model->setPendingDeletion(PendingDeletion{c.kind, c.deleted, store->deletion(c.kind, c.deleted)});
        // The pending deletion is cleared in every row, also when the store refuses because main
        // is in use.
        model->confirmDelete(*model->pendingDeletion());
        EXPECT_EQ(model->pendingDeletion(), std::nullopt);
        EXPECT_EQ(model->route(), c.after) << c.deleted;
    }
}

TEST_F(WindowEditing, TheFallbackOfAMissingItemIsTheFirstOfItsKindElseTheFirstRoute) {
    // Sets, flows, profiles and states fall back within their kind as long as it has an item. An
    // export, a device or a template that is gone leads to set a, the first route; no template was
    // written here.
    const std::pair<Route, Route> cases[] = {
        {Route::profile("gone"), Route::profile("clean")},
        {Route::flow("gone"), Route::flow("main")},
        {Route::set("gone"), Route::set("a")},
        {Route::state("gone"), Route::state("cart")},
        {Route::state(""), Route::set("a")},
        {Route::exportNamed("gone"), Route::set("a")},
        {Route::devices("gone"), Route::set("a")},
        {Route::templateNamed("gone"), Route::set("a")},
    };
    for (const auto& [missing, fallback] : cases) EXPECT_EQ(model->fallbackRoute(missing), fallback) << missing.name;
}

TEST_F(WindowEditing, TheFinderShowsOnlyWhatIsOnDisk) {
    writeTemplate("look", templateOf({"home"}));
    writeFile("captures/a/manifest.json", "{}");
    writeFile("states/cart/state.json", "{}");
    reopen();
    // Exists only in the unsaved project, so it has no file to show yet, unlike look, which was
    // written before reopen().
    model->createTemplate("fresh", "a");
    // Also unsaved: the folder on disk keeps the old name until a save, so c has to be looked up
    // as captures/a.
    ASSERT_TRUE(model->rename(EditableKind::set, "a", "c"));
    // Refers to a folder by its path. Although that folder exists, and is the very one shown for
    // cart, a state that refers to it this way gets no location.
    change([&](Project& p) { p.states["outside"] = StateReference{(folder() / "states/cart").string()}; });
    struct Case {
        EditableKind kind;
        std::string name;
        std::optional<std::filesystem::path> location;
    };
    const Case cases[] = {
        {EditableKind::templateFile, "look", folder() / "templates/look.json"},
        {EditableKind::templateFile, "fresh", std::nullopt},
        {EditableKind::templateFile, "gone", std::nullopt},
        // Called a at the last save, its captures are still there.
        {EditableKind::set, "c", folder() / "captures/a"},
        {EditableKind::set, "b", std::nullopt},
        {EditableKind::state, "cart", folder() / "states/cart"},
        {EditableKind::state, "gone", std::nullopt},
        {EditableKind::state, "outside", std::nullopt},
        {EditableKind::flow, "main", std::nullopt},
        {EditableKind::profile, "clean", std::nullopt},
    };
    // Flows and profiles are entries in the project and have no file of their own, so both give
    // nothing, as do names that don't exist and set b, which has no captures.
    for (const Case& c : cases) EXPECT_EQ(model->finderPath(c.kind, c.name), c.location) << c.name;
}

}  // namespace
}  // namespace veltrix::ui::testing
