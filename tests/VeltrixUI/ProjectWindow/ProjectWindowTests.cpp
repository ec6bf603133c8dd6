/*
 * Runs a project window over a project folder on disk and checks what the user meets: questions,
 * sheets, alerts, panes, routes, title and restored state. Requests and problems are fields of the
 * store or the model; the window shows a sheet or box while its field is set, and closing it
 * clears the field. Boxes, deferred deletes and engine runs end through the event loop, so the
 * tests wait or send posted events before they look. The first load reads what the folder holds
 * when the window is made, so a test that needs odd files writes them first.
 */
#include "VeltrixUI/CaptureGrid/Views/CaptureGridView.h"
#include "VeltrixUI/CaptureGrid/Views/SetScreen.h"
#include "VeltrixUI/Exports/ReleaseReviewModel.h"
#include "VeltrixUI/Exports/Views/ReleaseReviewSheet.h"
#include "VeltrixUI/Exports/Views/SaveReleaseReferenceSheet.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"
#include "VeltrixUI/ProjectWindow/SidebarListModel.h"
#include "VeltrixUI/ProjectWindow/Views/DetailColumn.h"
#include "VeltrixUI/ProjectWindow/Views/InspectorSplitView.h"
#include "VeltrixUI/ProjectWindow/Views/ProjectWindow.h"
#include "VeltrixUI/ProjectWindow/Views/QuickLookWindow.h"
#include "VeltrixUI/ProjectWindow/Views/SidebarView.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Support/EngineRuns.h"
#include "VeltrixUI/Support/RecentProjects.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "VeltrixUI/Support/Views/EmptyState.h"
#include "VeltrixUI/Support/Views/SheetHost.h"
#include "tests/VeltrixUI/ProjectStore/FailingFiles.h"
#include "tests/VeltrixUI/ProjectStore/InterruptedSaves.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"
#include "tests/VeltrixUI/ProjectWindow/FolderWindow.h"
#include "tests/VeltrixUI/ProjectWindow/SplitterDrag.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>

