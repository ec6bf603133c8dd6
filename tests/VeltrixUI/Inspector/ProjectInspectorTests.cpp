// The inspector column on screen, offscreen: the routers over a window
// model, the many-captures inspector over the fakes of the store's faces and
// the window's roles, and the template inspector over the store alone.

#include "VeltrixUI/CaptureGrid/Views/CaptureGridView.h"
#include "VeltrixUI/CaptureGrid/Views/SetScreen.h"
#include "VeltrixUI/Editors/FlowEditorModel.h"
#include "VeltrixUI/Inspector/Views/InspectorFactories.h"
#include "VeltrixUI/Inspector/Views/InspectorPlaceholder.h"
#include "VeltrixUI/Inspector/Views/ManyCaptures.h"
#include "VeltrixUI/Inspector/Views/ProjectInspector.h"
#include "VeltrixUI/Inspector/Views/SetDetails.h"
#include "VeltrixUI/Inspector/Views/SetInspector.h"
#include "VeltrixUI/Inspector/Views/TemplateInspector.h"
#include "VeltrixUI/ProjectWindow/Views/DetailColumn.h"
#include "VeltrixUI/ProjectWindow/Views/InspectorSplitView.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/TemplateDesign/PreviewController.h"
#include "tests/VeltrixUI/CaptureGrid/GridFixture.h"
#include "tests/VeltrixUI/Inspector/ManyCapturesFixture.h"
#include "tests/VeltrixUI/Inspector/SetFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

// The inspector a router shows, by its name.
QString shownName(QWidget* inspector) {
    // Unwraps up to two layers: the project's router gives way to what it holds, and a set's
    // router to its own part. With set "a" routed and nothing selected, that ends at "setDetails".
    // A cast of null stays null, so an empty router gives an empty name.
    if (auto* project = qobject_cast<ProjectInspector*>(inspector)) inspector = project->inspector();
    if (auto* set = qobject_cast<SetInspector*>(inspector)) inspector = set->inspector();
    return inspector ? inspector->objectName() : QString();
}

class ProjectInspectorTest : public WindowFixture {
protected:
    // The template is written before reopen() so that the store finds it, and the inspector is
    // made from the model and store as they stand after that. The model fills the first six roles,
    // the store the last four.
    ProjectInspectorTest() {
        writeTemplate("Store", "a");
        reopen();
        inspector = std::make_unique<ProjectInspector>(*model, *model, *model, *model, *model, *model, *store, *store,
                                                       *store, *store);
    }
    // The inspector goes while the model and store it was built on are still there. The factories
    // are shared by the whole process, and one test's factory writes to a local vector, so leaving
    // it set would let a later test call into a vector that is gone.
    ~ProjectInspectorTest() override {
        inspector.reset();
        InspectorFactories::shared().setFlowStep({});
    }
    QString shown() const { return shownName(inspector.get()); }

    std::unique_ptr<ProjectInspector> inspector;
};

TEST_F(ProjectInspectorTest, EachRouteShowsItsInspectorAPlaceholderForThoseNotHereOrABlankColumn) {
    // No flow step factory is set in this test, which is why the flow route ends at a placeholder.
    // The set shows its details because nothing is selected.
    const std::vector<std::pair<std::optional<ContentRoute>, QString>> cases = {
        {std::nullopt, "blankInspector"},
        {ContentRoute::set("a"), "setDetails"},
        {ContentRoute::templateNamed("Store"), "templateInspector"},
        {ContentRoute::templateNamed("store"), "blankInspector"},
        {ContentRoute::exportNamed("x"), "exportFolderInspectorPlaceholder"},
        {ContentRoute::devices("phone"), "deviceInspectorPlaceholder"},
        {ContentRoute::profile("clean"), "blankInspector"},
        {ContentRoute::state("cart"), "stateInspectorPlaceholder"},
        {ContentRoute::flow("main"), "flowStepInspectorPlaceholder"},
    };
    for (const auto& [route, name] : cases) {
        model->setRoute(route);
        EXPECT_EQ(shown(), name) << (route ? route->name : "no route");
    }
    model->setRoute(ContentRoute::devices("phone"));
    auto* placeholder = qobject_cast<InspectorPlaceholder*>(inspector->inspector());
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->title(), "Device");
    EXPECT_EQ(placeholder->detail(), "This version of Veltrix can't show a device slot's details here yet.");
}

