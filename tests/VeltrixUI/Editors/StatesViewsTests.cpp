// The states list, the state inspector and its save sheet offscreen, over a
// window model of a test's own folder and a scripted simulator tool: the
// list's order, texts and selection, the inspector's enabled states and
// help, the sheet's toggle, Return and Escape, and a save onto a folder that
// is not a capture state.

#include "VeltrixUI/Editors/StatesTableModel.h"
#include "VeltrixUI/Editors/Views/StateInspector.h"
#include "VeltrixUI/Editors/Views/StatesView.h"
#include "VeltrixUI/ProjectWindow/Views/DetailColumn.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "VeltrixUI/Support/Views/SheetHost.h"
#include "VeltrixUI/Support/Views/Spinner.h"
#include "tests/VeltrixUI/Editors/ChildNamed.h"
#include "tests/VeltrixUI/Editors/StatesFixture.h"
#include "tests/support/WindowRoles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

// Shows the real states list, inspector and save sheet offscreen and checks them against the
// models they share. The route and the list's selection follow each other, and the inspector and
// the sheet both work on the window's one StatesModel, so a choice made in one shows up in the
// other. Controls are found by object name inside `window` and used as a person would use them,
// with clicks, keys and picks. Texts that come from state.json arrive by a later read, so tests
// wait for those and check the rest at once.
class StatesViewsTest : public StatesFixture {
protected:
    StatesViewsTest() {
        model = windowModel(*store);
        // The window's model has a StatesModel of its own, so it must be handed the fixture's
        // scripted tool before a test starts a copy.
        model->states().simctl = states.simctl;
        window.resize(1200, 800);
    }
    ~StatesViewsTest() override {
        // Both views refer to the model and the store, and the inspector is also a child of
        // `window`, so they go before any of these.
        inspector.reset();
        list.reset();
    }
    // Replaces the project's states and writes no folders, so a state stays unsaved until
    // writeState is called for it.
    void withStates(std::initializer_list<const char*> names) {
        Project p = *store->project();
        p.states.clear();
        for (const char* name : names) p.states[name] = StateReference{std::string("states/") + name};
        store->setProject(p);
    }
    StateInspector& inspect(const std::string& name) {
        inspector = std::make_unique<StateInspector>(*store, *store, model->states(), name, &window);
        inspector->resize(320, 600);
        // A widget counts as visible only when its window is shown too, and the tests below ask
        // isVisible().
        window.show();
        inspector->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return *inspector;
    }
    template <class T>
    T* part(const QString& name) const {
        return childNamed<T>(window, name);
    }
    // Chooses an entry as a user would. setCurrentIndex alone does not emit activated, so the
    // signal is sent by hand.
    void pick(QComboBox* box, const QString& text) {
        const int index = box->findText(text);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    SheetHost* host() const { return SheetHost::of(&window); }

    std::unique_ptr<WindowServices> model;
    QWidget window;
    std::unique_ptr<StatesView> list;
    std::unique_ptr<StateInspector> inspector;
};

TEST_F(StatesViewsTest, TheListShowsEveryStateInPlainOrderAndItsSelectionIsTheRoute) {
    withStates({"beta", "Alpha", "alpha"});
    writeState("alpha", "iOS 18.2", stateCreated);
    // An empty name is the route to the states list with no state chosen, so nothing is selected
    // at first.
    model->setRoute(ContentRoute::state(""));
    list = std::make_unique<StatesView>(*model, *store, *model);
    list->show();
    QTableView* table = list->table();
    ASSERT_TRUE(table->isVisible());
    const auto cell = [&](int row, int column) { return table->model()->index(row, column).data().toString(); };
    // This cell is filled by the read of state.json. The checks after it do not wait, so the other
    // rows must be filled by the same read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell(1, 3) == "2.1 (77)"; }));
    EXPECT_EQ(cell(0, 0), "Alpha");
    EXPECT_EQ(cell(1, 0), "alpha");
    EXPECT_EQ(cell(2, 0), "beta");
    EXPECT_EQ(cell(0, 1), "Not saved yet");
    EXPECT_EQ(cell(0, 2), "");
    EXPECT_EQ(cell(1, 2), "iPhone 16 Pro Max, iOS 18.2");
    EXPECT_EQ(cell(1, 3), "2.1 (77)");
    EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty());

    // From route to selection; the click below tests the way back.
    model->setRoute(ContentRoute::state("alpha"));
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table->selectionModel()->selectedRows()[0].row(), 1);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(2, 0)).center());
    EXPECT_EQ(model->route(), ContentRoute::state("beta"));
    // Clearing the selection must not clear the route, or a list that loses its selection for a
    // moment would take the user away from the state.
    table->clearSelection();
    EXPECT_EQ(model->route(), ContentRoute::state("beta"));
}

