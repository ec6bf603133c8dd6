// The profile page offscreen over a store of a test's own folder: its rows
// and the custom time field, the problem lines, the clock banner and its Try
// Clock Again, a picker with a value it lacks, and the steppers.

#include "VeltrixKit/Records/ClockNote.h"
#include "VeltrixUI/Editors/Views/ProfileEditor.h"
#include "VeltrixUI/Editors/Views/StatusBarPreview.h"
#include "VeltrixUI/Inspector/Views/ProblemLines.h"
#include "VeltrixUI/Support/Views/BannerStack.h"
#include "VeltrixUI/Support/Views/Stepper.h"
#include "tests/VeltrixUI/Editors/ChildNamed.h"
#include "tests/VeltrixUI/Editors/ProfileFixture.h"
#include "tests/support/Store.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

// Runs the real page and its widgets against the fixture's store, finding each control by object
// name and acting on it with keys, clicks or picks. Every test prepares the store first and then
// calls show(), which builds the page and waits until its window is exposed. Checks go both ways:
// what the widgets display, and what the project holds after input. The page is a member of this
// derived class, so it is destroyed before the store it refers to.
class ProfileEditorTest : public ProfileFixture {
protected:
    ProfileEditor& show(const std::string& name) {
        page = std::make_unique<ProfileEditor>(*store, *store, name);
        page->resize(900, 1100);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        return *page;
    }
    template <class T>
    T* find(const QString& name) const {
        return childNamed<T>(*page, name);
    }
    // Setting the index from code does not emit activated, which Qt keeps for a user's choice, so
    // the signal is emitted by hand to imitate one.
    void pick(QComboBox* box, int index) {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    std::unique_ptr<ProfileEditor> page;
};

TEST_F(ProfileEditorTest, ANewProfileShowsEveryRowAsIsAndOneProblemLine) {
    show("clean");
    // Goes through the rows' own list, so a row added there is checked here too, under an object
    // name made of its kind and title.
    for (const StatusBarRow& row : StatusBarRow::all()) {
        switch (row.kind) {
        case StatusBarRow::Kind::text:
            EXPECT_EQ(find<QLineEdit>("profileText:" + row.title)->placeholderText(), row.prompt);
            break;
        case StatusBarRow::Kind::picker:
            EXPECT_EQ(find<QComboBox>("profilePicker:" + row.title)->currentText(), "Leave as is");
            break;
        case StatusBarRow::Kind::stepper:
            EXPECT_EQ(find<QLabel>("profileStepperLabel:" + row.title)->text(), row.title + ": as is");
            break;
        }
    }
    EXPECT_EQ(find<QComboBox>("appClock")->currentText(), "Real time");
    // A child is visible only within a shown window, so visibility checks like this one depend on
    // show() having run.
    EXPECT_FALSE(find<QLineEdit>("appClockTime")->isVisible());
    EXPECT_EQ(find<QComboBox>("dynamicType")->currentText(), "Simulator's own");
    EXPECT_EQ(find<ProblemLines>("profileProblems")->lines(),
              QStringList{"The clean profile: the status bar override sets nothing."});
    auto* preview = QAccessible::queryAccessibleInterface(page->preview());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->text(QAccessible::Name), "Status bar preview: the real time, battery as is");
    // Without children, the preview is presented to assistive tools as a single element with one
    // name.
    EXPECT_EQ(preview->childCount(), 0);

    // The typed time must reach the store, clear the "sets nothing" problem and appear in the
    // preview, all from this one input.
    QTest::keyClicks(find<QLineEdit>("profileText:Time"), "9:41");
    EXPECT_EQ(stored()->statusBar->time, "9:41");
    EXPECT_FALSE(find<ProblemLines>("profileProblems")->isVisible());
    EXPECT_EQ(page->preview()->look().time, "9:41");
}

TEST_F(ProfileEditorTest, CustomShowsTheTimeFieldWhichWritesAsTypedAndRealTimeHidesIt) {
    show("clean");
    pick(find<QComboBox>("appClock"), 2);
    auto* time = find<QLineEdit>("appClockTime");
    EXPECT_TRUE(time->isVisible());
    EXPECT_EQ(time->text(), "9:41");
    // The field already holds 9:41; selecting it makes the first key replace that text.
    time->selectAll();
    QTest::keyClicks(time, "noon");
    EXPECT_EQ(stored()->appClock, "noon");
    // Text that is no time still counts as custom, so the picker must not jump away while someone
    // types.
    EXPECT_EQ(find<QComboBox>("appClock")->currentText(), "Custom");
    pick(find<QComboBox>("appClock"), 0);
    EXPECT_FALSE(time->isVisible());
    EXPECT_EQ(stored()->appClock, std::nullopt);
}

TEST_F(ProfileEditorTest, APickerShowsNoChoiceForAValueItLacksAndLeavesItUnwritten) {
    Project p = *store->project();
    p.profiles["tuned"].statusBar->dataNetwork = "6g";
    // The unlisted value goes into the project before the page is built, so the picker meets it on
    // first display.
    store->setProject(p);
    show("tuned");
    auto* network = find<QComboBox>("profilePicker:Network");
    EXPECT_EQ(network->currentIndex(), -1);
    // Other rows write around it.
    QTest::mouseClick(find<Stepper>("profileStepper:Battery %")->findChild<QAbstractButton*>("stepUp"), Qt::LeftButton);
    // One press up from the fixture's 42 adds the step of 5. The write must change the battery
    // level alone and carry "6g" through.
    EXPECT_EQ(stored("tuned")->statusBar->batteryLevel, 47);
    EXPECT_EQ(stored("tuned")->statusBar->dataNetwork, "6g");
    EXPECT_EQ(network->currentIndex(), -1);
    EXPECT_EQ(find<QLabel>("profileStepperLabel:Battery %")->text(), "Battery %: 47");
    EXPECT_NE(find<ProblemLines>("profileProblems")->lines().join("").indexOf("6g"), -1);
}

TEST_F(ProfileEditorTest, TryClockAgainTakesTheClockBannerAway) {
    Project p = *store->project();
    p.profiles["clean"].appClock = "9:41";
    store->setProject(p);
    const auto note = ClockNote::file(*store->outputRoot());
    std::filesystem::create_directories(note.parent_path());
    // The bundle ID comes from the project itself, because a note for another app brings no
    // banner; the clock set above is the other condition.
    ClockNote{store->project()->app.bundleID, QDateTime::currentDateTimeUtc(), "iPhone 16 Pro Max"}.write(note);
    store->refreshEnvironment();
    show("clean");
    auto* banners = find<BannerStack>("profileBanners");
    EXPECT_EQ(banners->shownIds(), std::vector<QString>{"clock-off"});
    QPushButton* again = nullptr;
    // The banner's action buttons share one object name, so the right one is picked by its text.
    for (QPushButton* button : banners->findChildren<QPushButton*>("bannerAction"))
        if (button->text() == "Try Clock Again") again = button;
    ASSERT_TRUE(again);
    again->click();
    // Checked straight after the click with no event loop in between, so the banner has to go
    // within the click itself, and the note's file with it.
    EXPECT_TRUE(banners->shownIds().empty());
    EXPECT_FALSE(std::filesystem::exists(note));
}

}  // namespace
}  // namespace veltrix::ui::testing