// The route stays the same throughout; only the store's templates change. The router therefore has
// to follow the store as well as the route.
TEST_F(ProjectInspectorTest, ATemplateThatComesUnderTheRoutedNameGetsItsInspector) {
    model->setRoute(ContentRoute::templateNamed("Later"));
    EXPECT_EQ(shown(), "blankInspector");
    store->addTemplate("Later", Template{});
    EXPECT_EQ(shown(), "templateInspector");
}

TEST_F(ProjectInspectorTest, TheTemplateAndFlowInspectorsBorrowTheWindowsOneEditorEach) {
    std::vector<FlowEditorModel*> handed;
    // Keeps the address of each editor handed over, so the vector's size counts how often an
    // inspector was built and its entries tell whether the editor was the same.
    InspectorFactories::shared().setFlowStep([&](FlowEditorModel& flow) {
        handed.push_back(&flow);
        return new QWidget;
    });
    model->setRoute(ContentRoute::flow("main"));
    // The detour over a set makes the router build the flow's inspector a second time: two factory
    // calls, one editor.
    model->setRoute(ContentRoute::set("a"));
    model->setRoute(ContentRoute::flow("main"));
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0], handed[1]);
    EXPECT_EQ(handed[0], &model->flowModel("main"));

    model->setRoute(ContentRoute::templateNamed("Store"));
    // This is the address of the editor, not of the inspector, so it can still be compared after
    // the detour has replaced the inspector.
    auto* first = &qobject_cast<TemplateInspector*>(inspector->inspector())->model();
    model->setRoute(ContentRoute::set("a"));
    model->setRoute(ContentRoute::templateNamed("Store"));
    EXPECT_EQ(&qobject_cast<TemplateInspector*>(inspector->inspector())->model(), first);
    EXPECT_EQ(first, &model->templateModel(*store->templateNamed("Store")));
}

TEST_F(ProjectInspectorTest, TheSameChoiceKeepsItsInspector) {
    model->setRoute(ContentRoute::set("a"));
    // A QPointer turns null when its widget is deleted, so the comparisons below also fail if the
    // inspector was destroyed and built anew.
    QPointer<QWidget> set = inspector->inspector();
    QPointer<QWidget> details = qobject_cast<SetInspector*>(set.data())->inspector();
    change([](Project& p) { p.sets["a"].locales.push_back("de-DE"); });
    model->setSelection({{"b", {"b/en-US/phone/light/home"}}});
    // Widgets given to deleteLater() go only when this event is delivered. Forcing it here makes a
    // replaced inspector really disappear before the pointers are compared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(inspector->inspector(), set);
    EXPECT_EQ(qobject_cast<SetInspector*>(set.data())->inspector(), details);
}

// A route switch from set to set keeps the set's inspector and its form (they
// were built anew at each switch, most of its time), and the form shows the
// routed set; an edit redraws only what changed.
TEST_F(ProjectInspectorTest, ASwitchFromSetToSetKeepsTheFormAndShowsTheNewSet) {
    change([](Project& p) { p.sets["b"] = p.sets["a"]; });
    model->setRoute(ContentRoute::set("a"));
    QPointer<QWidget> set = inspector->inspector();
    QPointer<SetDetails> details = qobject_cast<SetDetails*>(qobject_cast<SetInspector*>(set.data())->inspector());
    ASSERT_TRUE(details);
    // Goes to the other set, back, and over again, so both directions are covered. It ends with
    // "b" routed, which the edit of "a" below relies on.
    for (const std::string name : {"b", "a", "b"}) {
        SCOPED_TRACE(name);
        model->setRoute(ContentRoute::set(name));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(inspector->inspector(), set);
        EXPECT_EQ(qobject_cast<SetInspector*>(set.data())->inspector(), details);
        EXPECT_EQ(qobject_cast<SetInspector*>(set.data())->setName(), name);
        EXPECT_EQ(details->details().setName(), name);
        // Catches a second form left hidden under the inspector, which the pointer comparisons
        // alone would not show.
        EXPECT_EQ(inspector->findChildren<SetDetails*>().size(), 1);
    }
    // An edit of another set's frames finds nothing of this form to redraw.
    details->rebuild();
    // The rebuild() just before settles whatever the switches left to redraw, so the count starts
    // from a form that is up to date.
    const int redraws = details->redraws();
    change([](Project& p) { p.sets["a"].frames.pop_back(); });
    details->rebuild();
    EXPECT_EQ(details->redraws(), redraws);
}

