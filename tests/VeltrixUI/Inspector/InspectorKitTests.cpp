/*
 * Checks the parts the inspector is built from: sections that remember being folded, setting rows
 * with a dot and a reset button, the placeholder and the form. The state objects are tested first
 * without widgets, then the widgets in shown windows under simulated mouse and menu events. Fold
 * flags live in the standard user defaults under a key made from the section's title, which is how
 * sections in separate windows agree. InspectorDefaults must therefore be in place before a
 * section or its state is made.
 */
#include "VeltrixUI/Inspector/InspectorSectionState.h"
#include "VeltrixUI/Inspector/SettingRowState.h"
#include "VeltrixUI/Inspector/Views/InspectorForm.h"
#include "VeltrixUI/Inspector/Views/InspectorPlaceholder.h"
#include "VeltrixUI/Inspector/Views/InspectorSection.h"
#include "VeltrixUI/Inspector/Views/SettingRow.h"
#include "tests/VeltrixUI/Inspector/InspectorDefaults.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace veltrix::ui {
namespace {

using RowArea = SettingRowState::Area;

// This string is what is stored on disk. Changing the prefix, or a section's title, would make
// folded sections open again.
TEST(InspectorSectionState, KeyIsThePrefixAndTheTitle) {
    EXPECT_EQ(InspectorSectionState::key("Layout"), "InspectorSection Layout");
}

TEST(InspectorSectionState, OpenUntilFoldedAndSharedByTitle) {
    // Has to come before standard() is asked for, so that the reference below is to the temporary
    // defaults. That reference is good only until relaunch() replaces them.
    veltrix::testing::InspectorDefaults scope;
    UserDefaults& defaults = UserDefaults::standard();
    InspectorSectionState devices("Devices");
    InspectorSectionState again("Devices");
    InspectorSectionState locales("Locales");
    // No flag has been stored yet, and a missing one reads as open.
    EXPECT_TRUE(devices.isExpanded());

    QSignalSpy spyAgain(&again, &InspectorSectionState::expandedChanged);
    QSignalSpy spyLocales(&locales, &InspectorSectionState::expandedChanged);
    devices.setExpanded(false);
    EXPECT_EQ(defaults.boolean("InspectorSection Devices"), false);
    // The second state shares nothing with the first but its title; it learns of the change
    // through the defaults and signals it once.
    EXPECT_FALSE(again.isExpanded());
    EXPECT_EQ(spyAgain.count(), 1);
    EXPECT_TRUE(locales.isExpanded());
    EXPECT_EQ(spyLocales.count(), 0);

    devices.setExpanded(false);
    EXPECT_EQ(spyAgain.count(), 1) << "no change, no signal";

    // Something other than a Boolean reads as open.
    defaults.set("InspectorSection Devices", std::string("no"));
    EXPECT_TRUE(again.isExpanded());
    // Going from folded to unreadable is a change from closed to open, so it signals like any
    // other.
    EXPECT_EQ(spyAgain.count(), 2);

    defaults.set("InspectorSection Devices", false);
    InspectorSectionState relaunched("Devices", scope.relaunch());
    EXPECT_FALSE(relaunched.isExpanded());
    // The first defaults are gone; the states made over them still fold.
    devices.setExpanded(true);
    EXPECT_TRUE(devices.isExpanded());
}

// Two rules are kept apart here. The button's opacity follows the pointer, while its being enabled
// and accessible follows isSet. A set row without the pointer thus has opacity 0 and still an
// enabled button, and an inherited row shows none even when hovered.
TEST(SettingRowState, WhatSetAndInheritedRowsShow) {
    struct Case {
        bool isSet;
        std::set<RowArea> hovered;
        bool dot;
        const char* value;
        double opacity;
        bool enabled;
        QStringList menu;
    };
    const QStringList reset{"Reset to Inherited"};
    const Case cases[] = {
        {false, {}, false, "Inherited", 0, false, {}},
        {false, {RowArea::label, RowArea::control}, false, "Inherited", 0, false, {}},
        {true, {}, true, "Set on this frame", 0, true, reset},
        {true, {RowArea::label}, true, "Set on this frame", 1, true, reset},
        {true, {RowArea::control}, true, "Set on this frame", 1, true, reset},
    };
    for (const Case& c : cases) {
        SettingRowState state(c.isSet);
        for (RowArea part : c.hovered) state.hover(part, true);
        SCOPED_TRACE(c.isSet);
        EXPECT_EQ(state.showsDot(), c.dot);
        EXPECT_EQ(state.titleIsPrimary(), c.isSet);
        EXPECT_EQ(state.accessibilityValue(), c.value);
        EXPECT_EQ(state.resetOpacity(), c.opacity);
        EXPECT_EQ(state.resetEnabled(), c.enabled);
        EXPECT_EQ(state.resetAccessible(), c.enabled);
        EXPECT_EQ(state.menuItems(), c.menu);
    }
}

// The pointer may enter the control before it is reported as leaving the label. The hovered areas
// are kept as a set, and the button stays until that set is empty, so it doesn't flicker on the
// way across.
TEST(SettingRowState, CrossingFromLabelToControlKeepsTheButton) {
    SettingRowState state(true);
    state.hover(RowArea::label, true);
    state.hover(RowArea::control, true);
    state.hover(RowArea::label, false);
    EXPECT_EQ(state.resetOpacity(), 1);
    state.hover(RowArea::control, false);
    EXPECT_EQ(state.resetOpacity(), 0);
    EXPECT_TRUE(state.hovered().empty());
}

class InspectorKitWidgets : public ::testing::Test {
protected:
    // As a member it outlives the windows a test holds in its body, so no section is left alive
    // when the standard defaults are taken away.
    veltrix::testing::InspectorDefaults defaults;

