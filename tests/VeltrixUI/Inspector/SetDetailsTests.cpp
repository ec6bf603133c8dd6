// The set's inspector on screen beside the set's grid, driven with keys and
// clicks: a device switch, a typed locale, frame renames, the row's menu and
// undo, and one rebuild per turn of the event loop.

#include "VeltrixUI/CaptureGrid/CaptureGridCoordinator.h"
#include "VeltrixUI/CaptureGrid/Views/CaptureGridView.h"
#include "VeltrixUI/CaptureGrid/Views/SetScreen.h"
#include "VeltrixUI/Inspector/FrameRowModel.h"
#include "VeltrixUI/Inspector/Views/FrameEditorRow.h"
#include "VeltrixUI/Inspector/Views/ProblemLines.h"
#include "VeltrixUI/Inspector/Views/SetDetails.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/PlainProblem.h"
#include "VeltrixUI/Support/Views/ElidedCheckBox.h"
#include "VeltrixUI/Support/Views/ElidedComboBox.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"
#include "tests/VeltrixUI/Inspector/InspectorDefaults.h"
#include "tests/VeltrixUI/Inspector/InspectorFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace veltrix::ui::testing {
namespace {

using Strings = std::vector<std::string>;

// Drives the set's inspector with mouse and key events beside the set's grid, both built over one
// store and one window model. A test that needs another project reopens it before showWindow(),
// because the widgets are built over the store and model of that moment. An edit reaches the
// project at once, while the widgets follow in a later turn of the event loop, so tests check the
// project first and call settle() before they read rebuilt widgets.
class SetDetailsTest : public InspectorFixture {
protected:
    // The grid and the inspector of set "a", side by side in one window.
    void showWindow() {
        host = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(host.get());
        screen = new SetScreen(*model, *store, *store, *store, *model, *model, *model, *model, *model);
        details = new SetDetails(*model, *model, *model, *store, *store, *store, "a", "");
        details->setFixedWidth(320);
        layout->addWidget(screen, 1);
        layout->addWidget(details);
        host->resize(1100, 800);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        // Without an active window a click gives no field the focus, and the typing and focus-loss
        // tests depend on it.
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    }
    // The next turn's rebuild has happened.
    void settle() {
        // The count is taken on entry: a rebuild that ran earlier does not end the wait.
        const int before = details->rebuilds();
        ASSERT_TRUE(QTest::qWaitFor([&] { return details->rebuilds() > before; }));
    }
    // The device switches share one object name, so the text picks the slot; text() is the full
    // name even where the box shows it cut. Null when no switch has that slot.
    QCheckBox* deviceSwitch(const QString& slot) const {
        for (auto* toggle : details->findChildren<QCheckBox*>("deviceSwitch"))
            if (toggle->text() == slot) return toggle;
        return nullptr;
    }
    // On the box itself: a switch takes clicks on its box and its text only.
    static void clickSwitch(QCheckBox* toggle) {
        QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(8, toggle->height() / 2));
    }
    // What the fields show, in row order; frameNames() gives what the project holds, and the two
    // can differ until a rebuild or a commit.
    Strings fieldTexts() const {
        Strings texts;
        for (FrameEditorRow* row : details->frameRows()) texts.push_back(row->nameField()->text().toStdString());
        return texts;
    }
    void typeInto(QLineEdit* field, const QString& text) {
        QTest::mouseClick(field, Qt::LeftButton);
        ASSERT_TRUE(field->hasFocus());
        // The old text is selected so that the keys replace it. Nothing is committed yet: that
        // takes Return or a loss of focus.
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    veltrix::testing::InspectorDefaults defaults;
    // Owns the two widgets below through Qt's parent links. It is destroyed before the base
    // class's members, so the widgets go before the store they were built over.
    std::unique_ptr<QWidget> host;
    SetScreen* screen = nullptr;
    SetDetails* details = nullptr;
};

TEST_F(SetDetailsTest, ADeviceSwitchRewritesTheDevicesInSlotOrderAndTheGridsColumnsFollow) {
    reopenWith([](Project& p) { p.devices["alpha"].simulator = "iPhone"; });
    showWindow();
    // One entry for each variant; with a single locale and appearance that is one for each device.
    const auto columnDevices = [&] {
        Strings devices;
        for (const Variant& v : screen->grid().coordinator().variants()) devices.push_back(v.device);
        return devices;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return columnDevices() == Strings{"phone"}; }));
    // The pointer is read again after the rebuild, which therefore has to keep the switch's
    // widget.
    QCheckBox* alpha = deviceSwitch("alpha");
    ASSERT_NE(alpha, nullptr);
    EXPECT_FALSE(alpha->isChecked());
    clickSwitch(alpha);
    EXPECT_EQ(setNamed("a").devices, (Strings{"alpha", "phone"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return columnDevices() == (Strings{"alpha", "phone"}); }));
    settle();
    EXPECT_TRUE(alpha->isChecked());
    // Two frames on two devices, in one locale and one appearance.
    EXPECT_EQ(details->findChild<QLabel*>("setCaptures")->text().toStdString(), "4");
}