// The window's detail column with set "a" routed: the grid beside the real inspector.
class InspectorColumnTest : public GridFixture {
protected:
    InspectorColumnTest() {
        column = std::make_unique<DetailColumn>(DetailRoles::of(*model, *store), *model, name);
        // With animation off, the split is not still moving while a test works out where a tile
        // lies and clicks it.
        column->split()->setAnimated(false);
        column->resize(1300, 800);
        column->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(column.get()));
    }
    // The column goes first, so it cannot write its settings again after they are removed. Both
    // keys are built from this test's own name, the second with " log" added.
    ~InspectorColumnTest() override {
        column.reset();
        QSettings settings;
        settings.remove(InspectorSplitView::settingsKey(name));
        settings.remove(InspectorSplitView::settingsKey(name + " log"));
    }
    // The cast is unchecked: call this only while the column's page is the set's screen. The test
    // below closes the viewer before it sends a key to the grid.
    CaptureGridView& grid() const { return static_cast<SetScreen*>(column->page())->grid(); }
    void click(const std::string& cellID, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, modifiers, grid().tileRect(at(cellID)).center());
    }
    QString shown() const { return shownName(column->split()->inspector()); }
    // Runs the event loop until the name matches or two seconds pass, since the inspector may
    // change only after events are handled.
    bool shows(const QString& inspectorName) const {
        return QTest::qWaitFor([&] { return shown() == inspectorName; }, 2000);
    }

    // The folder in the name keeps the saved settings of fixtures in different folders apart.
    const QString name = "ProjectInspector " + QString::fromStdString(folder().string());
    std::unique_ptr<DetailColumn> column;
};

// A plain click selects one tile and a Ctrl click adds the second. The viewed fr-FR capture is
// neither of them, and closing the viewer brings the many-captures inspector back, so viewing must
// leave the selection alone. Escape then clears it.
TEST_F(InspectorColumnTest, SelectingNoneOneAndTwoTilesShowsSetDetailsTheCaptureInspectorAndManyCaptures) {
    EXPECT_TRUE(shows("setDetails"));
    click(id("en-US"));
    EXPECT_TRUE(shows("captureInspector"));
    click(id("de-DE"), Qt::ControlModifier);
    EXPECT_TRUE(shows("manyCaptures"));
    auto* headline = column->split()->inspector()->findChild<QLabel*>("manyCapturesHeadline");
    ASSERT_TRUE(headline);
    EXPECT_EQ(headline->text(), "2 captures selected");
    // The viewed capture wins over the selection.
    model->setPath({DetailPage::capture({id("fr-FR")})});
    EXPECT_TRUE(shows("captureInspector"));
    model->closeViewer();
    EXPECT_TRUE(shows("manyCaptures"));
    QTest::keyClick(&grid(), Qt::Key_Escape);
    EXPECT_TRUE(shows("setDetails"));
}

class ManyCapturesTest : public ManyCapturesFixture {
protected:
    // The ids must be cells of the routed set, as the lookup is dereferenced unchecked. States set
    // before this call are what the view first shows; those set later must reach it by themselves.
    void showMany(const std::vector<std::string>& ids) {
        std::vector<Cell> cells;
        for (const auto& cellID : ids) cells.push_back(*captures.cell(cellID));
        many = std::make_unique<ManyCaptures>(state, captures, runs, store, store, "a", cells);
        many->resize(320, 400);
        many->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(many.get()));
    }
    // Null if no child has that name. The tests use the result directly, so a renamed label or
    // button ends in a crash, not in a failed expectation.
    QLabel* label(const char* objectName) const { return many->findChild<QLabel*>(objectName); }
    QPushButton* button(const char* objectName) const { return many->findChild<QPushButton*>(objectName); }

    // Being a member of the derived class, the view is destroyed before the fakes in the base that
    // it refers to.
    std::unique_ptr<ManyCaptures> many;
};