namespace veltrix::ui {
namespace {

namespace fs = std::filesystem;

// The window is held by a guarded pointer that turns null when the window is deleted. That lets
// the helpers close it and still ask about it afterwards.
class ProjectWindowTest : public testing::FolderWindow {
protected:
    // Makes the store dirty by putting back a copy of the project with one more set, c, equal to
    // b. Sets a and b stay as they were, so routes to them remain valid. A project must have
    // loaded first.
    void edit() {
        Project p = *window->store().project();
        p.sets["c"] = p.sets["b"];
        window->store().setProject(p);
    }
    // The close question's buttons, once it shows.
    QMessageBox* askToClose() {
        // Closing may delete the window, so the pointer is tested again before it is used. Null
        // therefore means either that the window has gone or that it stayed without a question;
        // gone() tells the two apart.
        window->close();
        return window ? window->closeQuestion() : nullptr;
    }
    // Compares the whole label, in which a mnemonic's ampersand would count as a character. Gives
    // null when no button matches.
    static QAbstractButton* button(QMessageBox* box, const QString& text) {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == text) return b;
        return nullptr;
    }
    // Collected as a set, so a comparison covers which buttons there are and not their order,
    // which differs between platforms.
    static std::set<QString> texts(QMessageBox* box) {
        std::set<QString> all;
        for (QAbstractButton* b : box->buttons()) all.insert(b->text());
        return all;
    }
    // Waits up to two seconds for the window to be deleted, and gives false if it still exists
    // then.
    bool gone() {
        return QTest::qWaitFor(
            [&] {
                // A deleteLater only takes effect when its posted event is delivered. Sending
                // those events here makes it happen without returning to an outer event loop.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return window.isNull();
            },
            2000);
    }
    void startRun() {
        // Held before the run begins, so that the run can't finish before the test has looked at
        // it. A test that uses this has to release the runner before it waits for the run to end.
        runner->hold();
        window->store().beginRun("a", window->model().cells());
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(window->store().isAnyRunActive());
    }
    QString name() const { return QString::fromStdString(folder().filename().string()); }
    // A file that can't be opened reads as empty, just as an empty file does, so a comparison
    // needs bytes known to be there.
    static QByteArray readAll(const fs::path& file) {
        QFile in(QString::fromStdString(file.string()));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
};

TEST_F(ProjectWindowTest, ClosingWithNothingUnsavedAndNoRunClosesAtOnce) {
    make();
    // No question alone could also mean that the close was ignored, so the next check makes sure
    // the window has really gone.
    EXPECT_EQ(askToClose(), nullptr);
    EXPECT_TRUE(gone());
}

TEST_F(ProjectWindowTest, EachCloseSituationShowsItsQuestionAndButtons) {
    // One row for each mix of run and unsaved edits that has to ask. The fourth mix, neither of
    // them, closes without asking and has its own test.
    struct Case {
        bool run;
        bool unsaved;
        QString question;
        std::set<QString> buttons;
    };
    const std::vector<Case> cases{
        {false, true, "Save your changes to " + name() + "?", {"Save", "Don't Save", "Cancel"}},
        {true, false, "A run is in progress. Stop it and close?", {"Stop Run and Close", "Cancel"}},
        {true,
         true,
         "A run is in progress, and you have unsaved changes. Stop the run and lose them?",
         {"Stop Run, Discard Changes and Close", "Cancel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question.toStdString());
        // Each row starts from the sample project on disk and a new window, so edits or runs of
        // the row before don't carry over.
        write(testing::sampleProject());
        make();
        if (c.unsaved) edit();
        if (c.run) startRun();
        QMessageBox* box = askToClose();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), c.question);
        EXPECT_EQ(texts(box), c.buttons);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        // Without a run, Save is the default button, so Return would save and Cancel has to be
        // clicked. With a run, Return itself is the way to cancel.
        if (!c.run) {
            EXPECT_EQ(box->defaultButton(), button(box, "Save"));
            button(box, "Cancel")->click();
        } else {
            // Return never stops the run: it cancels.
            QTest::keyClick(box, Qt::Key_Return);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->closeQuestion() == nullptr; }));
        // One more pass through the event loop gives a close that was wrongly queued behind the
        // question the chance to happen before the window is looked for.
        QCoreApplication::processEvents();
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
        // Cancelling must leave the run as it was: still active in the rows that started one, and
        // absent in the row that didn't.
        EXPECT_EQ(window->store().isAnyRunActive(), c.run);
        runner->release();
        // The run has to end before the window is deleted below, or it would still be winding down
        // when the next row starts.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->store().isAnyRunActive(); }));
        // Deleted directly, because closing would ask again about edits that are still unsaved.
        delete window.data();
    }
}

TEST_F(ProjectWindowTest, AStoppedRunKeepsTheStoreAliveUntilTheEngineHasReturned) {
    ProjectWindow& w = make();
    // The engine's work below uses both flags by reference from another thread, so they are
    // atomic, and the work must have returned before this test ends. The last wait sees to that.
    std::atomic<bool> cancelled = false;
    std::atomic<bool> release = false;
    w.store().runController("a").runEngine(
        "a", w.model().cells(), *w.store().bundle(), [](int) {},
        [&](RunController::Sink) {
            return [&](const Cancellation& cancellation) {
                std::mutex mutex;
                std::condition_variable_any stopped;
                std::unique_lock lock(mutex);
                std::stop_token token = cancellation.token();
                // The predicate is constantly false and nothing notifies the condition, so this
                // returns only when a stop is requested through the token. It stands for an engine
                // that works until it is told to stop.
                stopped.wait(lock, token, [] { return false; });
                cancelled = true;
                // Winding down takes a while after the stop.
                release.wait(false);
            };
        });
    ASSERT_TRUE(w.store().isAnyRunActive());
    // A guarded pointer to the store shows whether it outlives the window that owned it.
    QPointer<ProjectStore> store = &w.store();
    QMessageBox* box = askToClose();
    ASSERT_NE(box, nullptr);
    button(box, "Stop Run and Close")->click();
    ASSERT_TRUE(gone());
    // The stop reaches the engine's thread in its own time. Once the flag is set, the engine has
    // seen the stop but is still blocked on release, which is the moment the test wants to look
    // at.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancelled.load(); }));
    QCoreApplication::processEvents();
    // The window has gone, yet the engine may still use the store. One run is still counted and
    // the store must still exist.
    EXPECT_FALSE(store.isNull());
    EXPECT_EQ(EngineRuns::count(), 1);
    release = true;
    // An atomic wait wakes on a notification and then looks at the value again, so the new value
    // is stored first and notified second. Without the notification the engine's thread could
    // sleep on.
    release.notify_all();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // The store goes by a deferred delete once the engine has returned, so those events are
        // sent on each turn of the wait, as in gone().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return store.isNull();
    }));
    EXPECT_EQ(EngineRuns::count(), 0);
}

