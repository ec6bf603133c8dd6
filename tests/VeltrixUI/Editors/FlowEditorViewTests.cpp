// The flow editor offscreen over a window model of a test's own folder: the
// row menu, Delete, Paste and the move keys, focus after an outside
// selection, the link banner with Use Link and undo, the Test and Record
// buttons; the step inspector per kind, its live fields and query editor.

#include "VeltrixUI/Editors/FlowStepList.h"
#include "VeltrixUI/Editors/Views/FlowEditorView.h"
#include "VeltrixUI/Editors/Views/FlowStepInspector.h"
#include "VeltrixUI/Editors/Views/FlowToolbar.h"
#include "VeltrixUI/Editors/Views/LiveField.h"
#include "VeltrixUI/Editors/Views/QueryEditor.h"
#include "VeltrixUI/Recorder/Views/RecorderSplitView.h"
#include "VeltrixUI/Support/Views/BannerStack.h"
#include "VeltrixUI/Support/Views/EmptyState.h"
#include "VeltrixUI/Support/Views/Stepper.h"
#include "tests/VeltrixUI/CaptureGrid/GridFixture.h"
#include "tests/VeltrixUI/Editors/ChildNamed.h"
#include "tests/VeltrixUI/Editors/TapSteps.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

// Drives the flow editor's widgets with keys, clicks and menu actions and checks the steps that
// reach the store. The page, the inspector and the toolbar are views over the same
// FlowEditorModel, which the window model hands out by flow name, so a selection set on that model
// shows in the page and the inspector alike. show has to run before press and menuOf, which use
// the page, and inspect before the inspector is searched. Edits come either from change, which
// alters the project past the views, or from the widgets and the flow model.
const FlowStep L = FlowStep::launch();

class FlowEditorViewTest : public WindowFixture {
protected:
    FlowEditorViewTest() {
        // The shared desktop is owned through the unique_ptr. The raw pointer is kept so that
        // tests can set the clipboard text, and it must not be used once setShared has been given
        // null.
        Desktop::setShared(std::unique_ptr<Desktop>(desktop = new SeenDesktop));
        change([](Project& p) {
            p.flows["main"] = {L, tapOn("a"), tapOn("b")};
            p.flows["unused"] = {L};
        });
        // Forgets the setup's own change, so that an undo in a test meets only what the test did.
        undo.removeAll();
    }
    // The widgets go first, while the shared desktop is still set.
    ~FlowEditorViewTest() override {
        inspector.reset();
        page.reset();
        Desktop::setShared(nullptr);
    }
    FlowEditorModel& flow(const std::string& name = "main") { return model->flowModel(name); }
    // The assignment builds the new view before it destroys the old one, so both exist for a
    // moment. A test that wants the old page gone first resets it before calling this.
    FlowEditorView& show(const std::string& name = "main") {
        page = std::make_unique<FlowEditorView>(flow(name), *model);
        page->resize(700, 500);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        return *page;
    }
    FlowStepInspector& inspect(const std::string& name = "main") {
        inspector = std::make_unique<FlowStepInspector>(flow(name));
        inspector->resize(320, 600);
        inspector->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(inspector.get()));
        return *inspector;
    }
    // The caller owns the menu that rowMenu returns, hence the unique_ptr. Separators are listed
    // as "-" so that the expected lists also fix where the groups divide.
    std::vector<std::pair<QString, bool>> menuOf(const QUuid& id) {
        std::unique_ptr<QMenu> menu(page->rowMenu(id));
        std::vector<std::pair<QString, bool>> items;
        for (QAction* action : menu->actions())
            items.emplace_back(action->isSeparator() ? "-" : action->text(), action->isEnabled());
        return items;
    }
    // Read from the store and not from a view, so a check on it proves that the edit was written.
    std::vector<FlowStep> steps(const std::string& name = "main") { return store->project()->flows.at(name); }
    // at throws for a row the flow doesn't have, so a wrong index ends the test instead of
    // selecting something else.
    void selectRow(int row) { flow().setSelection(flow().rows().at(std::size_t(row)).id); }
    void press(int key, Qt::KeyboardModifiers modifiers = {}) {
        page->list()->setFocus();
        QTest::keyClick(page->list(), Qt::Key(key), modifiers);
    }

    SeenDesktop* desktop;
    std::unique_ptr<FlowEditorView> page;
    std::unique_ptr<FlowStepInspector> inspector;
};