TEST_F(ManyCapturesTest, ShowsTheCountsInTheirColoursAndFollowsTheLiveStates) {
    status(id("en-US"), CellState::Status::failed);
    status(id("de-DE"), CellState::Status::failed);
    status(id("fr-FR"), CellState::Status::signedOut);
    showMany({id("en-US"), id("de-DE"), id("fr-FR")});
    EXPECT_EQ(label("manyCapturesHeadline")->text(), "3 captures selected");
    EXPECT_EQ(label("manyCapturesFailed")->text(), "2 failed");
    EXPECT_EQ(label("manyCapturesFailed")->palette().color(QPalette::WindowText), color(PaletteColor::statusFailed));
    EXPECT_EQ(label("manyCapturesSignedOut")->text(), "1 signed out");
    EXPECT_EQ(label("manyCapturesSignedOut")->palette().color(QPalette::WindowText),
              color(PaletteColor::statusSkipped));

    // With fr-FR captured no sign-out is left, so that line hides. Failing it next takes the count
    // from 2 to 3. Both are waited for, as the labels may follow only after events are handled.
    status(id("fr-FR"), CellState::Status::captured);
    EXPECT_TRUE(QTest::qWaitFor([&] { return label("manyCapturesSignedOut")->isHidden(); }, 2000));
    status(id("fr-FR"), CellState::Status::failed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return label("manyCapturesFailed")->text() == "3 failed"; }, 2000));
}

TEST_F(ManyCapturesTest, CaptureAgainWaitsForAnyRunWhileShowInFinderStillWorks) {
    // Only de-DE gets a picture, so one path is revealed below although two captures are selected.
    const std::filesystem::path picture = captured("de-DE");
    showMany({id("en-US"), id("de-DE")});
    EXPECT_TRUE(label("manyCapturesFailed")->isHidden());
    EXPECT_TRUE(button("manyCapturesCaptureAgain")->isEnabled());
    store.runController("b").beginPreflight();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !button("manyCapturesCaptureAgain")->isEnabled(); }, 2000));
    // Clicked while "b" is still in its setup check: an active run holds back Capture Again but
    // not this button.
    QTest::mouseClick(button("manyCapturesShowInFinder"), Qt::LeftButton);
    EXPECT_EQ(seen->revealed, QStringList(QString::fromStdString(picture.string())));
    store.runController("b").endPreflight();
    EXPECT_TRUE(QTest::qWaitFor([&] { return button("manyCapturesCaptureAgain")->isEnabled(); }, 2000));
    QTest::mouseClick(button("manyCapturesCaptureAgain"), Qt::LeftButton);
    ASSERT_EQ(store.runsAsked.size(), 1u);
    EXPECT_EQ(store.runsAsked[0].set, "a");
    // Both selected cells are asked for, also en-US, which has neither a picture nor a record.
    EXPECT_EQ(store.runsAsked[0].cells, (std::vector<Cell>{*captures.cell(id("en-US")), *captures.cell(id("de-DE"))}));
    EXPECT_TRUE(store.runsAsked[0].checked);
}

TEST_F(ManyCapturesTest, CaptureAgainWaitsForAFlowsTestRun) {
    showMany({id("en-US"), id("de-DE")});
    // Enabled at first, so the wait below sees a real change and not a button that was never on.
    ASSERT_TRUE(button("manyCapturesCaptureAgain")->isEnabled());
    // A test run is no set's controller: the store's word is all there is.
    store.setAnyRunActive(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !button("manyCapturesCaptureAgain")->isEnabled(); }, 2000));
    store.setAnyRunActive(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return button("manyCapturesCaptureAgain")->isEnabled(); }, 2000));
}

