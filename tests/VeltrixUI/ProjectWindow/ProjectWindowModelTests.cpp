/*
 * Checks the state a project window keeps and the answers it derives from it: what a route change
 * closes, which signals fire, the subtitle, whether a run may start, whose log is shown, and which
 * editors are open. The route is the centre of most of it, as the viewer path, log run, open
 * template and paste target all depend on it. Several parts are shared with the store, such as the
 * sheet, the undo manager and the content of open template documents, so the tests look from both
 * sides. Tests that call reopen() do so after writing files and before using the model, since it
 * replaces the model. Work that fails or outlives the window is driven by holding and releasing
 * the fixture's runner.
 */
#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"

#include "VeltrixUI/Editors/FlowEditorModel.h"
#include "VeltrixUI/PoseImport/PoseLibraryNotice.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/PlainProblem.h"
#include "VeltrixUI/Support/TypingInProgress.h"
#include "VeltrixUI/TemplateDesign/StageController.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

using Model = ProjectWindowModel;

class WindowModelState : public WindowFixtureOf<ProjectWindowModel> {};

TEST_F(WindowModelState, StartsWithTheInitialValues) {
    EXPECT_EQ(model->route(), std::nullopt);
    EXPECT_TRUE(model->path().empty());
    EXPECT_TRUE(model->inspectorShown());
    EXPECT_FALSE(model->runLogShown());
    EXPECT_EQ(model->sidebarVisibility(), SidebarVisibility::all);
    EXPECT_FALSE(model->captureDetailsOpen());
    EXPECT_FALSE(model->poseImport().choosing);
    EXPECT_EQ(model->templatesOpened(), 0);
    EXPECT_EQ(model->stage().fitRule(), StageController::FitRule::bothWays);
    EXPECT_EQ(model->exportStage().fitRule(), StageController::FitRule::bothWays);
    // The store uses the very undo object the fixture owns, compared by address, so project edits
    // land in that one undo history.
    EXPECT_EQ(store->undoManager(), &undo);
}

TEST_F(WindowModelState, ARouteChangeClosesTheViewerAndQuickLookButTheSameRouteKeepsThem) {
    struct Case {
        const char* what;
        std::optional<ContentRoute> next;
        bool keeps;
    };
    // Routes are equal only when both kind and name match, so flow "a" counts as a move away from
    // set "a".
    const Case cases[] = {
        {"the same set", ContentRoute::set("a"), true},
        {"another set", ContentRoute::set("b"), false},
        {"the same name of another kind", ContentRoute::flow("a"), false},
        {"no route", std::nullopt, false},
    };
    for (const Case& c : cases) {
        // Each pass starts again from set "a" with the viewer and Quick Look open, since the pass
        // before may have closed them. The order matters: a route change made after opening them
        // would close them again.
        model->setRoute(ContentRoute::set("a"));
        model->setPath({DetailPage::capture({"a/en-US/phone/light/home"})});
        model->setQuickLook(folder() / "picture.png");
        // Created after the setup, so that it counts only the route change under test.
        QSignalSpy routes(model.get(), &Model::routeChanged);
        model->setRoute(c.next);
        EXPECT_EQ(routes.count(), c.keeps ? 0 : 1) << c.what;
        EXPECT_EQ(model->path().empty(), !c.keeps) << c.what;
        EXPECT_EQ(model->quickLook().has_value(), c.keeps) << c.what;
    }
}

TEST_F(WindowModelState, FieldsTellOnlyRealChangesExceptThoseWithoutEquality) {
    QSignalSpy inspector(model.get(), &Model::inspectorShownChanged);
    // The inspector is shown from the start, so this sets the value it already has and sends
    // nothing. Only the next call counts.
    model->setInspectorShown(true);
    model->setInspectorShown(false);
    EXPECT_EQ(inspector.count(), 1);
    QSignalSpy selection(model.get(), &Model::selectionChanged);
    model->setSelection({{"a", {"x"}}});
    model->setSelection({{"a", {"x"}}});
    EXPECT_EQ(selection.count(), 1);
    // Pending deletions and pose imports cannot be compared with their old value, so every set is
    // told. Here both are set to the empty value they already have, and each still sends one
    // signal.
    QSignalSpy deletion(&model->itemEvents(), &ItemEvents::pendingDeletionChanged);
    QSignalSpy poses(&model->poseImportEvents(), &PoseImportEvents::poseImportChanged);
    model->setPendingDeletion(std::nullopt);
    model->setPoseImport({});
    EXPECT_EQ(deletion.count(), 1);
    EXPECT_EQ(poses.count(), 1);
}

