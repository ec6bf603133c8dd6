/*
 * Opens the application's alerts as real message boxes and checks which button Return and Escape
 * press and how the boxes look. everyAlert builds the table of contents and expected titles that
 * both tests walk through. The first test passes each row to pressed, which opens a box, sends one
 * key and turns the answer's index back into a button title. The second measures the open box and
 * compares its icon with others of the same kind. Both wait until the parent window is exposed and
 * close each box before opening the next.
 */
#include "VeltrixUI/ProjectStore/Deletion.h"
#include "VeltrixUI/ProjectWindow/CloseQuestion.h"
#include "VeltrixUI/ProjectWindow/WindowAlert.h"
#include "VeltrixUI/Shell/QuitQuestion.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/AlertBox.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace veltrix::ui {
namespace {

// Every alert the application shows, with the buttons Return and Escape press.
struct AlertCase {
    // Used as the SCOPED_TRACE label, so a failure inside the loop says which row it belongs to.
    std::string name;
    AlertContent alertContent;
    std::string onReturn;
    std::string onEscape;
};

std::vector<AlertCase> everyAlert() {
    // The result of ask is dereferenced straight away, so each call below passes a run, unsaved
    // changes or both.
    const auto close = [](bool run, bool unsaved, std::vector<std::string> problems) {
        return CloseQuestion::ask("Shots", run, unsaved, problems)->alert();
    };
    // One deletion that can go ahead, where both keys must land on Cancel, and one that can't,
    // where both press OK.
    const PendingDeletion deletable{EditableKind::set, "home", {"Delete the set home?", "Its captures stay.", true}};
    const PendingDeletion kept{EditableKind::flow, "today", {"today can't be deleted", "Frames use it.", false}};
    const QuitQuestion::Alert quit{"Quit with unfinished work?",
                                   "You have unsaved changes.",
                                   {QuitQuestion::saveAndQuit, QuitQuestion::cancel, QuitQuestion::quitWithoutSaving}};
    // Without the save button the keys still have to choose Cancel, just as they do when saving is
    // offered.
    const QuitQuestion::Alert quitUnsavable{"Quit with unfinished work?",
                                            "You have unsaved changes.",
                                            {QuitQuestion::cancel, QuitQuestion::quitWithoutSaving}};
    // Only in "close: unsaved" do the keys differ: Return saves and Escape cancels. Once a run is
    // active or the project can't be saved, Return falls back to Cancel.
    return {
        {"close: run and unsaved", close(true, true, {}), "Cancel", "Cancel"},
        {"close: run", close(true, false, {}), "Cancel", "Cancel"},
        {"close: can't be saved", close(false, true, {"Set a has no frames."}), "Cancel", "Cancel"},
        {"close: unsaved", close(false, true, {}), "Save", "Cancel"},
        {"save error", WindowAlert::saveError("Disk full."), "OK", "OK"},
        {"rename problem", WindowAlert::renameProblem("A name can't be empty."), "OK", "OK"},
        {"simulator error", WindowAlert::simulatorError("No device."), "OK", "OK"},
        {"delete", WindowAlert::deletion(deletable), "Cancel", "Cancel"},
        {"can't delete", WindowAlert::deletion(kept), "OK", "OK"},
        {"quit", quit.content(), "Cancel", "Cancel"},
        {"quit, can't save", quitUnsavable.content(), "Cancel", "Cancel"},
        {"about", AlertContent::notice("Veltrix 1.0", "Screenshots.", AlertContent::Kind::information), "OK", "OK"},
    };
}

// The title of the button that closed the alert after `key`.
std::string pressed(QWidget* window, const AlertContent& alertContent, Qt::Key key) {
    // open() returns with the box still showing, so the key can be sent from here.
    QMessageBox* box = AlertBox::open(window, alertContent);
    std::optional<std::size_t> answer;
    bool finished = false;
    // The handler refers to locals of this function, so the box must finish before the function
    // returns. If the key didn't close it, done(0) below does, while those locals still exist.
    QObject::connect(box, &QMessageBox::finished, [&] {
        finished = true;
        answer = AlertBox::answer(box);
    });
    QTest::keyClick(box, key);
    if (!finished) {
        box->done(0);
        return "(nothing)";
    }
    // Neither "(nothing)", for a key that left the box open, nor "(no answer)", for a box closed
    // without a button's index, is a title in the table, so a mismatch shows which one happened.
    return answer ? alertContent.buttons[*answer].title : "(no answer)";
}

TEST(AlertBox, ReturnNeverPressesADestructiveButtonAndEscapeCancels) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const AlertCase& c : everyAlert()) {
        SCOPED_TRACE(c.name);
        // An alert may have no Return button; then only the title comparisons below apply.
        if (const auto index = c.alertContent.returnButton()) {
            EXPECT_NE(c.alertContent.buttons[*index].role, AlertContent::Role::destructive);
        }
        // A fresh box for each key, since the first press normally closes the one it was sent to.
        EXPECT_EQ(pressed(&window, c.alertContent, Qt::Key_Return), c.onReturn);
        EXPECT_EQ(pressed(&window, c.alertContent, Qt::Key_Escape), c.onEscape);
    }
}

TEST(AlertBox, EveryAlertIsWideEnoughForAShortSentenceAndShowsItsKindsSymbol) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The first picture seen for each kind, which later alerts of that kind are compared with.
    std::map<AlertContent::Kind, QImage> icons;
    for (const AlertCase& c : everyAlert()) {
        SCOPED_TRACE(c.name);
        QMessageBox* box = AlertBox::open(&window, c.alertContent);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        EXPECT_GE(box->width(), AlertBox::minimumWidth);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        // "A name can't be empty." and every other short message on one line.
        for (QLabel* label : box->findChildren<QLabel*>()) {
            // Longer texts may wrap, and labels without text have no lines to measure.
            if (label->text().isEmpty() || label->text().size() > 40) continue;
            // A height under two line spacings means the text fits on one line.
            EXPECT_LT(label->height(), 2 * label->fontMetrics().lineSpacing()) << label->text().toStdString();
        }
        // One picture for every alert of a kind: its symbol.
        const QImage shown = box->iconPixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_FALSE(shown.isNull());
        // emplace leaves an existing entry alone, so the first alert of a kind sets the picture
        // and the rest must match it.
        const auto first = icons.emplace(c.alertContent.kind, shown).first;
        EXPECT_EQ(shown, first->second);
        EXPECT_TRUE(SymbolIcons::file(c.alertContent.symbol()).has_value());
        box->done(0);
    }
    // The table has to cover exactly two kinds; a row of a third kind would fail here.
    EXPECT_EQ(icons.size(), 2u);
    // A notice given no kind gets the warning triangle; the information symbol has to be asked
    // for.
    EXPECT_STREQ(AlertContent::notice("Couldn't Save", "x").symbol(), "exclamationmark.triangle");
    EXPECT_STREQ(AlertContent::notice("Veltrix", "x", AlertContent::Kind::information).symbol(), "info.circle");
}

}  // namespace
}  // namespace veltrix::ui