// The template inspector over an editor made on the store's faces, as the window makes one.
class TemplateInspectorTest : public StoreOnlyFixture {
protected:
    TemplateInspectorTest() {
        writeTemplate("Store", "a");
        reopen();
        // Set before the view is made, and it captures this fixture, so the destructor has to take
        // it out again. Each call adds to `handed`, whose size therefore counts how often frame
        // settings were built.
        InspectorFactories::shared().setFrameSettings(
            [this](TemplateEditorModel&, const TemplateInspectorInputs& given) {
                handed.push_back(given);
                auto* settings = new QWidget;
                settings->setObjectName("frameSettings");
                return settings;
            });
        made = makeEditor("Store");
        editor = made.get();
        view = std::make_unique<TemplateInspector>(*editor);
    }
    // The view goes before the editor it refers to, and then the shared factory is cleared, as it
    // would otherwise keep pointing at a fixture that is gone.
    ~TemplateInspectorTest() override {
        view.reset();
        InspectorFactories::shared().setFrameSettings({});
    }
    QString shown() const { return view->frameSettings() ? view->frameSettings()->objectName() : QString(); }
    bool shows(const QString& name) const {
        return QTest::qWaitFor([&] { return shown() == name; }, 2000);
    }
    // The change was seen, and the refresh it asked for has run.
    bool refreshed() const {
        // False at once if no refresh is due, so call it right after the change, before any events
        // run. A refresh already done would look the same as a change that was never noticed.
        return view->isRefreshDue() && QTest::qWaitFor([&] { return !view->isRefreshDue(); });
    }

    std::vector<TemplateInspectorInputs> handed;
    std::unique_ptr<TemplateEditorModel> made;
    TemplateEditorModel* editor = nullptr;
    std::unique_ptr<TemplateInspector> view;
};

TEST_F(TemplateInspectorTest, ThePlaceholderUntilADocumentAndAFrameThenTheFrameSettingsFollowTheScope) {
    EXPECT_EQ(shown(), "noFrameSelected");
    auto* placeholder = qobject_cast<InspectorPlaceholder*>(view->frameSettings());
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->title(), "No Frame Selected");
    EXPECT_EQ(placeholder->detail(), "Click a frame to edit its settings.");
    // A frame alone is not enough: the refresh runs, and the placeholder stays until the editor
    // has loaded its document.
    editor->setSelectedFrame("home");
    ASSERT_TRUE(refreshed());
    EXPECT_EQ(shown(), "noFrameSelected") << "no document yet";
    editor->load();
    // Lets the rendering that load() may start come to rest first, with up to ten seconds for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->preview().isRendering(); }, 10000));
    editor->setSelectedFrame("home");  // the load selects only the development switch's frame
    editor->setDevice("phone");
    EXPECT_TRUE(shows("frameSettings"));
    // The frame and the device were set one after the other, yet the settings were built once:
    // both changes end up in a single refresh.
    ASSERT_EQ(handed.size(), 1u);
    // "phone" is chosen for the preview, but the edits still apply to every device, so no device
    // is handed over as their scope.
    EXPECT_EQ(handed.back().frameSettings.device, std::nullopt);
    EXPECT_EQ(handed.back().frameSettings.setFrames, (std::vector<std::string>{"home", "list"}));

    // An edit that changes nothing handed over keeps the frame settings.
    QPointer<QWidget> settings = view->frameSettings();
    // The new locale does cause a refresh, but it is no part of the inputs. These come out equal,
    // so the same widget stays and the factory is not called again.
    change([](Project& p) { p.sets["a"].locales.push_back("de-DE"); });
    ASSERT_TRUE(refreshed());
    EXPECT_EQ(view->frameSettings(), settings);
    EXPECT_EQ(handed.size(), 1u);

    // The scope goes from none to "phone", so the inputs differ and the factory is called a second
    // time.
    editor->setEditsApplyToThisDeviceOnly(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return handed.size() == 2; }, 2000));
    EXPECT_EQ(handed.back().frameSettings.device, "phone");
    EXPECT_EQ(handed.back().frameSettings.previewDevice, "phone");
    editor->setSelectedFrame(std::nullopt);
    EXPECT_TRUE(shows("noFrameSelected"));
}

TEST_F(TemplateInspectorTest, WithoutItsPiecesTheFrameSettingsPlaceSaysSo) {
    // The view was made while the factory was still set. The placeholder can appear only if the
    // factory is looked up when the place is filled, not when the inspector is made.
    InspectorFactories::shared().setFrameSettings({});
    editor->load();
    editor->setSelectedFrame("home");
    EXPECT_TRUE(shows("frameSettingsPlaceholder"));
    // The divider is expected even when the place below holds just a placeholder.
    EXPECT_TRUE(view->findChild<QWidget*>("templateInspectorDivider"));
}

}  // namespace
}  // namespace veltrix::ui::testing
