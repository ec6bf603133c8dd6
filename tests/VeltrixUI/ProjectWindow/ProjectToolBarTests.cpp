/*
 * Drives a real ProjectToolBar in a shown QMainWindow from the fixture's model and store. Tests
 * change the route or the project, call settle() so that queued refreshes run, then find widgets
 * and actions by object name and compare them with the model. Clicks go the other way: a button is
 * pressed and the model or store is read. The last test builds an UnsavedBannerStack over the same
 * model and store instead, and polls for its rows rather than settling.
 */
#include "VeltrixUI/Editors/Views/FlowToolbar.h"
#include "VeltrixUI/ProjectWindow/Views/ProjectToolBar.h"
#include "VeltrixUI/ProjectWindow/Views/UnsavedBannerStack.h"
#include "VeltrixUI/Support/Views/BannerStack.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace veltrix::ui::testing {
namespace {

// Ownership rests on member order: window belongs to this class, so it is destroyed, with the
// toolbar it parents, before the model and store that the base fixture provides.
class ProjectToolBarTest : public WindowFixture {
protected:
    // The width matters, because a QToolBar hides the items that don't fit and offers them in its
    // extension popup; shows() would then read them as absent.
    ProjectToolBarTest() {
        window.resize(900, 600);
        window.show();
    }
    // Built at the first call with whatever model and store point to then, so a test that needs
    // reopen() calls it before its first toolbar(), as ItemsFollowTheRoute does.
    ProjectToolBar& toolbar() {
        if (!toolbar_) {
            toolbar_ = new ProjectToolBar(*model, *store, *model, *model, *model, *model, *model, &window);
            window.addToolBar(toolbar_);
            settle();
        }
        return *toolbar_;
    }
    // Some names, such as runLogButton, belong both to an action and to its button. The type asked
    // for decides which one is found: the action here, the widget in shows().
    QAction* action(const char* name) { return toolbar().findChild<QAction*>(name); }
    bool shows(const char* name) {
        auto* widget = toolbar().findChild<QWidget*>(name);
        // Asked relative to the toolbar, so the answer doesn't depend on whether the window itself
        // is on screen. A missing widget counts as not shown.
        return widget && widget->isVisibleTo(&toolbar());
    }
    // Refreshes come in the next turn.
    void settle() {
        QCoreApplication::processEvents();
        // processEvents() alone doesn't deliver deleteLater() requests, so replaced widgets would
        // still turn up in findChild. They are destroyed here, and the second pass handles
        // whatever their going has posted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    QMainWindow window;
    ProjectToolBar* toolbar_ = nullptr;
};

TEST_F(ProjectToolBarTest, ItemsFollowTheRoute) {
    writeTemplate("listing", std::string("a"));
    reopen();
    struct Case {
        std::optional<ContentRoute> route;
        bool runLog;
        bool inspectorEnabled;
    };
    const std::vector<Case> cases{
        {ContentRoute::set("a"), true, true},
        {ContentRoute::flow("main"), true, true},
        {ContentRoute::templateNamed("listing"), false, true},
        {ContentRoute::profile("clean"), false, false},
        {ContentRoute::devices("phone"), false, true},
        {ContentRoute::state("cart"), false, true},
    };
    for (const Case& c : cases) {
        model->setRoute(c.route);
        // In the first round this builds the toolbar with the route already set; in later rounds
        // it is the same toolbar, which has to follow the change.
        toolbar();
        settle();
        EXPECT_EQ(shows("runLogButton"), c.runLog) << c.route->name;
        ASSERT_TRUE(action("inspectorButton"));
        EXPECT_EQ(action("inspectorButton")->isEnabled(), c.inspectorEnabled) << c.route->name;
        EXPECT_TRUE(shows("exportButton"));
        EXPECT_EQ(toolbar().findChild<ElidedLabel*>("toolbarSubtitle")->text(), QString::fromStdString(c.route->name));
    }
}

// A symbol on a tool bar button takes as many points at 2x as at 1x, and
// leaves room inside the button's frame.
TEST_F(ProjectToolBarTest, SymbolsKeepTheirSizeAtTwiceTheScale) {
    toolbar();
    model->setRoute(ContentRoute::set("a"));
    settle();
    // Counts the buttons really measured, since a loop that skipped them all would pass without
    // checking anything.
    int seen = 0;
    for (auto* button : toolbar().findChildren<QToolButton*>()) {
        if (button->icon().isNull() || !button->isVisibleTo(&toolbar())) continue;
        ++seen;
        const QSize size = button->iconSize();
        // The second argument is the device pixel ratio, and the size in points is the pixel size
        // divided by it: a 16-point symbol has 32 pixels a side at 2.0 and must still measure 16.
        const QSizeF at1 = button->icon().pixmap(size, 1.0).deviceIndependentSize();
        const QSizeF at2 = button->icon().pixmap(size, 2.0).deviceIndependentSize();
        EXPECT_EQ(at2, at1) << button->objectName().toStdString();
        EXPECT_LT(at2.height(), button->height() - 4) << button->objectName().toStdString();
    }
    EXPECT_GE(seen, 2);
}

TEST_F(ProjectToolBarTest, ButtonsActOnTheWindow) {
    model->setRoute(ContentRoute::set("a"));
    settle();
    EXPECT_EQ(toolbar().findChild<ElidedLabel*>("toolbarFolder")->text(),
              QString::fromStdString(folder().filename().string()));
    EXPECT_EQ(toolbar().findChild<QWidget*>("toolbarTitle")->toolTip(),
              QString::fromStdString(folder().filename().string() + " · a"));

    ASSERT_TRUE(action("runLogButton")->isEnabled());
    QTest::mouseClick(toolbar().findChild<QToolButton*>("runLogButton"), Qt::LeftButton);
    EXPECT_TRUE(model->runLogShown());
    EXPECT_TRUE(action("runLogButton")->isChecked());
    // The inspector starts out shown, so one click hides it, while the run log's first click above
    // shows it.
    QTest::mouseClick(toolbar().findChild<QToolButton*>("inspectorButton"), Qt::LeftButton);
    EXPECT_FALSE(model->inspectorShown());
    EXPECT_FALSE(action("inspectorButton")->isChecked());

    QTest::mouseClick(toolbar().findChild<QToolButton*>("exportButton"), Qt::LeftButton);
    ASSERT_TRUE(store->sheet());
    EXPECT_EQ(store->sheet()->id(), "export");

    // The viewer over the set: Run Log stays, disabled.
    model->setPath({DetailPage::capture({"a/en-US/phone/light/home"})});
    settle();
    EXPECT_TRUE(shows("runLogButton"));
    EXPECT_FALSE(action("runLogButton")->isEnabled());
}

// Add Step leads a flow's toolbar, Record and Test stand where a set's run
// button does, and routing another flow binds the same slots to its editor.
TEST_F(ProjectToolBarTest, AFlowsAddStepRecordAndTestActOnTheRoutedFlow) {
    // A flow that no frame uses, needed further down for the state in which Test is hidden and
    // Record explains itself.
    change([](Project& p) { p.flows["unused"] = {FlowStep::launch()}; });
    model->setRoute(ContentRoute::flow("main"));
    settle();
    std::vector<QString> order;
    // Follows the order of the toolbar's actions, which is the order on screen; actions without a
    // widget are left out.
    for (QAction* item : toolbar().actions())
        if (QWidget* widget = toolbar().widgetForAction(item)) order.push_back(widget->objectName());
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order.front(), "addStep");
    // A name that isn't there gives order.size(), which is how the last of these checks says that
    // a flow has no runButton.
    const auto at = [&](const QString& name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    EXPECT_LT(at("runPill"), at("flowToolbar"));
    EXPECT_LT(at("flowToolbar"), at("exportButton"));
    EXPECT_EQ(at("runButton"), std::ptrdiff_t(order.size()));

    auto* add = toolbar().findChild<AddStepMenu*>();
    auto* actions = toolbar().findChild<FlowToolbar*>();
    ASSERT_TRUE(add && actions);
    // Triggers the item by its title without opening the menu, whose popup would otherwise have to
    // be dismissed.
    const auto choose = [&](const QString& title) {
        for (QAction* item : add->menu()->actions())
            if (item->text() == title) item->trigger();
    };
    const std::size_t mainSteps = store->project()->flows.at("main").size();
    choose("Wait");
    EXPECT_EQ(store->project()->flows.at("main").back(), FlowStep::wait(1.0));
    EXPECT_TRUE(actions->testButton()->isVisibleTo(actions));
    EXPECT_EQ(actions->recordButton()->text(), "Record");

    model->setRoute(ContentRoute::flow("unused"));
    settle();
    // The same object as before, so add and actions stay usable across flows and only the flow
    // they act on changes.
    EXPECT_EQ(toolbar().findChild<AddStepMenu*>(), add);
    choose("Launch");
    // One launch from the setup and one just added. The count of main's steps shows that only the
    // earlier Wait went there.
    EXPECT_EQ(store->project()->flows.at("unused"), (std::vector<FlowStep>{FlowStep::launch(), FlowStep::launch()}));
    EXPECT_EQ(store->project()->flows.at("main").size(), mainSteps + 1);
    EXPECT_FALSE(actions->testButton()->isVisibleTo(actions));
    EXPECT_EQ(actions->recordButton()->toolTip(),
              "No frame uses this flow, so there's no simulator to record on. Give a frame this flow first.");

    model->setRoute(ContentRoute::set("a"));
    settle();
    // The flow's widgets have left the toolbar, so add and actions must not be used from here on.
    EXPECT_FALSE(toolbar().findChild<AddStepMenu*>());
    EXPECT_FALSE(toolbar().findChild<FlowToolbar*>());
}

TEST_F(ProjectToolBarTest, ExportWaitsForARenameToBeSaved) {
    model->setRoute(ContentRoute::set("a"));
    settle();
    EXPECT_TRUE(action("exportButton")->isEnabled());
    // A false answer from the store means the rename was accepted. The set renamed is b while a is
    // shown: export is held back for a rename anywhere in the project.
    ASSERT_FALSE(store->rename(EditableKind::set, "b", "c"));
    settle();
    EXPECT_FALSE(action("exportButton")->isEnabled());
    EXPECT_EQ(action("exportButton")->toolTip(), "Save first: renames move captures when you save.");
    EXPECT_EQ(toolbar().findChild<ElidedLabel*>("toolbarSubtitle")->text(), "a · Edited");
}

TEST_F(ProjectToolBarTest, TheUnsavedBannerComesWithAnEditAndGoesWithItsUndo) {
    model->setRoute(ContentRoute::set("a"));
    auto* stack = UnsavedBannerStack::make(*model, *store, *model, *model, *model, *model,
                                           window.centralWidget() ? window.centralWidget() : &window);
    stack->setAnimates(false);
    EXPECT_TRUE(stack->shownIds().empty());
    // An empty stack asks for no height, so it leaves no gap above the content.
    EXPECT_EQ(stack->sizeHint().height(), 0);

    ASSERT_FALSE(store->rename(EditableKind::set, "a", "renamed"));
    // The rename went straight to the store, which leaves the route to the caller; the model's own
    // rename moves it along.
    model->setRoute(ContentRoute::set("renamed"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stack->shownIds().empty(); }));
    QWidget* row = stack->findChild<QWidget*>("banner-unsaved");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->findChild<ElidedLabel*>("bannerTitle")->text(), "Unsaved changes");
    EXPECT_EQ(row->findChild<ElidedLabel*>("bannerDetail")->text(),
              "Save first: renamed's captures move to their new names when you save.");
    const auto buttons = row->findChildren<QPushButton*>("bannerAction");
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), "Revert");
    EXPECT_EQ(buttons[1]->text(), "Save");
    EXPECT_GT(stack->sizeHint().height(), 8);

    undo.undo();
    // The rename was the only edit, so undoing it leaves nothing unsaved, and the row and its
    // height both go.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stack->shownIds().empty(); }));
    EXPECT_EQ(stack->sizeHint().height(), 0);
}

}  // namespace
}  // namespace veltrix::ui::testing
