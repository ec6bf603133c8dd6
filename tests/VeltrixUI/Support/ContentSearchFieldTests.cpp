/*
 * Types and clicks in a ContentSearchField and checks which changes it reports through edited and
 * when it takes the focus. What the user types or clears is reported, while text set by
 * setBoundText or clear() is not. Focus is asked for by number: a number other than the last one
 * recorded takes it, and a repeated one does nothing.
 */
#include "VeltrixUI/Support/Views/ContentSearchField.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

TEST(ContentSearchField, EveryKeystrokeAndTheClearButtonReachTheOwnerButItsOwnTextDoesNot) {
    ContentSearchField field("Filter");
    EXPECT_EQ(field.placeholderText(), "Filter");
    EXPECT_TRUE(field.isClearButtonEnabled());
    // The count runs on through the whole test, so a total that stays at 3 means nothing was
    // reported in between.
    QSignalSpy edited(&field, &ContentSearchField::edited);
    QTest::keyClicks(&field, "abc");
    ASSERT_EQ(edited.count(), 3);
    EXPECT_EQ(edited.last().at(0).toString(), "abc");

    // The owner's text shows; the same text again leaves the field alone.
    field.setCursorPosition(1);
    field.setBoundText("abc");
    // Setting the text anew would have moved the cursor to the end, position 3.
    EXPECT_EQ(field.cursorPosition(), 1);
    field.setBoundText("xyz");
    EXPECT_EQ(field.text(), "xyz");
    EXPECT_EQ(edited.count(), 3);
    field.clear();
    EXPECT_EQ(edited.count(), 3);

    // The clear button is the user's edit.
    QTest::keyClicks(&field, "ab");
    const int typed = edited.count();
    auto* clear = field.findChild<QToolButton*>();
    ASSERT_TRUE(clear);
    clear->click();
    EXPECT_EQ(field.text(), "");
    ASSERT_EQ(edited.count(), typed + 1);
    EXPECT_EQ(edited.last().at(0).toString(), "");
}

TEST(ContentSearchField, ANewFocusRequestTakesTheFocusAndOneOutOfAWindowIsUsedUp) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit;
    auto* field = new ContentSearchField("Filter");
    layout->addWidget(other);

    // Not in a shown window yet: recorded, no focus taken.
    field->setFocusRequest(1);
    // The number is recorded although no focus was taken, so asking with 1 again in the shown
    // window leaves the focus on the other field.
    EXPECT_EQ(field->focusRequest(), 1);
    layout->addWidget(field);
    window.show();
    window.activateWindow();
    // hasFocus() is true only in the active window, so the focus checks have to wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    field->setFocusRequest(1);
    EXPECT_TRUE(other->hasFocus());

    field->setFocusRequest(2);
    EXPECT_TRUE(field->hasFocus());
    other->setFocus();
    field->setFocusRequest(3);
    EXPECT_TRUE(field->hasFocus());
}

}  // namespace
}  // namespace veltrix::ui
