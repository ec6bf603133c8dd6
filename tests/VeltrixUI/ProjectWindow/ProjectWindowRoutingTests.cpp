/*
 * Checks how the window moves between a project's items and what follows from where it is.
 * Requests such as reveal, openFlow and openListing set the route first and then hand a detail to
 * the place they lead to: a selection and a reveal request, a selected row, or the set a template
 * should show. If the target is missing from the project, the tests expect either no change or a
 * plain fallback. Other tests read values derived from the route, such as cells, export context
 * and panes. The last ones cover editors, which the window makes on first request and keeps while
 * routes and file names change.
 */
#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"

#include "VeltrixUI/Editors/FlowEditorModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

using Model = ProjectWindowModel;

class WindowNavigation : public WindowFixtureOf<ProjectWindowModel> {
protected:
    const std::string home = "a/en-US/phone/light/home";
};

TEST_F(WindowNavigation, ARevealOfASetTheProjectLacksChangesNothing) {
    // Route, viewer and selection are all filled in first, so that a change to any of them would
    // be seen.
    model->setRoute(ContentRoute::set("b"));
    model->setPath({DetailPage::capture({"b/en-US/phone/light/home"})});
    model->setSelection({{"b", {"b/en-US/phone/light/home"}}});
    model->reveal("zzz", "zzz/en-US/phone/light/home");
    EXPECT_EQ(model->route(), ContentRoute::set("b"));
    EXPECT_EQ(model->path().size(), 1u);
    EXPECT_EQ(model->selection(), (Model::CellSelection{{"b", {"b/en-US/phone/light/home"}}}));
    EXPECT_FALSE(model->revealRequest());
}

TEST_F(WindowNavigation, RevealingTheSameCellTwiceMakesTwoPendingRequests) {
    model->setRoute(ContentRoute::set("a"));
    // The viewer is open on the very cell that is revealed. It closes even so, because a reveal is
    // meant to show the cell in the grid.
    model->setPath({DetailPage::capture({home})});
    model->reveal("a", home);
    EXPECT_TRUE(model->path().empty());
    EXPECT_EQ(model->selection().at("a"), std::set<std::string>{home});
    const auto first = model->pendingReveal();
    ASSERT_TRUE(first);
    // A request is marked done by its id and not by its cell. The second reveal gets a new id, so
    // it is pending again although the cell is the same.
    model->setRevealDone(first->id);
    EXPECT_FALSE(model->pendingReveal());
    model->reveal("a", home);
    const auto second = model->pendingReveal();
    ASSERT_TRUE(second);
    EXPECT_NE(second->id, first->id);
    EXPECT_EQ(second->cell, home);
}

TEST_F(WindowNavigation, ARevealWithoutACellRoutesAndKeepsTheSelection) {
    model->setSelection({{"b", {"b/en-US/phone/light/home"}}});
    model->reveal("b");
    EXPECT_EQ(model->route(), ContentRoute::set("b"));
    EXPECT_EQ(model->selection().at("b").size(), 1u);
    // With no cell given there is nothing to scroll to, so no request is made and the selection
    // made earlier in "b" stays.
    EXPECT_FALSE(model->revealRequest());
}

TEST_F(WindowNavigation, TheCellsAreTheRoutedSetsAndTheSelectedOnesInMatrixOrder) {
    // The id "a/gone" matches no cell of the set. It stays in the selection but drops out of
    // selectedCells(), which gives two of the three.
    model->setSelection({{"a", {"a/en-US/phone/light/list", home, "a/gone"}}});
    model->setRoute(ContentRoute::templateNamed("listing"));
    EXPECT_TRUE(model->cells().empty());
    EXPECT_TRUE(model->selectedCells().empty());
    model->setRoute(ContentRoute::set("a"));
    EXPECT_EQ(model->setName(), "a");
    ASSERT_EQ(model->cells().size(), 2u);
    const auto picked = model->selectedCells();
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[0].id(), home);
    EXPECT_EQ(picked[1].id(), "a/en-US/phone/light/list");
    EXPECT_FALSE(model->currentCell());  // two selected, no viewer
    // With the viewer in front its page decides the current cell, even though two cells are still
    // selected.
    model->setPath({DetailPage::capture({home})});
    ASSERT_TRUE(model->currentCell());
    EXPECT_EQ(model->currentCell()->id(), home);
}