TEST_F(ProjectWindowTest, DontSaveClosesAndAFailedSaveKeepsTheWindow) {
    make();
    edit();
    QMessageBox* box = askToClose();
    ASSERT_NE(box, nullptr);
    // The save fails at its first file change: the window stays for its alert.
    auto files = std::make_shared<savetests::FailingFiles>();
    files->failAt = 1;
    // Put in place before the click, since the click is what leads to the save.
    window->store().saveFiles = files;
    button(box, "Save")->click();
    // The window decides once the question has gone, and shows the alert as it stays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window || window->closeQuestion() == nullptr; }));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !window || (window->alert() && window->alert()->text() == "Couldn't Save"); }));
    // Both waits above also end when the window has gone, so a window that closed by mistake is
    // reported here at once and not after a timeout or through a null pointer.
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    window->alert()->done(0);
    // Closing the alert clears the error in the model; a field left set would keep asking for its
    // alert.
    EXPECT_FALSE(window->model().saveError());
    // The failed save left the edits unsaved, so a second close has to ask the same question
    // again. Don't Save then closes although the failing files are still in place, because it
    // writes nothing.
    box = askToClose();
    ASSERT_NE(box, nullptr);
    button(box, "Don't Save")->click();
    EXPECT_TRUE(gone());
}