TEST_F(FlowEditorViewTest, TheRowMenuOffersTestAndRecordOnlyWithATestCell) {
    show();
    const QUuid row = flow().rows()[1].id;
    using Items = std::vector<std::pair<QString, bool>>;
    EXPECT_EQ(menuOf(row), (Items{{"Test Up to Here", true},
                                  {"Record from Here", true},
                                  {"-", true},
                                  {"Duplicate", true},
                                  {"Delete", true},
                                  {"-", true},
                                  {"Move Up", true},
                                  {"Move Down", true}}));
    // The flow keeps its test cell during a run, so both entries stay in the menu and are only
    // disabled. They are left out, together with their separator, for the flow "unused" further
    // down, which has no cell.
    store->beginRun("b", store->project()->cells("b", {}));
    auto items = menuOf(row);
    EXPECT_FALSE(items[0].second);
    EXPECT_FALSE(items[1].second);  // "A run is in progress"
    store->stopAllRuns();
    page.reset();
    show("unused");
    EXPECT_EQ(menuOf(flow("unused").rows()[0].id),
              (Items{{"Duplicate", true}, {"Delete", true}, {"-", true}, {"Move Up", true}, {"Move Down", true}}));
    // Choosing Duplicate acts on its row, not the selection.
    page.reset();
    show();
    selectRow(0);
    std::unique_ptr<QMenu> menu(page->rowMenu(row));
    // Separators count as actions: Test Up to Here, Record from Here and the separator take 0 to
    // 2, so Duplicate is 3.
    menu->actions()[3]->trigger();
    EXPECT_EQ(steps(), (std::vector<FlowStep>{L, tapOn("a"), tapOn("a"), tapOn("b")}));
    // The copy of row 1 goes in right below it and takes the selection from row 0.
    EXPECT_EQ(page->list()->currentIndex().row(), 2);
}

TEST_F(FlowEditorViewTest, DeletePasteAndTheMoveKeysActOnTheSelection) {
    show();
    press(Qt::Key_Delete);
    EXPECT_EQ(steps().size(), 3u);  // nothing selected
    press(Qt::Key_Up, Qt::AltModifier | Qt::ControlModifier);
    EXPECT_EQ(steps().size(), 3u);
    selectRow(2);
    press(Qt::Key_Up, Qt::AltModifier | Qt::ControlModifier);
    EXPECT_EQ(steps(), (std::vector<FlowStep>{L, tapOn("b"), tapOn("a")}));
    // The selection goes with the moved step, from index 2 to 1 and back to 2 with the next key,
    // so both keys and the Delete after them act on the tap on b.
    EXPECT_EQ(page->list()->currentIndex().row(), 1);
    press(Qt::Key_Down, Qt::AltModifier | Qt::ControlModifier);
    EXPECT_EQ(steps(), (std::vector<FlowStep>{L, tapOn("a"), tapOn("b")}));
    press(Qt::Key_Delete);
    EXPECT_EQ(steps(), (std::vector<FlowStep>{L, tapOn("a")}));
    EXPECT_EQ(page->list()->currentIndex().row(), 1);
    // Paste: text that holds no steps is not pasted.
    desktop->text = "hello";
    // canPaste is static and needs no view: it looks at the shared desktop's text, so setting that
    // text is enough to change its answer.
    EXPECT_FALSE(FlowEditorView::canPaste());
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(steps().size(), 2u);
    desktop->text = R"([{"tap":{"identifier":"c"}},{"wait":2}])";
    EXPECT_TRUE(FlowEditorView::canPaste());
    selectRow(0);
    press(Qt::Key_V, Qt::ControlModifier);
    // Both steps go in after the selected row 0, at 1 and 2, and the last of them is selected.
    EXPECT_EQ(steps(), (std::vector<FlowStep>{L, tapOn("c"), FlowStep::wait(2), tapOn("a")}));
    EXPECT_EQ(page->list()->currentIndex().row(), 2);
}