TEST_F(StatesViewsTest, WithoutStatesTheListSaysSoAndTheDetailColumnKeepsOnePageForEveryState) {
    withStates({});
    model->setRoute(ContentRoute::state("cart"));
    list = std::make_unique<StatesView>(*model, *store, *model);
    list->show();
    EXPECT_FALSE(list->table()->isVisible());
    auto* title = list->findChild<QLabel*>("emptyStateTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "No Capture States");

    // The list that is already open swaps its empty message for the table when states appear. It
    // is not built again.
    withStates({"a", "b"});
    EXPECT_TRUE(list->table()->isVisible());
    DetailColumn column(DetailRoles::of(*model, *store), *model, "states-test");
    QWidget* page = column.page();
    ASSERT_TRUE(qobject_cast<StatesView*>(page));
    model->setRoute(ContentRoute::state("b"));
    // The same widget stays for another state, while the route to a profile brings a different
    // page.
    EXPECT_EQ(column.page(), page);
    model->setRoute(ContentRoute::profile("clean"));
    EXPECT_NE(column.page(), page);
}

TEST_F(StatesViewsTest, TheInspectorsButtonsFollowWorkingBusyMetadataAndTheChosenSimulator) {
    struct Case {
        const char* what;
        bool saved;
        std::string device;
        bool working;
        std::optional<std::string> holder;
        bool save, restore;
    };
    // Without a device a save is still allowed, since its sheet asks for one, but a restore is
    // not. A restore also needs metadata. A running copy or a claim by someone else blocks both,
    // and only the claim gives the buttons a tooltip.
    const std::vector<Case> cases = {
        {"ready", true, "phone", false, std::nullopt, true, true},
        {"no device", true, "", false, std::nullopt, true, false},
        {"no metadata", false, "phone", false, std::nullopt, true, false},
        {"working", true, "phone", true, std::nullopt, false, false},
        {"busy", true, "phone", false, "a is running", false, false},
    };
    StatesModel& shared = model->states();
    // One inspector lives through all the cases, so they test that it follows changes and not just
    // how it starts out.
    inspect("cart");
    for (const Case& c : cases) {
        std::filesystem::remove_all(stateFolder());
        if (c.saved) writeState("cart", "iOS 18.2", stateCreated);
        if (c.holder) claims.claim({slot()}, *c.holder);
        shared.setDevice(c.device);
        // Sets the opposite value first so that `working` really changes in each case. Setting
        // false over false might tell the inspector nothing, and it would keep the last case's
        // texts.
        shared.setWorking(!c.working);
        shared.setWorking(c.working);
        auto* save = part<QPushButton>("stateSave");
        auto* restore = part<QPushButton>("stateRestore");
        // The state's file is read again once the copy ends.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return (c.saved ? part<QLabel>("stateFrom") : part<QLabel>("stateNotSaved"))->isVisible();
        })) << c.what;
        EXPECT_EQ(save->isEnabled(), c.save) << c.what;
        EXPECT_EQ(restore->isEnabled(), c.restore) << c.what;
        EXPECT_EQ(save->toolTip().toStdString(), c.holder.value_or("")) << c.what;
        EXPECT_EQ(restore->toolTip().toStdString(), c.holder.value_or("")) << c.what;
        EXPECT_EQ(part<QLabel>("stateNotSaved")->isVisible(), !c.saved) << c.what;
        EXPECT_EQ(part<QWidget>("stateProgress")->isVisible(), c.working) << c.what;
        // A spinner, not a busy bar the style draws full as if done.
        EXPECT_TRUE(qobject_cast<SpinnerView*>(part<QWidget>("stateProgress"))) << c.what;
        EXPECT_EQ(part<QComboBox>("stateSimulator")->currentText(), c.device.empty() ? "Choose…" : "phone") << c.what;
        // The claim has to go before the next case, which expects a free simulator.
        if (c.holder) claims.release({slot()});
    }
    shared.setWorking(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return part<QLabel>("stateFrom")->text() == "iPhone 16 Pro Max, iOS 18.2"; }));

    inspector.reset();
    // An empty name gives a placeholder page without the save button.
    inspect("");
    EXPECT_TRUE(window.findChild<QWidget*>("noStateSelected"));
    EXPECT_FALSE(window.findChild<QPushButton*>("stateSave"));
}