TEST_F(ProjectWindowTest, SaveInTheCloseQuestionClosesOnceTheQuestionHasGone) {
    make();
    edit();
    QMessageBox* box = askToClose();
    ASSERT_NE(box, nullptr);
    button(box, "Save")->click();
    EXPECT_TRUE(gone());
    // The window has gone, so the result is read back from disk. Set c comes from edit(), and
    // finding it there shows that the save was complete before the window closed.
    QFile file(QString::fromStdString((folder() / "project.json").string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Project saved = Project::decoded(file.readAll());
    EXPECT_TRUE(saved.sets.contains("c"));
}

TEST_F(ProjectWindowTest, NewSetShowsItsSheetAndCreateSetAddsTheSet) {
    ProjectWindow& w = make();
    // Adding a set only asks for the sheet; the project gains nothing until the sheet is accepted.
    w.model().add(EditableKind::set);
    SheetHost* host = SheetHost::of(&w);
    ASSERT_TRUE(host && host->isUp());
    ASSERT_EQ(host->sheet()->objectName(), "newSetSheet");
    auto* name = host->sheet()->findChild<QLineEdit*>("newSetName");
    // Selects whatever the field already holds, so the typed name replaces it and isn't joined to
    // it.
    name->selectAll();
    QTest::keyClicks(name, "fresh");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_FALSE(host->isUp());
    // The sheet and the store's request have to go together, whether the sheet was accepted, as
    // here, or cancelled, as below.
    EXPECT_FALSE(w.store().sheet());
    EXPECT_TRUE(w.store().project()->sets.contains("fresh"));

    w.model().add(EditableKind::set);
    ASSERT_TRUE(host->isUp());
    QTest::keyClick(host->sheet(), Qt::Key_Escape);
    EXPECT_FALSE(host->isUp());
    EXPECT_FALSE(w.store().sheet());
}

TEST_F(ProjectWindowTest, EscapeClosesASheetWhoseContentHasNotLandedAndClearsTheRequest) {
    make();
    SheetHost* host = SheetHost::of(window);
    // This request has no sheet of its own in a project window and gets the empty one, which must
    // still close by Escape and clear the request like the others.
    window->store().setSheet(ProjectSheet{ProjectSheet::NewProject{}});
    host = SheetHost::of(window);
    ASSERT_TRUE(host && host->isUp());
    EXPECT_EQ(host->sheet()->objectName(), "emptySheet");
    QTest::keyClick(host->sheet(), Qt::Key_Escape);
    EXPECT_FALSE(host->isUp());
    EXPECT_FALSE(window->store().sheet());
    // The save sheet has landed: it saves from the request's set, and Escape while idle closes it.
    window->store().setSheet(ProjectSheet{ProjectSheet::SaveReleaseReference{"a"}});
    auto* save = qobject_cast<SaveReleaseReferenceSheet*>(host->sheet());
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->model().setName(), "a");
    QTest::keyClick(save, Qt::Key_Escape);
    EXPECT_FALSE(host->isUp());
    EXPECT_FALSE(window->store().sheet());
    // A request of another identity replaces the sheet; clearing the request closes it.
    window->store().setSheet(ProjectSheet{ProjectSheet::Export{}});
    QWidget* first = host->sheet();
    // An equal request counts as the same sheet, so the widget is kept, along with anything
    // entered in it. The check compares the pointers.
    window->store().setSheet(ProjectSheet{ProjectSheet::Export{}});
    EXPECT_EQ(host->sheet(), first);
    window->store().setSheet(ProjectSheet{ProjectSheet::CompareRelease{"a"}});
    ASSERT_TRUE(host->isUp());
    EXPECT_NE(host->sheet(), first);
    EXPECT_EQ(window->store().sheet()->id(), "compare-release");
    // The compare sheet has landed too, over the request's set, grown into the window.
    auto* compare = qobject_cast<ReleaseReviewSheet*>(host->sheet());
    ASSERT_NE(compare, nullptr);
    EXPECT_EQ(compare->model().setName(), "a");
    EXPECT_GE(window->width(), ReleaseReviewSheet::width);
    EXPECT_GE(window->height(), ReleaseReviewSheet::height);
    // Here the request goes first and the sheet follows, the opposite way round from Escape, where
    // the sheet goes first.
    window->store().setSheet(std::nullopt);
    EXPECT_FALSE(host->isUp());
}

TEST_F(ProjectWindowTest, RunLogAndInspectorFlagsCollapseAndExpandTheirPanes) {
    ProjectWindow& w = make();
    ProjectWindowModel& model = w.model();
    InspectorSplitView* split = w.detail()->split();
    // Without animation a pane has its final size as soon as its flag changes, so the sizes can be
    // read on the next line.
    split->setAnimated(false);
    ASSERT_EQ(model.route(), ContentRoute::set("a"));
    EXPECT_TRUE(split->inspectorShown());
    EXPECT_FALSE(split->bottomShown());

    model.setRunLogShown(true);
    EXPECT_TRUE(split->bottomShown());
    // Index 1 is the second pane of each splitter: the run log in the inner one and the inspector
    // in the outer one. A size of zero means collapsed.
    EXPECT_GT(split->inner()->sizes().value(1), 0);
    model.setInspectorShown(false);
    EXPECT_EQ(split->outer()->sizes().value(1), 0);

    // A pane dragged shut clears its flag.
    testing::drag(split->inner(), {0, 800});
    EXPECT_FALSE(model.runLogShown());
    model.setInspectorShown(true);
    testing::drag(split->outer(), {600, 0});
    EXPECT_FALSE(model.inspectorShown());
    // The two drags cleared both flags, so they are set again to start the next part with both
    // panes open.
    model.setInspectorShown(true);
    model.setRunLogShown(true);

    // A profile hides the inspector and a template the log; both flags stay for the next set.
    model.setRoute(ContentRoute::profile("clean"));
    // Whether a pane shows depends on the flag and on the route. On a profile both panes are shut
    // while both flags stay true, so the next set can bring the panes back without the user asking
    // again.
    EXPECT_FALSE(split->inspectorShown());
    EXPECT_FALSE(split->bottomShown());
    EXPECT_TRUE(model.inspectorShown());
    EXPECT_TRUE(model.runLogShown());
    model.setRoute(ContentRoute::set("b"));
    EXPECT_TRUE(split->inspectorShown());
    EXPECT_TRUE(split->bottomShown());
    // The record is what a restored window is made from, so it has to hold the flags and the route
    // as they stand after the detour.
    const SceneStorage record = SceneStorage::decoded(w.record());
    EXPECT_TRUE(record.inspector);
    EXPECT_TRUE(record.runLog);
    EXPECT_EQ(record.storedRoute(), ContentRoute::set("b"));
}

// Every route but a profile shows the inspector, a blank one too (no route,
// a template without its file); a profile's column is shut, not left open at
// its least width with nothing in it, also when it slides shut.
TEST_F(ProjectWindowTest, EveryRouteButAProfileShowsTheInspectorAndAProfileShutsItsColumn) {
    ProjectWindow& w = make();
    ProjectWindowModel& model = w.model();
    InspectorSplitView* split = w.detail()->split();
    ASSERT_EQ(model.route(), ContentRoute::set("a"));
    const auto profile = ContentRoute::profile("clean");
    // Checks one resting state: the column is at least its minimum width when shown and exactly
    // zero when not. The model's flag must be true in both cases, since a route may hide the
    // inspector but not change the user's choice.
    const auto settled = [&](bool shown, const std::string& what) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !split->isAnimating(); })) << what;
        // The splitter lays its panes out again once the pane has its minimum back.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(split->inspectorShown(), shown) << what;
        const int width = split->outer()->sizes().value(1);
        if (shown)
            EXPECT_GE(width, InspectorSplitView::inspectorMinimum) << what;
        else
            EXPECT_EQ(width, 0) << what;
        EXPECT_TRUE(model.inspectorShown()) << what;
    };
    // Sliding is tried once in each direction, because the width passes through values in between
    // and must still end at zero or at the minimum.
    split->setAnimated(true);
    model.setRoute(profile);
    settled(false, "sliding shut");
    model.setRoute(ContentRoute::set("a"));
    settled(true, "sliding open");

    split->setAnimated(false);
    // The blank cases are here on purpose: a template without a file, a state with an empty name,
    // and no route at all.
    const std::optional<ContentRoute> routes[] = {ContentRoute::templateNamed("missing"),
                                                  ContentRoute::exportNamed("x"),
                                                  ContentRoute::devices("phone"),
                                                  ContentRoute::state("cart"),
                                                  ContentRoute::state(""),
                                                  ContentRoute::flow("main"),
                                                  std::nullopt};
    for (const auto& route : routes) {
        const std::string what = route ? route->name : "no route";
        model.setRoute(route);
        settled(true, what);
        // Going back to a profile after each route means that the next route has to open a column
        // that is shut, and can't pass by finding it still open.
        model.setRoute(profile);
        settled(false, "profile after " + what);
    }
}

