/*
 * Drives the New Set sheet through its real widgets, found by object name, with clicks and keys.
 * The first fixture presents a sheet over a small store and collects what its callback hands over,
 * so a test can tell a created set from a cancelled one. The last test uses the window's own model
 * instead: add() only asks for the sheet, and the project changes when the sheet's callback passes
 * the set to addSet().
 */
#include "VeltrixUI/ProjectWindow/NewSetModel.h"
#include "VeltrixUI/ProjectWindow/Views/NewSetSheet.h"
#include "VeltrixUI/Support/Views/SheetHost.h"
#include "tests/VeltrixUI/ProjectStore/TestStore.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace veltrix;
using namespace veltrix::ui;
using veltrix::ui::testing::sampleProject;
using veltrix::ui::testing::TestStore;

namespace {

// The store is declared before the window, so it is destroyed after it, and the sheet's model can
// read it for as long as the sheet exists.
struct NewSetSheetTest : ::testing::Test {
    TestStore store;
    QWidget window;
    SheetHost* host = new SheetHost(&window);
    std::vector<std::pair<std::string, CaptureSet>> created;
    NewSetSheet* sheet = nullptr;

    NewSetSheetTest() {
        store.load(sampleProject());
        window.resize(700, 600);
        sheet = new NewSetSheet(
            std::make_shared<NewSetModel>(store, "a"),
            [this](const std::string& name, const CaptureSet& set) { created.emplace_back(name, set); });
        host->present(sheet);
        window.show();
        // Visibility and mouse clicks need a window that is really on screen. The check is an
        // EXPECT because gtest's ASSERT macros return from the function, which a constructor can't
        // do.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Searches the fixture's own sheet, so it has to be called while that sheet is up. A missing
    // widget is reported by its name.
    template <class T>
    T* find(const char* name) {
        T* found = sheet->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

}  // namespace

TEST_F(NewSetSheetTest, CreateSetHandsOverTheFormsSetAndCloses) {
    auto* name = find<QLineEdit>("newSetName");
    EXPECT_EQ(name->text(), "untitled-set");
    EXPECT_EQ(find<QComboBox>("newSetFrames")->currentText(), "Same as a");
    EXPECT_TRUE(find<QCheckBox>("newSetDevice:phone")->isChecked());
    // Selecting the proposed name first makes the typing replace it rather than add to it.
    name->selectAll();
    QTest::keyClicks(name, "shop");
    find<QCheckBox>("newSetDark")->click();
    QTest::mouseClick(find<QPushButton>("newSetCreate"), Qt::LeftButton);

    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].first, "shop");
    EXPECT_EQ(created[0].second.appearances,
              (std::vector<veltrix::Appearance>{veltrix::Appearance::light, veltrix::Appearance::dark}));
    EXPECT_EQ(created[0].second.frames, store.project().sets.at("a").frames);
    EXPECT_FALSE(host->isUp());
}

TEST_F(NewSetSheetTest, AProblemShowsAndDisablesCreateUntilMended) {
    auto* create = find<QPushButton>("newSetCreate");
    auto* problem = find<QLabel>("newSetProblem");
    EXPECT_TRUE(create->isEnabled());
    EXPECT_FALSE(problem->isVisible());

    // Light is the only appearance ticked at the start, so this one click leaves the set with
    // none.
    find<QCheckBox>("newSetLight")->click();
    EXPECT_FALSE(create->isEnabled());
    EXPECT_TRUE(problem->isVisible());
    EXPECT_EQ(problem->text(), "untitled-set needs light, dark or both.");
    // Return in a field is a second way to create, and it has to be refused just as the disabled
    // button is.
    QTest::keyClick(find<QLineEdit>("newSetName"), Qt::Key_Return);
    EXPECT_TRUE(created.empty());
    EXPECT_TRUE(host->isUp());

    find<QCheckBox>("newSetDark")->click();
    EXPECT_TRUE(create->isEnabled());
    // Dark alone is enough, and now that the problem is gone Return creates the set, from the
    // locales field as well.
    QTest::keyClick(find<QLineEdit>("newSetLocales"), Qt::Key_Return);
    EXPECT_EQ(created.size(), 1u);
}

TEST_F(NewSetSheetTest, CancelAndEscapeLeaveTheProjectAlone) {
    QTest::mouseClick(find<QPushButton>("newSetCancel"), Qt::LeftButton);
    EXPECT_FALSE(host->isUp());

    auto* again =
        new NewSetSheet(std::make_shared<NewSetModel>(store, std::nullopt),
                        [this](const std::string& name, const CaptureSet& set) { created.emplace_back(name, set); });
    host->present(again);
    // The field is looked up in the second sheet, since find() searches the first, which is
    // already closed.
    QTest::keyClick(again->findChild<QLineEdit*>("newSetName"), Qt::Key_Escape);
    EXPECT_FALSE(host->isUp());
    EXPECT_TRUE(created.empty());
}

TEST_F(NewSetSheetTest, OneFrameIsTheLastChoice) {
    auto* frames = find<QComboBox>("newSetFrames");
    ASSERT_EQ(frames->count(), 3);
    EXPECT_EQ(frames->itemText(2), "One Frame");
    // Setting the index from code doesn't emit activated, which Qt keeps for a choice made by the
    // user, so the test emits it itself.
    frames->setCurrentIndex(2);
    emit frames->activated(2);
    EXPECT_EQ(sheet->model().framesFrom(), std::nullopt);
    QTest::mouseClick(find<QPushButton>("newSetCreate"), Qt::LeftButton);
    ASSERT_EQ(created.size(), 1u);
    ASSERT_EQ(created[0].second.frames.size(), 1u);
    // The frame is named after the first flow, and nothing else comes from set a: its profile is
    // left out.
    EXPECT_EQ(created[0].second.frames[0].name, "main");
    EXPECT_EQ(created[0].second.profile, std::nullopt);
}

// The sheet as the window presents it for the "+" of the sets section.

namespace {

class NewSetSheetWindowTest : public veltrix::ui::testing::WindowFixture {};

}  // namespace

TEST_F(NewSetSheetWindowTest, CreateSetAddsTheSetAsOneUndoStepAndShowsIt) {
    model->setRoute(ContentRoute::set("b"));
    // Asking for a new set only puts a sheet in the store; the project stays unedited until Create
    // Set.
    model->add(EditableKind::set);
    ASSERT_TRUE(store->sheet());
    auto* asked = std::get_if<ProjectSheet::NewSet>(&store->sheet()->sheet);
    ASSERT_TRUE(asked && asked->model);
    EXPECT_FALSE(store->isDirty());

    QWidget window;
    auto* host = new SheetHost(&window);
    window.resize(700, 600);
    auto* sheet = new NewSetSheet(asked->model,
                                  [&](const std::string& name, const CaptureSet& set) { model->addSet(name, set); });
    host->present(sheet);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The route shows set b, so the form copies from b and not from a, the first by name.
    EXPECT_EQ(sheet->findChild<QComboBox*>("newSetFrames")->currentText(), "Same as b");
    QTest::mouseClick(sheet->findChild<QPushButton*>("newSetCreate"), Qt::LeftButton);

    EXPECT_TRUE(store->project()->sets.contains("untitled-set"));
    EXPECT_EQ(store->project()->sets.at("untitled-set").frames, store->project()->sets.at("b").frames);
    EXPECT_EQ(model->route(), ContentRoute::set("untitled-set"));
    EXPECT_EQ(undo.undoActionName(), "New Set");
    EXPECT_FALSE(host->isUp());
    // A single undo has to take the whole set away again.
    undo.undo();
    EXPECT_FALSE(store->project()->sets.contains("untitled-set"));
}