TEST_F(SetDetailsTest, ALocaleTypedAndReturnGoesInAndTheFieldEmpties) {
    showWindow();
    auto* field = details->findChild<QLineEdit*>("addLocale");
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, "  de-DE ");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(setNamed("a").locales, (Strings{"en-US", "de-DE"}));
    // Read before settle(): the field empties with the key press and not with the rebuild.
    EXPECT_TRUE(field->text().isEmpty());
    settle();
    const auto rows = details->findChildren<QLabel*>("localeName");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1]->text().toStdString(), "de-DE");

    // A locale listed already stays in the field.
    QTest::keyClicks(field, "en-US");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text().toStdString(), "en-US");
    EXPECT_EQ(setNamed("a").locales, (Strings{"en-US", "de-DE"}));
}

TEST_F(SetDetailsTest, ALocaleRowsButtonRemovesItsLocaleWhereverTheRowNowStands) {
    workWith([](Project& p) { p.sets["a"].locales = {"en-US", "de-DE", "fr-FR"}; });
    showWindow();
    // Looked up again for each use, so the test does not rely on which widgets a rebuild keeps.
    auto removeButton = [&](int row) { return details->findChildren<QToolButton*>("removeLocale")[row]; };
    ASSERT_EQ(details->findChildren<QToolButton*>("removeLocale").size(), 3);
    EXPECT_EQ(removeButton(1)->toolTip().toStdString(), "Remove de-DE");
    QTest::mouseClick(removeButton(0), Qt::LeftButton);
    EXPECT_EQ(setNamed("a").locales, (Strings{"de-DE", "fr-FR"}));
    settle();
    // The rows now stand for other locales: each button removes the one it shows.
    ASSERT_EQ(details->findChildren<QLabel*>("localeName").size(), 2);
    EXPECT_EQ(removeButton(0)->accessibleName().toStdString(), "Remove de-DE");
    // This row stood for de-DE at first and shows fr-FR now. A button that held on to its first
    // locale would remove de-DE and leave fr-FR.
    QTest::mouseClick(removeButton(1), Qt::LeftButton);
    EXPECT_EQ(setNamed("a").locales, Strings{"de-DE"});
}

TEST_F(SetDetailsTest, AFrameIsRenamedWithReturnAndWhenItsFieldLosesFocus) {
    showWindow();
    ASSERT_EQ(fieldTexts(), (Strings{"home", "list"}));
    QLineEdit* first = details->frameRows()[0]->nameField();
    typeInto(first, "start");
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(frameNames(), (Strings{"start", "list"}));
    settle();
    EXPECT_EQ(fieldTexts(), (Strings{"start", "list"}));

    QLineEdit* second = details->frameRows()[1]->nameField();
    typeInto(second, "shop");
    EXPECT_EQ(frameNames(), (Strings{"start", "list"}));
    // The click moves the focus to another field, and leaving the name field commits shop.
    QTest::mouseClick(details->findChild<QLineEdit*>("addLocale"), Qt::LeftButton);
    EXPECT_EQ(frameNames(), (Strings{"start", "shop"}));
    EXPECT_EQ(undo.undoActionName(), "Rename Frame");
}

