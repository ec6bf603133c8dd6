// The project window while other programs and its own long work go on:
// project.json written by another program is taken when nothing here is
// unsaved, and asked about before a run when something is; Ctrl+Q during an
// export or a render asks first, as it does for a run, and quitting stops
// that work; an export a kill cut off is put right when the project opens again.

#include "VeltrixKit/Export/ExportMarker.h"
#include "VeltrixUI/Exports/ExportSheetModel.h"
#include "VeltrixUI/ProjectWindow/Views/ProjectWindow.h"
#include "VeltrixUI/Shell/Views/QuitFlow.h"
#include "VeltrixUI/Support/EngineRuns.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"
#include "tests/VeltrixUI/ProjectWindow/WindowShell.h"
#include "tests/support/WindowRoles.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

namespace veltrix::ui {
namespace {

namespace fs = std::filesystem;

class OutsideWorkWindow : public testing::StoreFolder {
protected:
    ~OutsideWorkWindow() override {
        // The work a failed quit left going ends with the test.
        for (QMainWindow* window : shell.registry->projectWindows())
            static_cast<ProjectWindow*>(window)->store().stopEngineWork();
        EXPECT_TRUE(QTest::qWaitFor([] { return EngineRuns::count() == 0; }, 10'000));
    }
    ProjectWindow& open() {
        ProjectWindow& window = shell.open(folder());
        window.store().setupChecker = testing::checkerOver(runner, folder());
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return window;
    }
    // The other program's project: the sample with a flow of its own.
    static Project theirs() {
        Project other = testing::sampleProject();
        other.flows["theirs"] = {FlowStep::launch()};
        return other;
    }
    // The alert of that name, once it shows: its text and informative text, then the button pressed.
    static std::optional<std::pair<std::string, std::string>> answer(ProjectWindow& window, const QString& name,
                                                                     const QString& press) {
        QMessageBox* alert = nullptr;
        if (!QTest::qWaitFor([&] { return (alert = window.findChild<QMessageBox*>(name)) && alert->isVisible(); }))
            return std::nullopt;
        std::pair<std::string, std::string> text{alert->text().toStdString(), alert->informativeText().toStdString()};
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == press) button->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.findChild<QMessageBox*>(name); }));
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return text;
    }
    static bool runAllOffered(ProjectWindow& window) {
        return QTest::qWaitFor([&] {
            QAction* run = testing::menuItem(window, "Run All");
            return run && run->isEnabled();
        });
    }

    std::unique_ptr<QuitFlow> flow;
    int quits = 0;
    // Ctrl+Q as the application wires it, once the test has its quit.
    testing::WindowShell shell{{}, {}, [this] {
                                   MenuController::Actions actions;
                                   actions.quit = [this] {
                                       if (flow) flow->request();
                                   };
                                   return actions;
                               }()};
};

TEST_F(OutsideWorkWindow, AnUneditedWindowTakesAnotherProgramsProjectAndSaysSoOnce) {
    ProjectWindow& window = open();
    ASSERT_FALSE(window.store().project()->flows.contains("theirs"));

    write(theirs());
    using Told = std::pair<std::string, std::string>;
    EXPECT_EQ(answer(window, "outsideChangeAlert", "OK"),
              Told("project.json Changed",
                   "project.json was changed by another program, and the window now shows its version."));
    EXPECT_EQ(*window.store().project(), theirs());
    EXPECT_FALSE(testing::roles(window).hasUnsavedChanges());
    EXPECT_FALSE(window.store().outsideChange());
    EXPECT_FALSE(window.store().projectFileChanged());

    // Run All right after another write, before the watch has rested: the
    // run takes the file first.
    testing::roles(window).setRoute(ContentRoute::set("a"));
    ASSERT_TRUE(runAllOffered(window));
    Project again = theirs();
    again.flows["again"] = {FlowStep::launch()};
    write(again);
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(*window.store().project(), again);
    EXPECT_TRUE(answer(window, "outsideChangeAlert", "OK"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.store().isAnyRunActive(); }));
}