TEST_F(FlowEditorViewTest, RowsFollowEditsElsewhereWithoutAResetAndAnOutsideSelectionTakesFocus) {
    show();
    QSignalSpy resets(page->steps(), &QAbstractItemModel::modelReset);
    QSignalSpy moves(page->steps(), &QAbstractItemModel::rowsMoved);
    QSignalSpy inserts(page->steps(), &QAbstractItemModel::rowsInserted);
    // The focus is put elsewhere first, since otherwise the list might have it already and the
    // check would prove nothing.
    page->banners()->setFocus();
    flow().add(tapOn("c"));
    EXPECT_TRUE(page->list()->hasFocus());
    EXPECT_EQ(page->list()->currentIndex().row(), 3);
    // The swap must arrive as one moved row. The single insertion counted below is the one from
    // add above, and a reset would lose the list's selection and scroll position.
    change([](Project& p) { std::swap(p.flows["main"][1], p.flows["main"][2]); });
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(inserts.count(), 1);
    EXPECT_EQ(resets.count(), 0);
    page->banners()->setFocus();
    // Clearing the selection gives the list no reason to take the focus; only a row selected from
    // outside or an explicit request does.
    flow().setSelection(std::nullopt);
    EXPECT_FALSE(page->list()->hasFocus());
    // The request is used up when the list takes the focus: the flag is false again afterwards, so
    // a later request counts as a new one.
    flow().setWantsFocus(true);
    EXPECT_TRUE(page->list()->hasFocus());
    EXPECT_FALSE(flow().wantsFocus());
}

TEST_F(FlowEditorViewTest, TheLinkBannerComesAndGoesWithTheFlowAndUseLinkIsItsOwnUndoStep) {
    show();
    // Without animation a banner comes and goes at once, so the checks after each change need no
    // wait.
    page->banners()->setAnimates(false);
    const std::vector<FlowStep> linked{FlowStep::launch(LaunchStep{{"-link", "mossgate://plant/monty"}, {}})};
    FlowNotes& notes = store->flowNotes("main");
    // The offer carries the link, the steps that would replace the flow, and the flow's steps at
    // the time it is made.
    notes.setLinkOffer(
        FlowNotes::LinkOffer{FlowNotes::LinkOffer::Opens{"mossgate://plant/monty", linked, steps(), true}});
    EXPECT_EQ(page->banners()->shownIds(), std::vector<QString>{"link-offer"});
    auto* title = page->banners()->findChild<QLabel*>();
    ASSERT_TRUE(title);
    // A flow that differs from the steps the offer was made for hides the banner but keeps the
    // offer, so undoing the added wait brings the banner back.
    flow().add(FlowStep::wait(1));
    EXPECT_TRUE(page->banners()->shownIds().empty());
    undo.undo();
    EXPECT_EQ(page->banners()->shownIds(), std::vector<QString>{"link-offer"});
    // Right after another edit, Use Link is a step of its own.
    const auto taps = steps();
    // Row 1 already holds this tap, so the flow still equals the offer's steps and the banner
    // stays up for the click.
    flow().step(flow().rows()[1].id)->set(tapOn("a"));
    QPushButton* use = nullptr;
    // Buttons of different banners can share this object name, so the text and the visibility
    // within the page pick out the right one.
    for (QPushButton* button : page->banners()->findChildren<QPushButton*>("bannerAction"))
        if (button->text() == "Use Link" && button->isVisibleTo(page.get())) use = button;
    ASSERT_TRUE(use);
    use->click();
    EXPECT_EQ(steps(), linked);
    EXPECT_EQ(undo.undoActionName(), "Use Link");
    EXPECT_EQ(notes.linkOffer(), std::nullopt);
    // Undo restores the taps but not the offer, which the click has cleared. No banner returns,
    // although the flow again equals the steps the offer was made for.
    undo.undo();
    EXPECT_EQ(steps(), taps);
    EXPECT_TRUE(page->banners()->shownIds().empty());
    // The open prompt's banner is dismissed.
    notes.setLinkOffer(FlowNotes::LinkOffer{FlowNotes::LinkOffer::AsksToOpen{}});
    EXPECT_EQ(page->banners()->shownIds(), std::vector<QString>{"link-prompt"});
    QAbstractButton* dismiss = nullptr;
    for (QAbstractButton* button : page->banners()->findChildren<QAbstractButton*>("bannerDismiss"))
        if (button->isVisibleTo(page.get())) dismiss = button;
    ASSERT_TRUE(dismiss);
    dismiss->click();
    EXPECT_EQ(notes.linkOffer(), std::nullopt);
}

