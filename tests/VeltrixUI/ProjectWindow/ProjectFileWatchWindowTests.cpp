// project.json written by another program while its window is open: without
// unsaved edits the window takes it and says so once; with edits a run asks
// first, as a save does, and captures nothing meanwhile.

#include "VeltrixUI/ProjectWindow/Views/ProjectWindow.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"
#include "tests/VeltrixUI/ProjectWindow/WindowShell.h"
#include "tests/support/WindowRoles.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

class ProjectFileWatchWindow : public testing::StoreFolder {
protected:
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

    testing::WindowShell shell;
};

TEST_F(ProjectFileWatchWindow, AnUneditedWindowTakesAnotherProgramsProjectAndSaysSoOnce) {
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

TEST_F(ProjectFileWatchWindow, AnEditedWindowAsksBeforeItRunsAndKeepsItsEdits) {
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

}  // namespace
}  // namespace veltrix::ui