TEST_F(OutsideWorkWindow, AnEditedWindowAsksBeforeItRunsAndKeepsItsEdits) {
    ProjectWindow& window = open();
    testing::roles(window).setRoute(ContentRoute::set("a"));
    Project ours = *window.store().project();
    ours.app.bundleID = "org.example.ours";
    window.store().setProject(ours);
    ASSERT_TRUE(runAllOffered(window));

    write(theirs());
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
    const auto asked = answer(window, "changedFileAlert", "Cancel");
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->first, "project.json was changed by another program since it was opened.");
    EXPECT_FALSE(window.store().isAnyRunActive());
    EXPECT_EQ(*window.store().project(), ours);
    EXPECT_FALSE(window.store().outsideChange());
}

// The export sheet's model over the window's store, its writing held until it is cancelled.
TEST_F(OutsideWorkWindow, CtrlQDuringAnExportAsksAndStopsItBeforeTheQuitGoesThrough) {
    ProjectWindow& window = open();
    flow = std::make_unique<QuitFlow>(shell.projects, [this] { ++quits; });
    std::atomic<bool> writing{false}, stopped{false};
    ExportEngine engine;
    engine.check = [](const ExportJob&, const Cancellation&) { return ExportCheckResult{}; };
    engine.write = [&](const ExportJob&, const ExportCheckResult&, const fs::path&, const Cancellation& cancellation) {
        writing = true;
        while (!cancellation.isCancelled()) std::this_thread::yield();
        stopped = true;
        throw Cancelled();
        return ExportWriter::Summary{};
    };
    ProjectStore& store = window.store();
    ExportSheetModel sheet(store, store, store, store, "a", std::nullopt, nullptr, std::move(engine));
    sheet.shown();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.phase() == ExportPhase::ready; }));
    sheet.exportImages();
    ASSERT_TRUE(QTest::qWaitFor([&] { return writing.load(); }));

    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    QMessageBox* question = flow->question();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), "Quit with unfinished work?");
    EXPECT_EQ(question->informativeText(), "An export is in progress, and quitting stops it.");
    QStringList offered;
    QAbstractButton* stop = nullptr;
    for (QAbstractButton* button : question->buttons()) {
        offered.push_back(button->text());
        if (button->text() == "Stop Export and Quit") stop = button;
    }
    offered.sort();
    EXPECT_EQ(offered, (QStringList{"Cancel", "Stop Export and Quit"}));
    ASSERT_TRUE(stop);
    stop->click();

    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return stopped.load() && sheet.phase() == ExportPhase::ready; }));
    EXPECT_FALSE(store.isEngineWorking(EngineWork::exporting));
}

// What an export killed part way leaves, and what the next opening makes of it.
TEST_F(OutsideWorkWindow, AnExportCutOffIsPutRightWhenTheProjectOpensAgain) {
    const std::string staging = std::string(ExportJournal::stagingPrefix) + "0C7A5D8E-2B4F-4C1A-9E3D-5F6A7B8C9D0E";
    // The first export into its folder, killed while it staged the pictures.
    writeFile("exports/first/" + staging + "/new/en-US/phone-01-home.png", "new picture");
    // An export over an earlier one, killed once the earlier picture was set aside.
    ExportMarker earlier{{"en-US/phone-01-home.png"}, "EARLIER"};
    writeFile("exports/earlier/" + std::string(ExportMarker::fileName), earlier.encoded().toStdString());
    writeFile("exports/earlier/" + staging + "/previous/en-US/phone-01-home.png", "earlier picture");

    ProjectWindow& window = open();
    EXPECT_EQ(window.store().exportFolders(), std::vector<std::string>{"earlier"});
    EXPECT_FALSE(fs::exists(folder() / "exports/first"));
    EXPECT_FALSE(fs::exists(folder() / "exports/earlier" / staging));
    std::ifstream put(folder() / "exports/earlier/en-US/phone-01-home.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(put), {}), "earlier picture");
}

}  // namespace
}  // namespace veltrix::ui