TEST_F(FlowEditorViewTest, TheDeepLinkTipShowsForALaterFramesFlowWithoutTapsOrLinkUntilClosed) {
    // The tip's closed state stays in this test's own settings.
    QTemporaryDir settings;
    // This has to come before the view is built, because setPath doesn't affect QSettings objects
    // that already exist. Both formats are redirected, so it doesn't matter which one is the
    // default.
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, settings.path());
    // "walk" is due a tip on every count: it has no tap, its launch carries no link, and the frame
    // that uses it is the second of its set.
    change([](Project& p) {
        p.flows["walk"] = {L, FlowStep::wait(1)};
        p.sets["a"].frames = {frame("home"), frame("later", "walk")};
    });
    show("walk");
    page->banners()->setAnimates(false);
    QWidget* tip = page->deepLinkTip();
    EXPECT_TRUE(tip->isVisibleTo(page.get()));
    bool titled = false;
    for (QLabel* label : tip->findChildren<QLabel*>()) titled |= label->text() == "No deep link to this screen?";
    EXPECT_TRUE(titled);
    // Not beside the link banner.
    FlowNotes& notes = store->flowNotes("walk");
    notes.setLinkOffer(FlowNotes::LinkOffer{FlowNotes::LinkOffer::AsksToOpen{}});
    EXPECT_FALSE(tip->isVisibleTo(page.get()));
    notes.setLinkOffer(std::nullopt);
    EXPECT_TRUE(tip->isVisibleTo(page.get()));
    // A tap makes it no longer due; undone, it is again.
    flow("walk").add(tapOn("a"));
    EXPECT_FALSE(tip->isVisibleTo(page.get()));
    undo.undo();
    EXPECT_TRUE(tip->isVisibleTo(page.get()));
    childNamed<QToolButton>(*tip, "deepLinkTipClose")->click();
    EXPECT_FALSE(tip->isVisibleTo(page.get()));
    // A new view of the same flow still hides the tip, so the closed state lives in the settings
    // and not in the widget.
    show("walk");
    EXPECT_FALSE(page->deepLinkTip()->isVisibleTo(page.get()));
    // The flow of a first frame gets no tip.
    QSettings().remove("tips");
    // With the stored state removed above, a hidden tip here can only come from the flow itself
    // and not from the earlier close.
    show("main");
    EXPECT_FALSE(page->deepLinkTip()->isVisibleTo(page.get()));
}

TEST_F(FlowEditorViewTest, TestAndRecordSayWhatTheyDoAndWhyNot) {
    show();
    auto bar = std::make_unique<FlowToolbar>(flow(), *model);
    bar->show();
    QToolButton* record = bar->recordButton();
    QToolButton* test = bar->testButton();
    EXPECT_EQ(record->text(), "Record");
    EXPECT_TRUE(record->isEnabled());
    EXPECT_EQ(record->toolTip(), "Record this flow by using the app");
    EXPECT_EQ(test->text(), "Test");
    EXPECT_TRUE(test->isEnabled());
    EXPECT_EQ(test->toolTip(),
              "Capture " + QString::fromStdString(flow().testCell()->id()) + " with this flow, as it is now");
    // Started through the window model and not by a click, so the toolbar and the page both have
    // to follow the recorder's state by themselves.
    model->startRecording("main");
    EXPECT_EQ(record->text(), "Stop");
    EXPECT_TRUE(record->isEnabled());
    EXPECT_EQ(record->toolTip(), "Stop recording");
    EXPECT_FALSE(test->isEnabled());
    EXPECT_TRUE(page->split()->mirrorShown());
    record->click();
    // Stopping isn't finished when click returns. The store drops its recorder later, and only
    // then does the button read Record again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->recorder(); }, 10000));
    EXPECT_EQ(record->text(), "Record");
    EXPECT_FALSE(page->split()->mirrorShown());
    // Another flow recorded: Record names it, Test keeps its sentence.
    change([](Project& p) { p.sets["b"].frames = {frame("home", "unused")}; });
    // The frame just given to set "b" supplies a simulator to record on; a flow that no frame uses
    // has none, as the last tooltip of this test says.
    model->startRecording("unused");
    EXPECT_FALSE(record->isEnabled());
    EXPECT_EQ(record->toolTip(), "A flow is being recorded");
    EXPECT_FALSE(test->isEnabled());
    EXPECT_TRUE(test->toolTip().startsWith("Capture "));
    store->recorder()->cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->recorder(); }, 10000));
    // A flow no frame uses has no Test.
    change([](Project& p) { p.sets["b"].frames = {frame("home")}; });
    bar = std::make_unique<FlowToolbar>(flow("unused"), *model);
    bar->show();
    // Without a test cell the Test button is hidden and not just disabled, while Record stays and
    // its tooltip gives the reason.
    EXPECT_FALSE(bar->testButton()->isVisibleTo(bar.get()));
    EXPECT_EQ(bar->recordButton()->toolTip(),
              "No frame uses this flow, so there's no simulator to record on. Give a frame this flow first.");
}