TEST_F(SetDetailsTest, MoveUpFromTheRowsMenuAndOneUndoSwapsBack) {
    reopenWith([](Project& p) { p.sets["a"].frames = {frame("home"), frame("list"), frame("cart")}; });
    showWindow();
    FrameEditorRow* third = details->frameRows()[2];
    std::unique_ptr<QMenu> menu(third->makeMenu(nullptr));
    // The menu is never popped up, so the signal that showing it would send is sent by hand.
    emit menu->aboutToShow();
    QStringList titles;
    QAction* moveUp = nullptr;
    for (QAction* action : menu->actions()) {
        titles << (action->isSeparator() ? "-" : action->text());
        if (action->text() == "Move Up") moveUp = action;
    }
    EXPECT_EQ(titles.join("|").toStdString(), "Move Up|Move Down|-|Delete Frame");
    // trigger() on a disabled action does nothing, so this check keeps a wrong state from looking
    // like a failed move.
    ASSERT_TRUE(moveUp && moveUp->isEnabled());
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
    moveUp->trigger();
    EXPECT_EQ(frameNames(), (Strings{"home", "cart", "list"}));
    settle();
    EXPECT_EQ(fieldTexts(), (Strings{"home", "cart", "list"}));
    // The row kept its widget and now stands second.
    EXPECT_EQ(details->frameRows()[1], third);
    // Positions count from 1 and have two digits: index 1 reads 02.
    EXPECT_EQ(third->row().position().toStdString(), "02");

    undo.undo();
    EXPECT_EQ(frameNames(), (Strings{"home", "list", "cart"}));
    settle();
    EXPECT_EQ(fieldTexts(), (Strings{"home", "list", "cart"}));
}

TEST_F(SetDetailsTest, BothAppearancesOffShowTheAppearancesProblemUnderItsSection) {
    showWindow();
    auto* problems = details->findChild<ProblemLines*>("appearanceProblems");
    EXPECT_FALSE(problems->isVisible());
    // Light is the only appearance the set starts with, so one click leaves the list empty.
    clickSwitch(details->findChild<QCheckBox*>("appearanceLight"));
    EXPECT_TRUE(setNamed("a").appearances.empty());
    settle();
    EXPECT_TRUE(problems->isVisible());
    EXPECT_EQ(problems->lines().join("\n").toStdString(), "a needs light, dark or both.");
    EXPECT_TRUE(details->findChild<ProblemLines*>("deviceProblems")->lines().isEmpty());
}

TEST_F(SetDetailsTest, ThePickersAndButtonsWriteWhatTheyShow) {
    showWindow();
    auto* profile = details->findChild<QComboBox*>("setProfile");
    ASSERT_EQ(profile->count(), 2);
    EXPECT_EQ(profile->currentText().toStdString(), "clean");
    // activated is what a user's choice sends; emitting it writes without opening the list. Entry
    // 0 is no profile.
    emit profile->activated(0);
    EXPECT_EQ(setNamed("a").profile, std::nullopt);

    FrameEditorRow* second = details->frameRows()[1];
    ASSERT_EQ(second->statePicker()->count(), 2);
    EXPECT_EQ(second->statePicker()->currentText().toStdString(), "None");
    emit second->statePicker()->activated(1);
    EXPECT_EQ(setNamed("a").frames[1].state, "cart");
    EXPECT_EQ(second->flowPicker()->currentText().toStdString(), "main");

    QTest::mouseClick(details->findChild<QPushButton*>("addFrame"), Qt::LeftButton);
    EXPECT_EQ(frameNames(), (Strings{"home", "list", "untitled-frame"}));
    EXPECT_EQ(undo.undoActionName(), "Add Frame");
    // One wait covers the three writes above, as changes within a turn share a rebuild.
    settle();
    ASSERT_EQ(details->frameRows().size(), 3u);
    EXPECT_EQ(details->frameRows()[2]->row().position().toStdString(), "03");

    QTest::mouseClick(details->findChild<QPushButton*>("saveReleaseReference"), Qt::LeftButton);
    ASSERT_TRUE(store->sheet());
    EXPECT_EQ(std::get<ProjectSheet::SaveReleaseReference>(store->sheet()->sheet).set, "a");
}

