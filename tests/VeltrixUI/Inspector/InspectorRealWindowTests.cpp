// The set inspector in the project window as the application makes it, over
// the captured sample: a frame renamed in the inspector is only edited until
// the save, which moves that frame's captures to its new name.

#include "VeltrixUI/Inspector/Views/FrameEditorRow.h"
#include "VeltrixUI/Inspector/Views/SetDetails.h"
#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"
#include "tests/VeltrixUI/Inspector/InspectorDefaults.h"
#include "tests/VeltrixUI/ProjectStore/SavedSample.h"
#include "tests/VeltrixUI/ProjectWindow/WindowShell.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

namespace fs = std::filesystem;

class InspectorRealWindow : public savetests::SavedSample {};

TEST_F(InspectorRealWindow, AFrameRenamedInTheInspectorAndSavedMovesItsCaptures) {
    const fs::path folder = copy();
    const fs::path pictures = folder / "captures/app-store/en-US/iphone-6.9";
    ASSERT_TRUE(fs::exists(pictures / "light/01-today.png"));
    veltrix::testing::InspectorDefaults defaults;
    testing::WindowShell shell;
    ProjectWindow& window = shell.open(folder);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_EQ(window.model().route(), ContentRoute::set("app-store"));

    SetDetails* details = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (details = window.findChild<SetDetails*>()) != nullptr; }));
    ASSERT_FALSE(details->frameRows().empty());
    QLineEdit* name = details->frameRows()[0]->nameField();
    ASSERT_EQ(name->text().toStdString(), "today");
    QTest::mouseClick(name, Qt::LeftButton);
    name->selectAll();
    QTest::keyClicks(name, "welcome");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(window.store().project()->sets.at("app-store").frames[0].name, "welcome");
    EXPECT_TRUE(window.windowTitle().endsWith("Edited"));
    EXPECT_TRUE(fs::exists(pictures / "light/01-today.png"));

    ASSERT_TRUE(QTest::qWaitFor([&] {
        QAction* save = testing::menuItem(window, "Save");
        return save && save->isEnabled();
    }));
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(window.model().saveError()) << *window.model().saveError();
    for (const char* appearance : {"light", "dark"}) {
        EXPECT_TRUE(fs::exists(pictures / appearance / "01-welcome.png")) << appearance;
        EXPECT_FALSE(fs::exists(pictures / appearance / "01-today.png")) << appearance;
    }
    EXPECT_EQ(Project::decoded(renamefixtures::contents(folder / "project.json")).sets.at("app-store").frames[0].name,
              "welcome");
}

}  // namespace
}  // namespace veltrix::ui