TEST_F(WindowNavigation, TheFirstRouteIsTheRestoredOneTheSamplesListingOrTheFirstSetByName) {
    struct Case {
        const char* what;
        bool isSample;
        bool hasListing;
        std::optional<Project> project;  // none: project.json broken
        std::optional<ContentRoute> restored;
        std::optional<ContentRoute> first;
    };
    Project setless = sampleProject();
    setless.sets.clear();
    Project later = sampleProject();
    // The sets are ordered by name and "0" comes before "a", so this copy of "b" becomes the first
    // one.
    later.sets["0-early"] = later.sets["b"];
    const Case cases[] = {
        {"restored", true, true, sampleProject(), ContentRoute::flow("main"), ContentRoute::flow("main")},
        {"the sample with a listing", true, true, sampleProject(), std::nullopt,
         ContentRoute::templateNamed("listing")},
        {"the sample without one", true, false, sampleProject(), std::nullopt, ContentRoute::set("a")},
        {"another project with a listing", false, true, sampleProject(), std::nullopt, ContentRoute::set("a")},
        {"the first set by name", false, false, later, std::nullopt, ContentRoute::set("0-early")},
        {"no sets", false, false, setless, std::nullopt, std::nullopt},
        {"no project", false, false, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // The folder is shared by all passes, so the listing of an earlier case has to go before
        // the project is opened again.
        std::filesystem::remove_all(folder() / "templates");
        if (c.hasListing) writeTemplate("listing", "a");
        if (c.project)
            write(*c.project);
        else
            writeFile("project.json", "{ not json");
        reopen();
        // The sample is the same folder spelled with a trailing ".", so it has to be recognised as
        // a place and not by comparing the text of the paths.
        const std::filesystem::path sample = c.isSample ? folder() / "." : folder() / "elsewhere";
        // Set after reopen(), which makes a new model without this hook.
        model->sampleFolder = [sample] { return sample; };
        EXPECT_EQ(model->firstRoute(c.restored), c.first) << c.what;
    }
}

TEST_F(WindowNavigation, TheExportContextFollowsTheRoute) {
    writeTemplate("listing", "b");
    writeTemplate("blank", std::nullopt);
    reopen();
    // The context names the set the template's editor shows, so both editors are loaded before the
    // routes are tried.
    openEditor("listing");
    openEditor("blank");
    struct Case {
        const char* what;
        std::optional<ContentRoute> route;
        std::optional<Model::ExportContext> context;
    };
    const Case cases[] = {
        {"a set", ContentRoute::set("a"), Model::ExportContext{"a", std::nullopt}},
        {"a template showing a set", ContentRoute::templateNamed("listing"), Model::ExportContext{"b", "listing"}},
        // A template without a source opens on the first set that fits it.
        {"a template of no set", ContentRoute::templateNamed("blank"), Model::ExportContext{"a", "blank"}},
        {"a template the store lacks", ContentRoute::templateNamed("gone"), std::nullopt},
        {"a flow", ContentRoute::flow("main"), std::nullopt},
        {"nothing", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        model->setRoute(c.route);
        EXPECT_EQ(model->exportContext(), c.context) << c.what;
    }
}

TEST_F(WindowNavigation, PanesFollowTheRouteAndTheViewer) {
    struct Case {
        const char* what;
        std::optional<ContentRoute> route;
        bool viewer;
        bool inspector;
        bool runLog;
    };
    // The viewer takes away the run log but not the inspector. With nothing routed the inspector
    // can still be toggled; of these routes only the profile has none.
    const Case cases[] = {
        {"a set", ContentRoute::set("a"), false, true, true},
        {"a set under the viewer", ContentRoute::set("a"), true, true, false},
        {"a flow", ContentRoute::flow("main"), false, true, true},
        {"a profile", ContentRoute::profile("clean"), false, false, false},
        {"a template", ContentRoute::templateNamed("listing"), false, true, false},
        {"nothing", std::nullopt, false, true, false},
    };
    for (const Case& c : cases) {
        model->setRoute(c.route);
        model->setPath(c.viewer ? std::vector<DetailPage>{DetailPage::capture({home})} : std::vector<DetailPage>{});
        EXPECT_TRUE(model->hasColumns()) << c.what;
        EXPECT_EQ(model->hasInspector(), c.inspector) << c.what;
        EXPECT_EQ(model->canToggleRunLog(), c.runLog) << c.what;
    }
    // Without a loaded project even a set's route gives neither columns nor a run log.
    writeFile("project.json", "{ not json");
    reopen();
    model->setRoute(ContentRoute::set("a"));
    EXPECT_FALSE(model->hasColumns());
    EXPECT_FALSE(model->canToggleRunLog());
}

TEST_F(WindowNavigation, AFlowOpensAtItsFailingStepOrJustTakesFocus) {
    change([](Project& p) {
        // wait(1) stands at rows 1 and 3 with wait(2) between them, so the checks can tell a match
        // by position from a match by content.
        p.flows["main"] = {FlowStep::launch(), FlowStep::wait(1), FlowStep::wait(2), FlowStep::wait(1)};
        p.flows["other"] = {FlowStep::launch()};
    });
    const CaptureReport::FailingStep atThird{"main", 3, FlowStep::wait(1)};
    // The failing step names "main" itself, and that wins over the "other" passed in. Rows count
    // from zero, and row 3 still holds wait(1), so it is chosen over the equal step in row 1.
    model->openFlow("other", atThird);
    EXPECT_EQ(model->route(), ContentRoute::flow("main"));
    FlowEditorModel& main = model->flowModel("main");
    EXPECT_EQ(main.selectedRow(), main.rows()[3].id);
    EXPECT_TRUE(main.wantsFocus());

    // The index no longer holds the step: the first equal one is chosen.
    model->openFlow("main", CaptureReport::FailingStep{std::nullopt, 2, FlowStep::wait(1)});
    EXPECT_EQ(main.selectedRow(), main.rows()[1].id);

    // The failing flow was renamed since: the given flow opens with nothing selected.
    model->openFlow("other", CaptureReport::FailingStep{"renamed", 1, FlowStep::wait(1)});
    EXPECT_EQ(model->route(), ContentRoute::flow("other"));
    EXPECT_EQ(model->flowModel("other").selectedRow(), std::nullopt);
    EXPECT_TRUE(model->flowModel("other").wantsFocus());
}

TEST_F(WindowNavigation, AListingOpensOnTheSetAtOnceOrWhenItsEditorComesOnScreen) {
    writeTemplate("listing", "a");
    writeTemplate("other", "a");
    reopen();
    // No template has this name, so the window stays where it was, with no route.
    model->openListing("gone", "b");
    EXPECT_EQ(model->route(), std::nullopt);

    model->openListing("listing", "b");
    EXPECT_EQ(model->route(), ContentRoute::templateNamed("listing"));
    TemplateEditorModel& later = model->templateModel(*store->templateNamed("listing"));
    // The editor has no document yet, so the wish is kept in preferredSet. load() then takes "b"
    // over the "a" written in the file.
    EXPECT_EQ(later.preferredSet, "b");
    later.load();
    EXPECT_EQ(later.setName(), "b");

    // This editor is already loaded, so the set changes at once and no wish is left behind to
    // override a later choice.
    TemplateEditorModel& showing = openEditor("other");
    model->openListing("other", "b");
    EXPECT_EQ(showing.setName(), "b");
    EXPECT_EQ(showing.preferredSet, std::nullopt);
}

TEST_F(WindowNavigation, EditorsAreKeptPerTemplateAndFollowTheirFile) {
    writeTemplate("listing", "a");
    reopen();
    WindowMemory::TemplateView remembered;
    remembered.set = "a";
    remembered.appearance = veltrix::Appearance::dark;
    // Has to come before the editor is first asked for, as the remembered view is handed over when
    // the editor is made.
    model->setRestoredTemplates({{"listing", remembered}});
    const auto file = *store->templateNamed("listing");
    TemplateEditorModel& editor = model->templateModel(file);
    ASSERT_TRUE(editor.restoring);
    EXPECT_EQ(editor.restoring->appearance, veltrix::Appearance::dark);

    // The copy differs only in its name and keeps its id, which is how the window finds the editor
    // it already has.
    auto renamed = file;
    renamed.name = "shelf";
    QSignalSpy files(&editor, &TemplateEditorModel::fileChanged);
    EXPECT_EQ(&model->templateModel(renamed), &editor);
    EXPECT_EQ(editor.file(), renamed);
    EXPECT_EQ(&model->templateModel(renamed), &editor);
    // The second request passes the same file again, so only the first one counts as a change.
    EXPECT_EQ(files.count(), 1);
    model->setRoute(ContentRoute::set("a"));
    EXPECT_EQ(&model->templateModel(renamed), &editor);
    // The key is still "listing" although the editor was handed "shelf": neither the store nor the
    // file on disk was renamed here.
    EXPECT_EQ(model->openTemplateModels(), (std::map<std::string, TemplateEditorModel*>{{"listing", &editor}}));
}

}  // namespace
}  // namespace veltrix::ui::testing