    // The layout makes the content a child of the window, which then owns it. The tests' raw
    // pointers are valid only as long as they hold the returned window.
    static std::unique_ptr<QWidget> window(QWidget* content) {
        auto window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(content);
        // Takes up the spare height, so the content stays at the top instead of being stretched
        // over the window.
        layout->addStretch(1);
        window->resize(320, 200);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }
    static void moveTo(QWidget* widget) { QTest::mouseMove(widget, widget->rect().center()); }
};

TEST_F(InspectorKitWidgets, ASectionFoldedInOneWindowIsFoldedInAnotherAndAfterARelaunch) {
    auto* first = new InspectorSection("Frames");
    first->addWidget(new QLabel("row"));
    auto* second = new InspectorSection("Frames");
    second->addWidget(new QLabel("row"));
    auto one = window(first);
    auto two = window(second);
    EXPECT_TRUE(first->content()->isVisible());

    QTest::mouseClick(first->header(), Qt::LeftButton);
    EXPECT_FALSE(first->isExpanded());
    EXPECT_FALSE(first->content()->isVisible());
    EXPECT_FALSE(second->isExpanded());
    EXPECT_FALSE(second->content()->isVisible());
    EXPECT_EQ(second->header()->arrowType(), Qt::RightArrow);

    // The sections go before the defaults they were made over are replaced, as they would when the
    // application quits.
    one.reset();
    two.reset();
    defaults.relaunch();
    auto* relaunched = new InspectorSection("Frames");
    auto three = window(relaunched);
    EXPECT_FALSE(relaunched->content()->isVisible());
    QTest::mouseClick(relaunched->header(), Qt::LeftButton);
    EXPECT_TRUE(relaunched->content()->isVisible());
    // Opening again stores true; it doesn't remove the flag.
    EXPECT_EQ(UserDefaults::standard().boolean("InspectorSection Frames"), true);
}

TEST_F(InspectorKitWidgets, TheResetButtonShowsWhileThePointerIsOverLabelOrControl) {
    int resets = 0;
    auto* row = new SettingRow(
        "Font", true, "Inherited from defaults", false, [&] { ++resets; }, new QLineEdit);
    auto* away = new QLabel("elsewhere");
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->addWidget(row);
    layout->addWidget(away);
    auto shown = window(holder);
    // Measured before any hovering, to compare with the width after the button has been shown and
    // hidden again.
    const int buttonWidth = row->resetButton()->width();

    EXPECT_FALSE(row->isResetShown());
    moveTo(row->region(RowArea::label));
    EXPECT_TRUE(row->isResetShown());
    moveTo(row->control());
    EXPECT_TRUE(row->isResetShown());
    moveTo(away);
    EXPECT_FALSE(row->isResetShown());
    EXPECT_TRUE(row->resetButton()->isVisible()) << "transparent, still in its place";
    // Hiding by transparency keeps the button's room, so the control doesn't jump as the pointer
    // comes and goes.
    EXPECT_EQ(row->resetButton()->width(), buttonWidth);

    moveTo(row->control());
    QTest::mouseClick(row->resetButton(), Qt::LeftButton);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(row->region(RowArea::label)->toolTip(), "Inherited from defaults");
    EXPECT_EQ(row->region(RowArea::control)->toolTip(), "Inherited from defaults");
}

TEST_F(InspectorKitWidgets, AnInheritedRowHasNoDotNoButtonAndNoMenu) {
    int resets = 0;
    auto* row = new SettingRow(
        "Font", false, "", false, [&] { ++resets; }, new QLineEdit);
    auto shown = window(row);
    // Taken while the button is hidden altogether, to show below that its room is kept in that
    // state as well.
    const QRect controlBefore = row->control()->geometry();
    moveTo(row->region(RowArea::label));

    EXPECT_FALSE(row->findChild<QWidget*>("settingRowDot")->isVisible());
    EXPECT_FALSE(row->isResetShown());
    EXPECT_FALSE(row->resetButton()->isEnabled());
    EXPECT_FALSE(row->resetButton()->isVisible()) << "out of the accessibility tree";
    EXPECT_EQ(row->makeMenu(row), nullptr);
    // Fetched once and used again after setSet(), so it also shows that the value is read live and
    // not fixed when the interface was made.
    QAccessibleInterface* label = QAccessible::queryAccessibleInterface(row->region(RowArea::label));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(QAccessible::Name), "Font");
    EXPECT_EQ(label->text(QAccessible::Value), "Inherited");
    // The label is a single element to assistive technology: the dot is told through the value,
    // not as a child.
    EXPECT_EQ(label->childCount(), 0);