TEST_F(WindowModelState, TheSheetIsTheStores) {
    // The signal comes from the store's files, as the window keeps no sheet of its own. Setting
    // and clearing it through the model therefore gives two changes there.
    QSignalSpy sheets(&filesOf(*store).events(), &FilesEvents::sheetChanged);
    model->setSheet(ProjectSheet{ProjectSheet::Export{}});
    ASSERT_TRUE(store->sheet());
    EXPECT_EQ(store->sheet()->id(), model->sheet()->id());
    model->setSheet(std::nullopt);
    EXPECT_FALSE(store->sheet());
    EXPECT_EQ(sheets.count(), 2);
}

class WindowModelSubtitle : public WindowFixtureOf<ProjectWindowModel> {
protected:
    // The template has to be on disk before reopen(), because the project was already opened once
    // without it.
    WindowModelSubtitle() {
        writeTemplate("listing", "a");
        reopen();
    }
};

TEST_F(WindowModelSubtitle, NamesTheRoutedItemAndSaysWhenAnythingIsUnsaved) {
    struct Case {
        const char* what;
        std::optional<ContentRoute> route;
        bool projectEdited;
        bool templateEdited;
        std::string subtitle;
    };
    const Case cases[] = {
        {"nothing routed, clean", std::nullopt, false, false, ""},
        {"nothing routed, edited", std::nullopt, true, false, "Edited"},
        {"a set, clean", ContentRoute::set("a"), false, false, "a"},
        {"a set, edited", ContentRoute::set("a"), true, false, "a \u00B7 Edited"},
        {"a template document edited alone", ContentRoute::templateNamed("listing"), false, true,
         "listing \u00B7 Edited"},
    };
    for (const Case& c : cases) {
        reopen();
        model->setRoute(c.route);
        if (c.projectEdited) change([](Project& p) { p.output = "elsewhere"; });
        // The editor is opened in every case, so the clean ones also show that an open but
        // unedited document does not count as "Edited".
        TemplateEditorModel& editor = openEditor("listing");
        if (c.templateEdited) {
            Template edited = editor.document()->content();
            // The file was written with source "a", so "b" is a real difference. The project
            // itself stays clean, which shows that a template edit alone is enough.
            edited.sourceSet = "b";
            editor.document()->setContent(edited);
        }
        EXPECT_EQ(model->navigationSubtitle(), c.subtitle) << c.what;
    }
}

class WindowModelRunGate : public WindowFixtureOf<ProjectWindowModel> {};

TEST_F(WindowModelRunGate, CommitsTypingAndPassesWhenNothingStandsInTheWay) {
    bool committed = false;
    const QUuid field = QUuid::createUuid();
    // Text still being typed is not in the project yet. The held callback stands for such a field
    // and has to have run by the time canRun() answers, or a run would use the old value.
    TypingInProgress::hold(field, [&] { committed = true; });
    model->setRoute(ContentRoute::set("a"));
    EXPECT_TRUE(model->canRun());
    // The registry is shared by the whole process and the callback refers to a local variable, so
    // it must be dropped before the test ends.
    TypingInProgress::drop(field);
    EXPECT_TRUE(committed);
    EXPECT_EQ(model->saveError(), std::nullopt);
}

TEST_F(WindowModelRunGate, AProjectThatDidNotLoadHasNoProblemsToRefuseFor) {
    writeFile("project.json", "{ not json");
    reopen();
    ASSERT_FALSE(store->project());
    // Without a project there is nothing to check, so the gate itself passes.
    EXPECT_TRUE(model->canRun());
}