TEST_F(StatesViewsTest, TheSaveSheetResetsItsToggleEachTimeAndAnswersReturnAndEscape) {
    StatesModel& shared = model->states();
    inspect("cart");
    auto* save = part<QPushButton>("stateSave");
    save->click();
    ASSERT_TRUE(host() && host()->isUp());
    EXPECT_EQ(shared.saving(), "cart");
    EXPECT_EQ(part<QLabel>("stateSaveTitle")->text(), "Save capture state \"cart\"");
    auto* confirm = part<QPushButton>("stateSaveConfirm");
    // Confirming needs both the tick and a simulator. The steps below supply them one at a time,
    // and the tick alone is not enough.
    EXPECT_FALSE(confirm->isEnabled());
    part<QCheckBox>("stateSaveConfirmed")->click();
    EXPECT_TRUE(shared.confirmed());
    EXPECT_FALSE(confirm->isEnabled());  // no simulator yet
    pick(part<QComboBox>("stateSaveFrom"), "phone");
    EXPECT_TRUE(confirm->isEnabled());
    // The sheet's choice is stored in the shared model, so the inspector's own box shows it as
    // well.
    EXPECT_EQ(part<QComboBox>("stateSimulator")->currentText(), "phone");

    // The key is sent to the checkbox and not to a button, so the sheet must answer it while the
    // focus is on one of its other controls.
    QTest::keyClick(part<QCheckBox>("stateSaveConfirmed"), Qt::Key_Escape);
    EXPECT_FALSE(host()->isUp());
    EXPECT_EQ(shared.saving(), std::nullopt);
    // Closing the sheet with Escape has run no simulator command.
    EXPECT_TRUE(tool->calls.empty());

    save->click();
    ASSERT_TRUE(host()->isUp());
    // The tick is given anew each time the sheet opens, while the chosen simulator is kept:
    // "phone" is not picked again below.
    EXPECT_FALSE(part<QCheckBox>("stateSaveConfirmed")->isChecked());
    EXPECT_FALSE(shared.confirmed());
    QTest::keyClick(part<QCheckBox>("stateSaveConfirmed"), Qt::Key_Return);
    EXPECT_TRUE(host()->isUp());  // Save is not enabled yet
    part<QCheckBox>("stateSaveConfirmed")->click();
    QTest::keyClick(part<QCheckBox>("stateSaveConfirmed"), Qt::Key_Return);
    // The sheet closes when the save starts, so the wait for the copy comes after this.
    EXPECT_FALSE(host()->isUp());
    EXPECT_EQ(shared.saving(), std::nullopt);
    ASSERT_TRUE(ended(shared));
    EXPECT_EQ(shared.message(), "Saved cart from iPhone 16 Pro Max.");
    EXPECT_EQ(part<QLabel>("stateMessage")->text(), "Saved cart from iPhone 16 Pro Max.");
    // Restore becomes enabled once the new state.json has been read, which can be later than the
    // end of the copy.
    EXPECT_TRUE(QTest::qWaitFor([&] { return part<QPushButton>("stateRestore")->isEnabled(); }));
}

// A state whose folder is some other folder of the project: the engine's
// sentence, every file as it was, the simulator free again.
TEST_F(StatesViewsTest, ASaveOntoAFolderThatIsNoStateLeavesItAsItWasAndSaysSo) {
    Project p = *store->project();
    // Points the state at a plain folder of the project that holds no state.json.
    p.states["cart"] = StateReference{"docs"};
    store->setProject(p);
    writeFile("docs/notes.txt", "keep me");
    // The length is given because the text starts with a zero byte, which would otherwise end it
    // at once.
    writeFile("docs/inner/plan.bin", std::string("\x00\x01\x02", 3));
    const std::filesystem::path docs = folder() / "docs";
    StatesModel& shared = model->states();
    inspect("cart");
    part<QPushButton>("stateSave")->click();
    pick(part<QComboBox>("stateSaveFrom"), "phone");
    part<QCheckBox>("stateSaveConfirmed")->click();
    part<QPushButton>("stateSaveConfirm")->click();
    ASSERT_TRUE(ended(shared));
    EXPECT_EQ(shared.message(),
              store->bundle()->stateFolder("cart").string() + " isn't a capture state, so it was not replaced.");
    EXPECT_EQ(readFile(docs / "notes.txt"), "keep me");
    EXPECT_EQ(readFile(docs / "inner/plan.bin"), std::string("\x00\x01\x02", 3));
    // Lists the folder as well as comparing the contents, so that a stray file left by the refused
    // save would be noticed.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(docs))
        names.push_back(std::filesystem::relative(entry.path(), docs).string());
    // The directory iterator promises no order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"inner", "inner/plan.bin", "notes.txt"}));
    // A refused save gives back its claim just as a finished one does.
    EXPECT_EQ(claims.holder(slot()), std::nullopt);
}

}  // namespace
}  // namespace veltrix::ui::testing