    row->setSet(true);
    EXPECT_TRUE(row->findChild<QWidget*>("settingRowDot")->isVisible());
    EXPECT_EQ(label->text(QAccessible::Value), "Set on this frame");
    EXPECT_EQ(row->control()->geometry().right(), controlBefore.right()) << "the button's room was kept";
    // Without a parent nothing else would delete the menu, so the test owns it.
    std::unique_ptr<QMenu> menu(row->makeMenu(nullptr));
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->text(), "Reset to Inherited");
    menu->actions().front()->trigger();
    EXPECT_EQ(resets, 1);
}

TEST_F(InspectorKitWidgets, ASetRowOffersResetInTheMenusOfBothRegions) {
    int resets = 0;
    auto* row = new SettingRow(
        "Font", true, "", false, [&] { ++resets; }, new QLabel("Inter"));
    auto shown = window(row);
    for (RowArea part : {RowArea::label, RowArea::control}) {
        QWidget* region = row->region(part);
        QContextMenuEvent event(QContextMenuEvent::Mouse, region->rect().center(),
                                region->mapToGlobal(region->rect().center()));
        // Sent directly, and the call returns with the menu still open. The row must therefore pop
        // the menu up without waiting for a choice, or the test would hang here.
        QApplication::sendEvent(region, &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        ASSERT_EQ(menu->actions().size(), 1);
        menu->actions().front()->trigger();
        // Closed before the next round, so that the active popup found there is the other region's
        // menu.
        menu->close();
    }
    EXPECT_EQ(resets, 2);

    row->setSet(false);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), row->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(row->region(RowArea::label), &event);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(InspectorKitWidgets, AStackedRowIsOneHoverRegionWithTheButtonOnTheLabelLine) {
    auto* row = new SettingRow(
        "Headline", true, "Set for this frame", true, [] {}, new QLineEdit);
    auto shown = window(row);
    // When stacked, the row itself is the region, so the space between the label line and the
    // control counts as hovered too.
    EXPECT_EQ(row->region(RowArea::label), row);
    EXPECT_EQ(row->toolTip(), "Set for this frame");
    const QRect title = row->findChild<QLabel*>("settingRowTitle")->geometry();
    const QRect button = row->resetButton()->geometry();
    EXPECT_LT(button.bottom(), row->control()->geometry().top());
    // QRect::right() is left + width - 1, so the difference is one more than the free pixels: a
    // title ending at pixel 99 and a button starting at 107 give 8, with 7 pixels between them.
    EXPECT_GE(button.left() - title.right(), 8);
    moveTo(row->control());
    EXPECT_TRUE(row->isResetShown());
}

TEST_F(InspectorKitWidgets, ThePlaceholderShowsItsTitleAndDetail) {
    InspectorPlaceholder placeholder("No Frame Selected", "Click a frame to edit its settings.");
    EXPECT_EQ(placeholder.objectName(), "inspectorPlaceholder");
    const QList<QLabel*> labels = placeholder.findChildren<QLabel*>();
    QStringList texts;
    for (QLabel* label : labels) texts << label->text();
    EXPECT_TRUE(texts.contains("No Frame Selected"));
    EXPECT_TRUE(texts.contains("Click a frame to edit its settings."));
}

// clear() empties the form at once but leaves its widgets alive until the event loop runs. A part
// whose own signal leads to clear() is thus not destroyed in the middle of its handler.
TEST_F(InspectorKitWidgets, TheFormClearsItsPartsLater) {
    InspectorForm form;
    QPointer<QLabel> part = new QLabel("part");
    form.addWidget(part);
    form.addWidget(new QLabel("another"));
    EXPECT_EQ(form.count(), 2);
    EXPECT_EQ(form.widgetAt(0), part.data());
    form.clear();
    EXPECT_EQ(form.count(), 0);
    EXPECT_TRUE(part);
    // The wait runs the event loop, which carries out the deferred deletion, and the QPointer
    // turns null by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return part.isNull(); }));
}

}  // namespace
}  // namespace veltrix::ui