TEST_F(WindowModelRunGate, ProblemsGoIntoTheSaveErrorALineEach) {
    // One problem in each of two sets, with nothing routed: the gate looks at the whole project
    // and not only at the set in front.
    change([](Project& p) {
        p.sets["a"].locales.clear();
        p.sets["b"].devices.clear();
    });
    const auto problems = store->project()->check();
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_FALSE(model->canRun());
    // The lines follow the order of check() and are joined by a line break, with none after the
    // last.
    EXPECT_EQ(model->saveError(), PlainProblem::text(problems[0]) + "\n" + PlainProblem::text(problems[1]));
}

TEST_F(WindowModelRunGate, ARenameWaitingForTheSaveRefusesSilently) {
    store->rename(EditableKind::set, "a", "c");
    // A second reason to refuse, in another set. While "c" is routed the waiting rename is found
    // first and no error is set; with "b" routed the rename no longer counts and the problem is
    // reported.
    change([](Project& p) { p.sets["b"].devices.clear(); });
    model->setRoute(ContentRoute::set("c"));
    EXPECT_FALSE(model->canRun());
    EXPECT_EQ(model->saveError(), std::nullopt);
    model->setRoute(ContentRoute::set("b"));
    EXPECT_FALSE(model->canRun());
    EXPECT_TRUE(model->saveError());
}

TEST_F(WindowModelRunGate, ARunInItsSetupCheckRefusesSilently) {
    runner->hold();
    store->beginRun("a", store->project()->cells("a", {}));
    ASSERT_TRUE(store->isAnyRunActive());
    // The project is broken only after the run has begun. That the error stays empty shows the
    // active run is looked at before the problems.
    change([](Project& p) { p.sets["b"].devices.clear(); });
    EXPECT_FALSE(model->canRun());
    EXPECT_EQ(model->saveError(), std::nullopt);
    store->stopAllRuns();
}

class WindowModelLogRun : public WindowFixtureOf<ProjectWindowModel> {};