TEST_F(SetDetailsTest, TheReleaseButtonsFollowARunOfAnotherSet) {
    showWindow();
    auto* save = details->findChild<QPushButton*>("saveReleaseReference");
    auto* compare = details->findChild<QPushButton*>("compareRelease");
    ASSERT_TRUE(save->isEnabled());
    RunController& other = store->runController("b");
    other.beginPreflight();
    // The wait is on the button itself, since the run belongs to another set and nothing in the
    // project changes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !save->isEnabled(); }));
    EXPECT_FALSE(compare->isEnabled());
    other.endPreflight();
    ASSERT_TRUE(QTest::qWaitFor([&] { return save->isEnabled(); }));
    EXPECT_TRUE(compare->isEnabled());
}

TEST_F(SetDetailsTest, ManyChangesInOneTurnMakeOneRebuild) {
    showWindow();
    const int before = details->rebuilds();
    // change() moves only the fake clock on and runs no events, so both writes and the rename
    // problem below fall into the same turn.
    change([](Project& p) { p.sets["a"].locales.push_back("de-DE"); });
    change([](Project& p) { p.sets["a"].locales.push_back("fr-FR"); });
    model->setRenameProblem("x");
    ASSERT_TRUE(QTest::qWaitFor([&] { return details->rebuilds() > before; }));
    // One more pass over the events gives a second rebuild, if one was queued, the chance to run
    // before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(details->rebuilds(), before + 1);
    EXPECT_EQ(details->findChildren<QLabel*>("localeName").size(), 3);
}

TEST_F(SetDetailsTest, AnUndoReachesARenamedFieldUnlessItIsBeingTypedIn) {
    showWindow();
    QLineEdit* first = details->frameRows()[0]->nameField();
    typeInto(first, "start");
    QTest::keyClick(first, Qt::Key_Return);
    // Left uncommitted, so the field holds typing while the project holds start.
    typeInto(first, "typing");
    undo.undo();
    EXPECT_EQ(frameNames(), (Strings{"home", "list"}));
    settle();
    // The undo brought home back into the project, but the rebuild must not overwrite a field that
    // has the focus.
    EXPECT_EQ(first->text().toStdString(), "typing");
    first->clearFocus();  // commits "typing"
    EXPECT_EQ(model->renameProblem(), std::nullopt);
    EXPECT_EQ(frameNames(), (Strings{"typing", "list"}));
    // The field no longer has the focus, so this time the rebuild may put the project's name into
    // it.
    undo.undo();
    settle();
    EXPECT_EQ(details->frameRows()[0]->nameField()->text().toStdString(), "home");
}

}  // namespace
}  // namespace veltrix::ui::testing