// The one set screen follows a click on another set in the sidebar: the same
// screen, its grid showing that set's cells.
TEST_F(ProjectWindowTest, ChoosingAnotherSetKeepsTheSetScreenAndShowsThatSet) {
    ProjectWindow& w = make();
    ASSERT_EQ(w.model().route(), ContentRoute::set("a"));
    // Guarded, so that a screen that was deleted and made anew shows up as null later on.
    QPointer<SetScreen> screen = w.findChild<SetScreen*>();
    ASSERT_TRUE(screen);
    QTreeView* list = w.sidebar()->list();
    // The sidebar's rows turn the route into an index and the list gives that row's rectangle. It
    // is in viewport coordinates, which is why the click goes to the viewport and not to the list.
    const QRect row = list->visualRect(w.sidebar()->rows().indexOf(ContentRoute::set("b")));
    ASSERT_TRUE(row.isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_EQ(w.model().route(), ContentRoute::set("b"));
    // A replaced screen might only be waiting for its deferred delete. Delivering those events
    // makes the check on the pointer mean something.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(screen);
    EXPECT_EQ(w.findChildren<SetScreen*>().size(), 1);
    EXPECT_EQ(screen->grid().coordinator().shownSet(), "b");
    ASSERT_TRUE(screen->grid().coordinator().grid());
    EXPECT_EQ(screen->grid().coordinator().grid()->cells.size(), w.model().cells().size());
}

TEST_F(ProjectWindowTest, AlertsShowWhileTheirFieldIsSetAndClosingOneClearsIt) {
    ProjectWindow& w = make();
    // Two fields are set at once but one box shows: the save error comes first and the rename
    // problem waits behind it.
    w.model().setSaveError("The disk is full.");
    w.model().setRenameProblem("That name is taken.");
    QMessageBox* alert = w.alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Couldn't Save");
    EXPECT_EQ(alert->informativeText(), "The disk is full.");
    EXPECT_EQ(texts(alert), std::set<QString>{"OK"});
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    button(alert, "OK")->click();
    EXPECT_FALSE(w.model().saveError());
    // The next waiting field shows once the first box has gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.alert() && w.alert()->text() == "Couldn't Rename"; }));
    // Cleared elsewhere, the alert goes with it.
    w.model().setRenameProblem(std::nullopt);
    EXPECT_EQ(w.alert(), nullptr);
}

TEST_F(ProjectWindowTest, QuickLookShowsOverTheWindowWhileTheModelHasAPicture) {
    ProjectWindow& w = make();
    // The Quick Look window exists from the start and is merely hidden, so the tests can hold on
    // to it before there is a picture.
    ASSERT_NE(w.quickLook(), nullptr);
    EXPECT_FALSE(w.quickLook()->isVisible());
    w.model().setQuickLook(folder() / "captures" / "01-home.png");
    EXPECT_TRUE(w.quickLook()->isVisible());
    // A widget that is its own window is a top-level one, not a child laid out inside the project
    // window.
    EXPECT_EQ(w.quickLook()->window(), w.quickLook());
    w.model().setRoute(ContentRoute::set("b"));  // another route closes it
    EXPECT_FALSE(w.quickLook()->isVisible());
}

TEST_F(ProjectWindowTest, TheTitleIsTheFolderThenTheRouteAndItsEditState) {
    ProjectWindow& w = make();
    EXPECT_EQ(w.windowTitle(), name() + " \u2014 a");
    // The edit adds set c and doesn't touch a, yet the title over a gains the mark: it stands for
    // unsaved changes in the project. Without a route the mark follows the folder's name directly.
    edit();
    EXPECT_EQ(w.windowTitle(), name() + " \u2014 a \u00b7 Edited");
    w.model().setRoute(std::nullopt);
    EXPECT_EQ(w.windowTitle(), name() + " \u2014 Edited");
}

TEST_F(ProjectWindowTest, ABrokenProjectShowsCantOpenAndTryAgainLoadsTheMendedOne) {
    // The JSON stops after a key, so it can't be parsed, and the window opens on its load error.
    writeFile("project.json", "{ \"sets\": ");
    ProjectWindow& w = make();
    auto* content = w.findChild<QStackedWidget*>("projectContent");
    ASSERT_EQ(content->currentWidget(), w.loadError());
    EXPECT_EQ(w.loadError()->findChild<QLabel*>("emptyStateTitle")->text(), "Can't open " + name());
    auto* description = w.loadError()->findChild<QLabel*>("emptyStateDescription");
    EXPECT_FALSE(description->text().isEmpty());
    EXPECT_TRUE(description->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_GE(w.loadError()->minimumWidth(), 728);

    write(testing::sampleProject());
    // Listening starts before the click, so a refresh that comes during the reload is counted too.
    QSignalSpy refreshed(&runsOf(w.store()).events(), &RunsEvents::environmentRefreshed);
    QTest::mouseClick(w.loadError()->findChild<QPushButton*>("emptyStateAction"), Qt::LeftButton);
    EXPECT_EQ(content->currentWidget(), w.findChild<QWidget*>("columns"));
    EXPECT_FALSE(w.store().loadError());
    // Its setup is checked at once, not when the window is next activated.
    EXPECT_TRUE(QTest::qWaitFor([&] { return refreshed.count() > 0; }, 10000));
    // The first load that succeeds picks the first route, as opening would have.
    EXPECT_EQ(w.model().route(), w.model().firstRoute(std::nullopt));
    // Compared with the plain value as well, so the test doesn't rest on firstRoute alone.
    EXPECT_EQ(w.model().route(), ContentRoute::set("a"));
}

TEST_F(ProjectWindowTest, AChangedProjectFileAsksWithCancelFirstAndSaveAnywayWritesOverIt) {
    ProjectWindow& w = make();
    edit();
    // Another program's version of the file: the sample with one more flow. It is written after
    // the window has loaded, so the file on disk no longer matches what was opened.
    Project theirs = testing::sampleProject();
    theirs.flows["theirs"] = {FlowStep::launch()};
    write(theirs);
    // The exact bytes are kept, because a rewrite with the same meaning would also count as having
    // written.
    const QByteArray written = readAll(folder() / "project.json");

    w.model().saveAll();
    QMessageBox* alert = w.alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "project.json was changed by another program since it was opened.");
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    ASSERT_EQ(alert->buttons().size(), 2);
    EXPECT_EQ(alert->defaultButton()->text(), "Cancel");
    EXPECT_EQ(alert->escapeButton()->text(), "Cancel");
    EXPECT_TRUE(button(alert, "Save Anyway"));

    // Return is Cancel: nothing written, the edits kept.
    QTest::keyClick(alert, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.alert() == nullptr; }));
    EXPECT_FALSE(w.model().changedFile());
    EXPECT_EQ(readAll(folder() / "project.json"), written);
    EXPECT_TRUE(w.store().isDirty());

    // Cancel didn't accept the other program's version, so saving again has to ask again.
    w.model().saveAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.alert() != nullptr; }));
    button(w.alert(), "Save Anyway")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.store().isDirty(); }));
    // The file now equals the project in the store, which never had the other program's flow. Save
    // Anyway replaces the file and merges nothing.
    EXPECT_EQ(Project::decoded(readAll(folder() / "project.json")), *w.store().project());
}