TEST_F(WindowModelLogRun, IsTheSetsRunOrTheRunOfTheFlowsTestCell) {
    // A flow that no set's frames use, and so one without a test cell.
    change([](Project& p) { p.flows["spare"] = {FlowStep::launch()}; });
    struct Case {
        const char* what;
        std::optional<ContentRoute> route;
        std::optional<std::string> set;
    };
    const Case cases[] = {
        {"a set", ContentRoute::set("b"), "b"},
        {"a flow the frames of set a use", ContentRoute::flow("main"), "a"},
        {"a flow no frame uses", ContentRoute::flow("spare"), std::nullopt},
        {"a template", ContentRoute::templateNamed("listing"), std::nullopt},
        {"nothing", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        model->setRoute(c.route);
        // Compared by address: logRun() has to give the store's own controller, and null where the
        // route has no run.
        RunController* expected = c.set ? &store->runController(*c.set) : nullptr;
        EXPECT_EQ(model->logRun(), expected) << c.what;
    }
}

class WindowModelShowCapture : public WindowFixtureOf<ProjectWindowModel> {
protected:
    const std::string home = "a/en-US/phone/light/home";
    const std::string list = "a/en-US/phone/light/list";
};

TEST_F(WindowModelShowCapture, OnTheRoutedSetSelectsTheCellAndLeavesTheViewerOpen) {
    model->setRoute(ContentRoute::set("a"));
    // The viewer shows "list" while "home" is asked for, so the last check shows that the page is
    // left open.
    model->setPath({DetailPage::capture({list})});
    // Set "b" has a selection as well, to show that only the routed set's entry is replaced.
    model->setSelection({{"a", {list}}, {"b", {"b/en-US/phone/light/home"}}});
    model->showCapture(home);
    EXPECT_EQ(model->selection().at("a"), std::set<std::string>{home});
    EXPECT_EQ(model->selection().at("b").size(), 1u);
    ASSERT_TRUE(model->pendingReveal());
    EXPECT_EQ(model->pendingReveal()->cell, home);
    EXPECT_EQ(model->path().size(), 1u);
}

TEST_F(WindowModelShowCapture, ElsewhereRoutesToTheSetOnlyWhenTheProjectHasIt) {
    struct Case {
        const char* what;
        std::string id;
        std::optional<ContentRoute> route;
        std::string selected;
    };
    // The set is the first piece of the id that is not empty, so "//b/x" belongs to "b". The id
    // itself is selected just as it was given, slashes included. An empty "selected" marks a case
    // that must change nothing.
    const Case cases[] = {
        {"a set the project has", "b/en-US/phone/light/home", ContentRoute::set("b"), "b/en-US/phone/light/home"},
        {"leading slashes", "//b/x", ContentRoute::set("b"), "//b/x"},
        {"an id without a slash names its set", "b", ContentRoute::set("b"), "b"},
        {"a set the project lacks", "zzz/en-US/phone/light/home", ContentRoute::templateNamed("t"), ""},
        {"an empty id", "", ContentRoute::templateNamed("t"), ""},
        {"slashes alone", "///", ContentRoute::templateNamed("t"), ""},
    };
    for (const Case& c : cases) {
        model->setRoute(ContentRoute::templateNamed("t"));
        model->setSelection({});
        // Cleared along with the selection, or a request left by an earlier case would fail the
        // check that none was made.
        model->setRevealRequest(std::nullopt);
        model->showCapture(c.id);
        EXPECT_EQ(model->route(), c.route) << c.what;
        if (c.selected.empty()) {
            EXPECT_TRUE(model->selection().empty()) << c.what;
            EXPECT_FALSE(model->revealRequest()) << c.what;
        } else {
            EXPECT_EQ(model->selection(), (Model::CellSelection{{"b", {c.selected}}})) << c.what;
            EXPECT_EQ(model->revealRequest()->cell, c.selected) << c.what;
        }
    }
}

class WindowModelSimulatorTask : public WindowFixtureOf<ProjectWindowModel> {};

// Every tool call of the fixture's runner fails: the task names the simulator,
// logs the error on the routed set's run, and lets the simulator go.
TEST_F(WindowModelSimulatorTask, AFailureNamesTheSimulatorLogsOnTheRoutedSetAndReleasesTheClaim) {
    struct Case {
        const char* what;
        std::optional<std::string> udid;
        std::string message;
    };
    // Without an id the message uses the name of the slot's simulator. With one it falls back to
    // the slot's key, "phone".
    const Case cases[] = {
        {"the slot's simulator", std::nullopt, "iPhone couldn't be found or started."},
        {"a given simulator", "0A0A0A0A-0000-0000-0000-000000000001", "phone couldn't be found or started."},
    };
    model->setRoute(ContentRoute::set("b"));
    const DeviceSlot slot = store->project()->devices.at("phone");
    for (const Case& c : cases) {
        // The wait below ends as soon as there is an error, so the message of the case before has
        // to go first.
        model->setSimulatorError(std::nullopt);
        // The log is kept from case to case, so only its growth by one line is compared.
        const std::size_t lines = store->runController("b").runLog().entries().size();
        model->openSimulator("phone", c.udid);
        // The claim is made on the simulator that is really opened. With an id given, that is a
        // slot holding only the id, not the project's slot.
        const DeviceSlot held = c.udid ? DeviceSlot{.udid = c.udid} : slot;
        // The claim is taken before openSimulator() returns, so nothing else can take the
        // simulator while the task has yet to run.
        EXPECT_EQ(claims.holder(held), "Open Simulator is starting it") << c.what;
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->simulatorError().has_value(); })) << c.what;
        EXPECT_EQ(model->simulatorError(), c.message) << c.what;
        EXPECT_EQ(store->runController("b").runLog().entries().size(), lines + 1) << c.what;
        // The claim is already free when the error appears; no further wait is needed.
        EXPECT_EQ(claims.holder(held), std::nullopt) << c.what;
    }
}

TEST_F(WindowModelSimulatorTask, TheClaimIsReleasedWhenTheWindowHasGone) {
    // Keeps the task inside its first tool call, so that the window can go while it is under way.
    runner->hold();
    model->openSimulator("phone");
    const DeviceSlot slot = store->project()->devices.at("phone");
    ASSERT_TRUE(claims.holder(slot));
    // Without this wait the model could be destroyed before the task had reached the runner, and
    // the test would cover a different case.
    ASSERT_TRUE(runner->waitForCall());
    model.reset();
    runner->release();
    // The task ends without its window and must still give the claim back, or the simulator would
    // stay taken for other windows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !claims.holder(slot); }));
}

