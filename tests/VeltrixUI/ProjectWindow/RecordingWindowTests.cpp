// A recording in the project window as the application makes it: the
// inspector's link field over a scripted engine and mirror.

#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixUI/Editors/FlowStepList.h"
#include "VeltrixUI/Editors/Views/FlowEditorView.h"
#include "VeltrixUI/ProjectWindow/Views/ProjectWindow.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"
#include "tests/VeltrixUI/ProjectWindow/WindowShell.h"
#include "tests/VeltrixUI/Recorder/RecordingFixture.h"
#include "tests/support/WindowRoles.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

using namespace testing;

const RecordedScreen garden = screenOf({element("plant-card-monty", "Monty", {20, 200, 160, 120}),
                                        element("garden-grid", std::nullopt, {0, 100, 390, 700}, "Image")});

// A simulator without the app: the engine's check says so at once.
class MissingAppEngine : public ScriptedEngine {
public:
    using ScriptedEngine::ScriptedEngine;
    SimulatorDevice prepare(const Cancellation&) override {
        throw VeltrixError::appNotInstalled("org.example.Garden", "UDID-1");
    }
};

class RecordingWindowTest : public StoreFolder {
protected:
    RecordingWindowTest() {
        Project p = sampleProject();
        p.app.bundleID = "org.example.Garden";
        p.flows["main"] = {FlowStep::launch(), FlowStep::waitFor(ElementQuery{.identifier = "home"})};
        write(p);
    }
    ~RecordingWindowTest() override {
        if (window && window->store().recorder()) {
            window->store().recorder()->cancel();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window->store().recorder(); }, 10000));
        }
    }
    // The window on the flow.
    ProjectWindow& onFlow(bool appMissing = false) {
        window = &shell.open(folder());
        window->store().setupChecker = checkerOver(runner, folder());
        scriptRecordings(
            roles(*window),
            [this, appMissing](const ProjectBundle& bundle, const Cell& cell) {
                engine = appMissing ? std::make_shared<MissingAppEngine>(bundle, cell)
                                    : std::make_shared<ScriptedEngine>(bundle, cell);
                engine->answer(garden);
                return engine;
            },
            frames.source());
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        roles(*window).setRoute(ContentRoute::flow("main"));
        // The tool bar takes the flow's items on its next turn.
        EXPECT_TRUE(QTest::qWaitFor([&] { return recordButton(); }));
        return *window;
    }
    QToolButton* recordButton() { return window->findChild<QToolButton*>("recordButton"); }
    // The window on the flow, recording it with the toolbar's Record.
    ProjectWindow& recording() {
        onFlow();
        QToolButton* record = recordButton();
        EXPECT_TRUE(record && QTest::qWaitFor([&] { return record->isEnabled(); }))
            << (record ? record->toolTip().toStdString() : "no Record button");
        if (record) QTest::mouseClick(record, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const auto& r = window->store().recorder();
                return r && r->takesInput();
            },
            10000));
        return *window;
    }
    QLineEdit* linkField() { return window->findChild<QLineEdit*>("recordingLink"); }
    FlowStepListView* steps() { return window->findChild<FlowEditorView*>()->list(); }

    WindowShell shell;
    ProjectWindow* window = nullptr;
    std::shared_ptr<ScriptedEngine> engine;
    ScriptedFrames frames;
};

// What is typed in Open Link stays while the inspector follows a new
// selection and a newly recorded step.
TEST_F(RecordingWindowTest, ALinkBeingTypedOutlivesANewSelectionAndARecordedStep) {
    recording();
    QLineEdit* link = linkField();
    ASSERT_TRUE(link && link->isEnabled());
    QTest::mouseClick(link, Qt::LeftButton);
    QTest::keyClicks(link, "mossgate://plant/mo");
    ASSERT_EQ(link->text(), "mossgate://plant/mo");

    // A click on another step in the list.
    FlowStepListView* list = steps();
    const QPoint row = list->visualRect(list->model()->index(1, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->findChild<QWidget*>("stepSection"); }));
    ASSERT_EQ(linkField(), link);
    EXPECT_EQ(link->text(), "mossgate://plant/mo");

    // A Wait For recorded from the suggestions selects the new step.
    QPushButton* add = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QPushButton* button : window->findChild<QWidget*>("recordingThisScreen")->findChildren<QPushButton*>())
            if (button->text() == "Add") add = button;
        return add;
    }));
    const auto before = window->store().project()->flows.at("main").size();
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->store().project()->flows.at("main").size() > before; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(linkField(), link);
    EXPECT_EQ(link->text(), "mossgate://plant/mo");

    // Return records it, and only then does the field empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return link->isEnabled(); }, 10000));
    QTest::keyClicks(link, "nty");
    const auto recorded = window->store().project()->flows.at("main");
    QTest::keyClick(link, Qt::Key_Return);
    EXPECT_TRUE(link->text().isEmpty());
    EXPECT_NE(window->store().project()->flows.at("main"), recorded);  // the link in place of the steps

    // Capture > Stop Recording ends it: the Recording sections go, and their
    // field and buttons with them.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QAction* stop = menuItem(*window, "Stop Recording");
        return stop && stop->isEnabled();
    }));
    menuItem(*window, "Stop Recording")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->store().recorder(); }, 10000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(linkField());
    EXPECT_FALSE(window->findChild<QWidget*>("recordingThisScreen"));
}

const std::string missing =
    "Garden isn't installed on iPhone. Install it with Install Build\u2026 in the set's setup checklist.";

// A simulator without the app: the pill, the mirror and This Screen say so in
// words, not as the tool's command line, and nothing waits on.
TEST_F(RecordingWindowTest, ARecordingOnASimulatorWithoutTheAppSaysWhichAndHowToMendIt) {
    onFlow(true);
    QTest::mouseClick(recordButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto& r = window->store().recorder();
            return r && r->phase().is<RecorderModel::Phase::Failed>();
        },
        10000));
    EXPECT_EQ(window->store().recorder()->status(), missing);
    auto* pill = window->findChild<QWidget*>("runPill");
    ASSERT_TRUE(pill);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pill->accessibleName().contains(QString::fromStdString(missing)); }))
        << pill->accessibleName().toStdString();
    auto* screen = window->findChild<QLabel*>("recordingNoSuggestion");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->text(), "The recording stopped, so there's no screen to wait for.");
}

// Record says it before it starts when the last setup check found the app missing there.
TEST_F(RecordingWindowTest, RecordIsHeldBackWhenTheSetupCheckFoundTheAppMissing) {
    onFlow();
    QToolButton* record = recordButton();
    ASSERT_TRUE(record && record->isEnabled());
    SetupCheck app{SetupCheck::App{"phone", "iPhone", "Garden"}, SetupCheck::Result::failed, {"phone"}, {}};
    window->store().storeSetupReport(SetupReport{{app}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !record->isEnabled(); }));
    EXPECT_EQ(record->toolTip().toStdString(), missing);
    // Another slot's missing app is no reason.
    app.devices = {"tablet"};
    window->store().storeSetupReport(SetupReport{{app}});
    EXPECT_TRUE(QTest::qWaitFor([&] { return record->isEnabled(); }));
}

}  // namespace
}  // namespace veltrix::ui