// The load that undid an interrupted save tells it once, in an alert over
// the window as it opens (the edits of that save are gone, which the user
// must not miss); the next load, with nothing to put right, tells nothing.
TEST_F(ProjectWindowTest, AnInterruptedSaveIsToldOnceInAnAlertWhenTheWindowOpens) {
    // A rename of set a to c, killed after it had moved a's captures and written project.json.
    Project theirs = testing::sampleProject();
    theirs.sets["c"] = theirs.sets["a"];
    theirs.sets.erase("a");
    std::filesystem::create_directories(folder() / "captures/a");
    std::ofstream(folder() / "captures/a/manifest.json") << "{}";
    // The moves stand in the order they were made: a's captures went to a temporary name and from
    // there to captures/c. Putting them back means going through both in reverse, which the two
    // checks on the folders below confirm.
    testing::leaveInterruptedSave(
        folder(), theirs.encoded(), false,
        {{"captures/a", "captures/.lumeno-rename-A"}, {"captures/.lumeno-rename-A", "captures/c"}});
    ProjectWindow& w = make();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.alert() != nullptr; }));
    QMessageBox* alert = w.alert();
    EXPECT_EQ(alert->objectName(), "interruptedSaveAlert");
    EXPECT_EQ(alert->text(), "Last Save Interrupted");
    EXPECT_EQ(alert->informativeText().toStdString(),
              "The last save of this project was interrupted, so it was undone: captures/a and project.json are as "
              "they were before that save, and its changes need making again.");
    EXPECT_TRUE(std::filesystem::exists(folder() / "captures/a/manifest.json"));
    EXPECT_FALSE(std::filesystem::exists(folder() / "captures/c"));
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_EQ(texts(alert), std::set<QString>{"OK"});
    // The loaded project has set a again and no c: the renamed project.json was undone before it
    // was read into the store.
    EXPECT_EQ(*w.store().project(), testing::sampleProject());

    QTest::keyClick(alert, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.alert() == nullptr; }));
    EXPECT_EQ(w.store().interruptedSave(), std::nullopt);
    // The undo left nothing to put right, so a second load has nothing to tell. Events are
    // processed first, in case an alert would come late.
    w.store().reload();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.alert(), nullptr);
}