class WindowModelEditors : public WindowFixtureOf<ProjectWindowModel> {
protected:
    WindowModelEditors() {
        writeTemplate("listing", "a");
        writeTemplate("other", "b");
        reopen();
    }
};

TEST_F(WindowModelEditors, TheStoreReadsTheOpenDocumentsContent) {
    const QUuid id = store->templateNamed("listing")->id;
    // The store has no content to give in two stages: before the window has an editor, and while
    // that editor has not loaded its document. After the load it reads the document with its
    // unsaved edits.
    EXPECT_EQ(store->openTemplateContent(id), std::nullopt);
    TemplateEditorModel& editor = model->templateModel(*store->templateNamed("listing"));
    EXPECT_EQ(store->openTemplateContent(id), std::nullopt);  // not loaded yet
    editor.load();
    Template edited = editor.document()->content();
    edited.sourceSet = "b";
    editor.document()->setContent(edited);
    EXPECT_EQ(store->openTemplateContent(id), edited);
    // The store outlives the window, so it must stop reading editors that went with the model.
    model.reset();
    EXPECT_EQ(store->openTemplateContent(id), std::nullopt);
}

TEST_F(WindowModelEditors, EachLoadCountsAndTheOpenTemplateWaitsForItsDocument) {
    QSignalSpy opened(&model->editorEvents(), &EditorEvents::templatesOpenedChanged);
    model->setRoute(ContentRoute::templateNamed("listing"));
    // Routed but not loaded, the template has no document to act on, so there is no open template
    // yet.
    EXPECT_EQ(model->openTemplate(), nullptr);
    TemplateEditorModel& editor = openEditor("listing");
    EXPECT_EQ(model->openTemplate(), &editor);
    // Loading counts for an editor that is not routed too: "listing" and "other" make two.
    openEditor("other");
    EXPECT_EQ(model->templatesOpened(), 2);
    EXPECT_EQ(opened.count(), 2);
    // A page over the template takes its place, although the route and the loaded editor stay as
    // they were.
    model->setPath({DetailPage::exportFile(QUrl::fromLocalFile("/x.png"))});
    EXPECT_EQ(model->openTemplate(), nullptr);
}

TEST_F(WindowModelEditors, PosesThatChangedRenderTheOpenEditorsAgain) {
    TemplateEditorModel& editor = openEditor("listing");
    QSignalSpy renders(&editor, &TemplateEditorModel::refreshRequested);
    // Takes the poses now on disk as the known ones. The notice that follows finds no difference,
    // so nothing is rendered.
    store->rescanPoses();
    PoseLibraryNotice::shared().post();
    EXPECT_EQ(renders.count(), 0);
    writeFile("poses/Phone/pose.json", "{}");
    PoseLibraryNotice::shared().post();
    ASSERT_EQ(renders.count(), 1);
    // The request asks for no delay, so the new pose shows at once.
    EXPECT_EQ(renders.at(0).at(0).value<std::chrono::milliseconds>(), std::chrono::milliseconds(0));
    // Coming back to the application looks again too.
    writeFile("poses/Tablet/pose.json", "{}");
    // The signal is sent by hand, since the test does not really leave the application and come
    // back.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(renders.count(), 2);
}

TEST_F(WindowModelEditors, ThePasteTargetIsTheEditorOfARoutedFlowThatExists) {
    model->setRoute(ContentRoute::flow("main"));
    FlowEditorModel* target = model->sidebarPasteTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target, &model->flowModel("main"));
    // The editor this window keeps, over its own store.
    EXPECT_EQ(&target->files(), &filesOf(model->store()));
    // The route still names "main", but an editor for a flow the project no longer has must not
    // receive a paste.
    change([](Project& p) { p.flows.erase("main"); });
    EXPECT_EQ(model->sidebarPasteTarget(), nullptr);
    model->setRoute(ContentRoute::set("a"));
    EXPECT_EQ(model->sidebarPasteTarget(), nullptr);
}

}  // namespace
}  // namespace veltrix::ui::testing