TEST_F(FlowEditorViewTest, TheInspectorShowsEachKindsControls) {
    ScrollTarget scroll;
    scroll.query.identifier = "more";
    // The inspector has no switch for absence on a scroll step, so a value set here can only
    // survive an edit if the edit leaves the rest of the query alone.
    scroll.query.absent = true;
    scroll.swipes = 80;
    change([&](Project& p) {
        p.flows["main"] = {L,          FlowStep::openURL("app://x"), FlowStep::waitFor({}),
                           tapOn("a"), FlowStep::wait(45),           FlowStep::scrollTo(scroll)};
    });
    inspect();
    EXPECT_TRUE(inspector->findChild<QWidget*>("noStepSelected") || inspector->findChild<EmptyState*>());
    struct Case {
        int row;
        std::vector<QString> present;
        std::vector<QString> absent;
    };
    // Each row number is an index into the flow written above. The absent names also catch
    // controls left over from the kind selected just before, such as the query editor of row 3
    // when row 4 is chosen.
    const Case cases[] = {
        {0, {"launchArguments", "launchEnvironment"}, {"queryEditor"}},
        {1, {"openURL"}, {"queryEditor"}},
        {2, {"queryEditor", "timeoutLabel", "absentSwitch"}, {}},
        {3, {"queryEditor", "timeoutLabel"}, {"absentSwitch"}},
        {4, {"waitLabel", "waitStepper"}, {"queryEditor"}},
        {5, {"queryEditor", "scrollDirection", "swipesLabel"}, {"timeoutLabel", "absentSwitch"}},
    };
    for (const Case& c : cases) {
        selectRow(c.row);
        // Pending events run first, so that the lookups meet the controls of the new row and not
        // those of the row before.
        QCoreApplication::processEvents();
        for (const QString& name : c.present)
            EXPECT_TRUE(inspector->findChild<QWidget*>(name)) << c.row << " " << name.toStdString();
        for (const QString& name : c.absent)
            EXPECT_FALSE(inspector->findChild<QWidget*>(name)) << c.row << " " << name.toStdString();
    }
    selectRow(4);
    QCoreApplication::processEvents();
    EXPECT_EQ(inspector->findChild<QLabel*>("waitLabel")->text(), "45.0 seconds");
    selectRow(5);
    QCoreApplication::processEvents();
    EXPECT_EQ(inspector->findChild<QLabel*>("swipesLabel")->text(), "Give up after 80 swipes");
    // Stepping the swipes keeps the query's hidden absence.
    inspector->findChild<Stepper*>("swipesStepper")->stepDown();
    // steps() returns a copy, and target points into it, so the copy needs a name that outlives
    // the checks below.
    const std::vector<FlowStep> stepped = steps();
    const auto* target = std::get_if<ScrollTarget>(&stepped[5].payload);
    ASSERT_TRUE(target);
    // One step down takes 80 to 50, so the stepper doesn't count single swipes.
    EXPECT_EQ(target->swipes, 50);
    EXPECT_TRUE(target->query.absent);
    // Delete Step on the last row selects the one before.
    inspector->findChild<QPushButton*>("deleteStep")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(steps().size(), 5u);
    // Row 5 was deleted and row 4 is the wait, so its label shows that the selection has moved up.
    EXPECT_TRUE(inspector->findChild<QWidget*>("waitLabel"));
}