namespace veltrix::ui::testing {
namespace {

// Long names of every kind the set's inspector shows: each control stays
// inside the inspector's width, and the names are cut in the middle.
TEST_F(SetDetailsTest, LongNamesStayInsideTheInspectorCutInTheMiddle) {
    const std::string profile = "clean-status-bar-at-nine-forty-one-with-full-battery-and-wifi";
    const std::string flow = "today-with-every-plant-that-needs-water-this-morning-and-afternoon";
    const std::string device = "ipad-pro-thirteen-inch-fourth-generation-landscape-and-portrait";
    // No language tag, so the project would not load with it: typed in, as a user may.
    const std::string locale = "sr-Latn-RS-x-a-private-use-tag-that-runs-on-and-on-and-on";
    reopenWith([&](Project& p) {
        p.profiles[profile] = Profile{};
        p.sets["a"].profile = profile;
        p.flows[flow] = {FlowStep::launch()};
        p.sets["a"].frames[0].flow = flow;
        p.devices[device].simulator = "iPad";
        p.sets["a"].devices.push_back(device);
    });
    showWindow();
    auto* field = details->findChild<QLineEdit*>("addLocale");
    ASSERT_NE(field, nullptr);
    typeInto(field, QString::fromStdString(locale));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(setNamed("a").locales, (Strings{"en-US", locale}));
    settle();
    QCoreApplication::sendPostedEvents();  // the layouts' requests
    QWidget* viewport = details->viewport();
    const QRect pane(QPoint(0, 0), viewport->size());
    ASSERT_LE(pane.width(), 320);
    // Only the left and right edges count, in the viewport's coordinates, so a control scrolled
    // out below still passes. QRect::right() is left plus width minus 1: in a pane 320 wide, a
    // control at 10 may be 310 wide at most, ending at 319.
    const auto inside = [&](QWidget* control) {
        const QRect placed(control->mapTo(viewport, QPoint(0, 0)), control->size());
        return pane.left() <= placed.left() && placed.right() <= pane.right();
    };
    // inherits() accepts subclasses, so the eliding combo boxes and labels are covered by their Qt
    // base classes, and push and tool buttons by QAbstractButton.
    const QStringList kinds{"QComboBox", "QLineEdit", "QCheckBox", "QAbstractButton", "QLabel"};
    int checked = 0;
    for (QWidget* control : details->widget()->findChildren<QWidget*>()) {
        if (!control->isVisible()) continue;
        if (std::none_of(kinds.begin(), kinds.end(),
                         [&](const QString& kind) { return control->inherits(kind.toLatin1()); }))
            continue;
        ++checked;
        EXPECT_TRUE(inside(control)) << control->metaObject()->className() << " "
                                     << control->objectName().toStdString();
    }
    // Without this the test would pass if the search found no controls at all.
    EXPECT_GT(checked, 20);

    // True when an ellipsis stands in the shown text, what precedes it starts the full name and
    // what follows it ends the name: ab…yz passes for abcdwxyz, while an uncut name fails.
    const auto middleCut = [](const QString& shown, const std::string& name) {
        const QString full = QString::fromStdString(name);
        return shown.contains(QChar(0x2026)) && full.startsWith(shown.section(QChar(0x2026), 0, 0)) &&
               full.endsWith(shown.section(QChar(0x2026), 1));
    };
    auto* picker = details->findChild<ElidedComboBox*>("setProfile");
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(middleCut(picker->shownText(), profile)) << picker->shownText().toStdString();
    auto* flowPicker = qobject_cast<ElidedComboBox*>(details->frameRows().front()->flowPicker());
    ASSERT_NE(flowPicker, nullptr);
    EXPECT_TRUE(middleCut(flowPicker->shownText(), flow)) << flowPicker->shownText().toStdString();
    auto* toggle = qobject_cast<ElidedCheckBox*>(deviceSwitch(QString::fromStdString(device)));
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(middleCut(toggle->shownText(), device)) << toggle->shownText().toStdString();
    // The short en-US has a row too, so a single cut name is enough.
    bool localeCut = false;
    for (auto* name : details->findChildren<ElidedLabel*>("localeName"))
        localeCut = localeCut || middleCut(name->shownText(), locale);
    EXPECT_TRUE(localeCut);
    // The last button belongs to the long locale; the name must give way and not push it out of
    // the pane.
    auto* remove = details->findChildren<QToolButton*>("removeLocale").back();
    EXPECT_TRUE(inside(remove));
}

}  // namespace
}  // namespace veltrix::ui::testing