// A journal that can't be used is named by its file in the project folder;
// its whole path is behind the alert's Show Details….
TEST_F(ProjectWindowTest, AKeptJournalIsNamedInTheFolderWithItsPathInTheAlertsDetails) {
    const fs::path log = InterruptedSave::logFile(folder());
    // Written before the window is made, so the first load finds a journal it can't read.
    std::ofstream(log) << "not a journal\n";
    ProjectWindow& w = make();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.alert() != nullptr; }));
    QMessageBox* alert = w.alert();
    EXPECT_EQ(alert->objectName(), "interruptedSaveAlert");
    const std::string sentence = alert->informativeText().toStdString();
    EXPECT_EQ(sentence,
              "A save of this project was interrupted, and its journal can't be read, so nothing was put "
              "back; the project saves again once .lumeno-save-journal is moved out of the project folder.");
    EXPECT_EQ(alert->detailedText().toStdString(), log.string());
    QTest::keyClick(alert, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.alert() == nullptr; }));
    // Closing the alert leaves the journal where it is. Moving it out is up to the user, as the
    // message says.
    EXPECT_TRUE(fs::exists(log));
}

TEST_F(ProjectWindowTest, ARestoredWindowKeepsItsStateAndANewOneStartsFresh) {
    // The sidebar's visibility is kept in the user defaults under the folder's path, apart from
    // the window's stored record, so it is set separately here.
    defaults.set("SidebarHidden " + folder().string(), true);
    SceneStorage stored;
    stored.storeRoute(ContentRoute::flow("main"));
    stored.storeExpanded({SidebarSection::states});
    stored.inspector = false;
    stored.runLog = true;
    ProjectWindow& restored = make(stored.encoded());
    EXPECT_EQ(restored.model().route(), ContentRoute::flow("main"));
    EXPECT_FALSE(restored.model().inspectorShown());
    EXPECT_TRUE(restored.model().runLogShown());
    // Only the states section was stored as expanded. Flows is open as well because the restored
    // route is a flow, and its row has to be visible.
    EXPECT_EQ(restored.expanded(), (std::set{SidebarSection::states, SidebarSection::flows}));
    EXPECT_EQ(restored.model().sidebarVisibility(), SidebarVisibility::detailOnly);
    EXPECT_FALSE(restored.sidebar()->isVisible());
    // The reference to the restored window is invalid from here on; the next part makes a window
    // of its own.
    delete window.data();

    defaults.set("SidebarHidden " + folder().string(), false);
    ProjectWindow& fresh = make();
    EXPECT_EQ(fresh.model().route(), ContentRoute::set("a"));
    EXPECT_TRUE(fresh.model().inspectorShown());
    EXPECT_FALSE(fresh.model().runLogShown());
    EXPECT_EQ(fresh.expanded(), SidebarSections::expandedByDefault());
    EXPECT_TRUE(fresh.sidebar()->isVisible());
    fresh.model().setSidebarVisibility(SidebarVisibility::detailOnly);
    // The change is in the defaults at once, without waiting for the window to close.
    EXPECT_EQ(defaults.boolean("SidebarHidden " + folder().string()), true);
    EXPECT_FALSE(fresh.sidebar()->isVisible());
    // A stored route whose item is gone gives the first route.
    delete window.data();
    stored.storeRoute(ContentRoute::set("deleted"));
    EXPECT_EQ(make(stored.encoded()).model().route(), ContentRoute::set("a"));
}

TEST_F(ProjectWindowTest, AWindowTakesTheRequestsQueuedForItsFolder) {
    // There is no window for the folder yet, so the route is queued for it. The new window must
    // open on b, where it would otherwise pick a.
    projects.show(folder(), ContentRoute::set("b"));
    ProjectWindow& w = make();
    EXPECT_EQ(w.model().route(), ContentRoute::set("b"));
    EXPECT_EQ(projects.window(folder()), w.entry());
    // The window took the request when it opened, so nothing is left that could change the route
    // of a later window for the same folder.
    EXPECT_FALSE(projects.takeRoute(ProjectFolder::canonical(folder())));
    ASSERT_EQ(recent.listed().size(), 1u);
    EXPECT_EQ(recent.listed().front(), ProjectFolder::canonical(folder()));
}

}  // namespace
}  // namespace veltrix::ui