TEST_F(FlowEditorViewTest, ALiveFieldWritesTypingAndFollowsUndoUnlessItsTextReadsTheSame) {
    change([](Project& p) { p.flows["main"] = {FlowStep::launch(LaunchStep{{"-a"}, {}})}; });
    // Without this, canUndo below would already be true from the change that set up the flow.
    undo.removeAll();
    inspect();
    selectRow(0);
    QCoreApplication::processEvents();
    auto* arguments = inspector->findChild<LiveField*>("launchArguments");
    ASSERT_TRUE(arguments);
    EXPECT_EQ(arguments->text(), "-a");
    arguments->setFocus();
    // Moves the cursor behind "-a" without selecting, so that typing appends and doesn't replace.
    arguments->end(false);
    // "-a " splits into the same single argument, so nothing is written and the field keeps its
    // text. If it were rewritten from the step, the space would be lost and the next keys would
    // give "-a-b", one argument instead of two.
    QTest::keyClick(arguments, Qt::Key_Space);
    EXPECT_FALSE(undo.canUndo());  // the same arguments
    EXPECT_EQ(arguments->text(), "-a ");
    QTest::keyClicks(arguments, "-b");
    EXPECT_EQ(std::get<LaunchStep>(steps()[0].payload).arguments, (std::vector<std::string>{"-a", "-b"}));
    // One undo takes back both typed characters, so the keystrokes share an undo step. The
    // arguments now really differ from what the field shows, so its text is replaced and the typed
    // space goes too.
    undo.undo();
    EXPECT_EQ(arguments->text(), "-a");
    auto* environment = inspector->findChild<LiveField*>("launchEnvironment");
    environment->setFocus();
    QTest::keyClicks(environment, "A=1");
    // Both fields edit the same launch step, so typing an environment must leave the arguments as
    // undo restored them.
    EXPECT_EQ(std::get<LaunchStep>(steps()[0].payload).arguments, std::vector<std::string>{"-a"});
    EXPECT_EQ(std::get<LaunchStep>(steps()[0].payload).environment.at("A"), "1");
}

TEST_F(FlowEditorViewTest, TheQueryEditorAddsAndClearsConditions) {
    change([](Project& p) { p.flows["main"] = {L, FlowStep::waitFor(ElementQuery{.identifier = "a", .value = "3"})}; });
    inspect();
    selectRow(1);
    QCoreApplication::processEvents();
    auto* editor = inspector->findChild<QueryEditor*>("queryEditor");
    ASSERT_TRUE(editor);
    QMenu* menu = editor->addCondition()->menu();
    QStringList offered;
    for (QAction* action : menu->actions()) offered << action->text();
    // The step already has an identifier and a value, so the menu offers only the three conditions
    // still missing.
    EXPECT_EQ(offered, (QStringList{"Label", "Label contains", "Type"}));
    menu->actions()[0]->trigger();
    QCoreApplication::processEvents();
    auto* label = inspector->findChild<QLineEdit*>("condition Label");
    ASSERT_TRUE(label);
    // Choosing a condition only shows an empty field for it; the query is unchanged until
    // something is typed.
    EXPECT_EQ(*steps()[1].query(), (ElementQuery{.identifier = "a", .value = "3"}));
    label->setFocus();
    QTest::keyClicks(label, "W");
    EXPECT_EQ(steps()[1].query()->label, "W");
    // An emptied field sets the condition back to none and not to an empty string.
    QTest::keyClick(label, Qt::Key_Backspace);
    QCoreApplication::processEvents();
    EXPECT_EQ(steps()[1].query()->label, std::nullopt);
    EXPECT_TRUE(inspector->findChild<QLineEdit*>("condition Label"));  // added: it stays
    auto* identifier = inspector->findChild<QLineEdit*>("condition Identifier");
    identifier->setFocus();
    // The identifier came with the step and not from the menu, so erasing its only character
    // removes the field as well as the condition, unlike the label above.
    QTest::keyClick(identifier, Qt::Key_Backspace);
    QCoreApplication::processEvents();
    EXPECT_EQ(steps()[1].query()->identifier, std::nullopt);
    EXPECT_FALSE(inspector->findChild<QLineEdit*>("condition Identifier"));
    inspector->findChild<QCheckBox*>("absentSwitch")->click();
    EXPECT_TRUE(steps()[1].query()->absent);
}

}  // namespace
}  // namespace veltrix::ui::testing
