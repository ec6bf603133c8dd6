// The frame inspector in the project window as the application makes it,
// over the captured sample: a size for iphone-6.9 alone and a new headline,
// saved, change only those two places of the template file; both undone and
// saved give the file back byte for byte. The wheel scrolls the inspector
// and edits only a field that holds the keyboard. The keys stay on the
// control that was used when the inspector is made again.

#include "VeltrixUI/Inspector/Views/FrameHeaderView.h"
#include "VeltrixUI/Inspector/Views/FrameInspector.h"
#include "VeltrixUI/Inspector/Views/SegmentedChoice.h"
#include "VeltrixUI/Inspector/Views/SliderField.h"
#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/ProjectWindow/Views/InspectorSplitView.h"
#include "VeltrixUI/Support/UndoManager.h"
#include "VeltrixUI/TemplateDesign/PreviewController.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"
#include "tests/VeltrixUI/Inspector/InspectorDefaults.h"
#include "tests/VeltrixUI/ProjectStore/SavedSample.h"
#include "tests/VeltrixUI/ProjectWindow/WindowShell.h"
#include "tests/support/WindowRoles.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

namespace fs = std::filesystem;

class FrameInspectorRealWindow : public savetests::SavedSample {
protected:
    // A project window of `folder` on the listing, "01  today" selected and its inspector shown.
    void openToday(const fs::path& folder) {
        window = &shell.open(folder);
        window->resize(1480, 1000);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        testing::roles(*window).setRoute(ContentRoute::templateNamed("listing"));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (editor = testing::roles(*window).openTemplate()) != nullptr; }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor->document() && !editor->preview().isRendering(); }, 20000));
        editor->setSelectedFrame("today");
        ASSERT_TRUE(QTest::qWaitFor([&] { return (inspector = window->findChild<FrameInspector*>()) != nullptr; }));
    }

    // Size 120 % under "iphone-6.9 Only", then back on All Devices, where the
    // override notice shows.
    void sizeThePhoneAlone() {
        SegmentedChoice* scope = inspector->header()->findChild<SegmentedChoice*>("frameHeaderScope");
        ASSERT_TRUE(scope);
        ASSERT_TRUE(QTest::qWaitFor([&] { return scope->isSegmented(); }));
        QTest::mouseClick(scope->buttons()[1], Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return (inspector = window->findChild<FrameInspector*>()) && inspector->inputs().frameSettings.device;
        }));
        auto* size = inspector->findChild<SliderField*>("frameControl:scale");
        ASSERT_TRUE(size);
        size->field()->setFocus();
        size->field()->selectAll();
        QTest::keyClicks(size->field(), "120");
        QTest::keyClick(size->field(), Qt::Key_Return);
        ASSERT_EQ(editor->document()->content().devices.at("iphone-6.9").frames->at("today").device->scale, 1.2);
        scope = inspector->header()->findChild<SegmentedChoice*>("frameHeaderScope");
        QTest::mouseClick(scope->buttons()[0], Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return (inspector = window->findChild<FrameInspector*>()) && !inspector->inputs().frameSettings.device;
        }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return inspector->notice()->isVisible(); }));
    }

    // A notch of the wheel over the middle of `target`, handed to the window
    // as the desktop hands it, which gives it to the widget under the pointer.
    void wheelOver(QWidget* target, int notches) {
        const QPoint centre = target->rect().center();
        QWheelEvent wheel(target->mapTo(window, centre), target->mapToGlobal(centre), {}, {0, 120 * notches},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window->windowHandle(), &wheel);
    }

    veltrix::testing::InspectorDefaults defaults;
    testing::WindowShell shell;
    ProjectWindow* window = nullptr;
    TemplateEditorModel* editor = nullptr;
    FrameInspector* inspector = nullptr;
};

QByteArray bytes(const fs::path& file) { return renamefixtures::contents(file); }

TEST_F(FrameInspectorRealWindow, TwoEditsSavedChangeTwoPlacesAndUndoneGiveTheFileBack) {
    const fs::path folder = copy();
    const fs::path file = folder / "templates/listing.json";
    // The file as the editor writes it (the fixture's indents differ), so bytes can be compared.
    const QByteArray original = Template::decoded(bytes(file)).encoded();
    {
        QFile canonical(QString::fromStdString(file.string()));
        ASSERT_TRUE(canonical.open(QIODevice::WriteOnly | QIODevice::Truncate));
        canonical.write(original);
    }
    ASSERT_NO_FATAL_FAILURE(openToday(folder));

    // Size 120 % under "iphone-6.9 Only"; back on All Devices, the override is told.
    ASSERT_NO_FATAL_FAILURE(sizeThePhoneAlone());
    EXPECT_EQ(inspector->notice()->text(),
              "iphone-6.9 has its own settings for this frame. Choose iphone-6.9 Only to change those.");

    // A new headline; the preview renders it.
    auto* headline = inspector->findChild<QPlainTextEdit*>("frameControl:headline:en-US");
    ASSERT_TRUE(headline);
    QSignalSpy frames(&editor->preview(), &PreviewController::framesChanged);
    headline->setFocus();
    headline->selectAll();
    QTest::keyClicks(headline, "Every plant, on time");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frames.isEmpty() && !editor->preview().isRendering(); }, 20000));

    ASSERT_TRUE(editor->document()->undoManager() && editor->document()->undoManager()->canUndo());
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(editor->document()->isDirty());
    Template expected = Template::decoded(original);
    expected.frames["today"].caption->headline->at("en-US") = "Every plant, on time";
    DeviceOverrides& phone = expected.devices["iphone-6.9"];
    if (!phone.frames) phone.frames.emplace();
    FrameStyle& today = (*phone.frames)["today"];
    if (!today.device) today.device = DeviceStyle{};
    today.device->scale = 1.2;
    EXPECT_EQ(Template::decoded(bytes(file)), expected);

    // Edits this close together merge under the store's rule, so one or two steps.
    UndoManager* undo = editor->document()->undoManager();
    int steps = 0;
    while (undo->canUndo() && steps < 3) {
        undo->undo();
        ++steps;
    }
    EXPECT_LE(steps, 2);
    EXPECT_EQ(editor->document()->content(), Template::decoded(original));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(editor->document()->isDirty());
    EXPECT_EQ(bytes(file), original);
}

// A three-line headline keeps its height when "iphone-6.9 Only" builds the
// part anew, so no row moves from under the pointer.
TEST_F(FrameInspectorRealWindow, TheRowsStayInPlaceWhenTheEditScopeChanges) {
    const fs::path folder = copy();
    ASSERT_NO_FATAL_FAILURE(openToday(folder));

    auto* headline = inspector->findChild<QPlainTextEdit*>("frameControl:headline:en-US");
    ASSERT_TRUE(headline);
    QTest::mouseClick(headline->viewport(), Qt::LeftButton);
    QTest::keyClick(headline, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(
        headline,
        "Every plant in the garden watered, fed, misted and turned towards the window on the very day it asks for it");
    const int line = headline->fontMetrics().lineSpacing();
    ASSERT_TRUE(QTest::qWaitFor([&] { return headline->height() > 3 * line && headline->height() < 4 * line; }))
        << headline->height() << " for lines of " << line;
    const auto place = [&](FrameInspector* part, const char* name) {
        QWidget* widget = part->findChild<QWidget*>(name);
        return widget ? widget->mapTo(window, QPoint()) : QPoint(-1, -1);
    };
    const int height = headline->height();
    // Every line shows, from the first.
    EXPECT_EQ(headline->verticalScrollBar()->value(), 0);
    const QPoint typeSize = place(inspector, "frameRow:headlineSize");
    const QPoint pose = place(inspector, "frameRow:pose");

    SegmentedChoice* scope = inspector->header()->findChild<SegmentedChoice*>("frameHeaderScope");
    ASSERT_TRUE(scope && QTest::qWaitFor([&] { return scope->isSegmented(); }));
    QTest::mouseClick(scope->buttons()[1], Qt::LeftButton);
    FrameInspector* only = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        only = window->findChild<FrameInspector*>();
        return only && only != inspector && only->inputs().frameSettings.device;
    }));
    auto* rebuilt = only->findChild<QPlainTextEdit*>("frameControl:headline:en-US");
    ASSERT_TRUE(rebuilt);
    // Laid out as the window next paints it: every layout asked for is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rebuilt->isVisible(); }));
    for (int level = 0; level < 8; ++level) QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(rebuilt->height(), height);
    EXPECT_EQ(rebuilt->verticalScrollBar()->value(), 0);
    EXPECT_EQ(place(only, "frameRow:headlineSize"), typeSize);
    EXPECT_EQ(place(only, "frameRow:pose"), pose);
}

// Return in a headline ends the edit: the field keeps its one line, and the
// text saved has no line break after it.
TEST_F(FrameInspectorRealWindow, ReturnInAHeadlineEndsTheEditWithoutALineBreak) {
    const fs::path folder = copy();
    ASSERT_NO_FATAL_FAILURE(openToday(folder));
    auto* headline = inspector->findChild<QPlainTextEdit*>("frameControl:headline:en-US");
    ASSERT_TRUE(headline);
    QTest::mouseClick(headline->viewport(), Qt::LeftButton);
    ASSERT_TRUE(headline->hasFocus());
    testing::press(Qt::Key_A, Qt::ControlModifier);
    testing::type("Hello one");
    testing::press(Qt::Key_Return);
    EXPECT_EQ(headline->toPlainText().toStdString(), "Hello one");
    EXPECT_EQ(headline->document()->lineCount(), 1);
    testing::press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(editor->document()->isDirty());
    const Template saved = Template::decoded(bytes(folder / "templates/listing.json"));
    EXPECT_EQ(saved.frames.at("today").caption->headline->at("en-US"), "Hello one");
}

// With the override notice shown, at the inspector's narrowest and wider,
// the headline field is as tall as its text's lines and as wide as its row,
// inside the column, for a headline of one line and one of three.
TEST_F(FrameInspectorRealWindow, TheHeadlineKeepsItsLinesAtEveryInspectorWidth) {
    // The application's own type, as its start sets it.
    ASSERT_TRUE(QFontDatabase::families().contains("Inter"));
    const QFont before = QApplication::font();
    QApplication::setFont(QFont("Inter", 10));
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    const fs::path folder = copy();
    ASSERT_NO_FATAL_FAILURE(openToday(folder));
    ASSERT_NO_FATAL_FAILURE(sizeThePhoneAlone());
    auto* split = window->findChild<QSplitter*>("inspectorSplit");
    ASSERT_TRUE(split);

    // The lines the field's text takes, as it lays them out in the field.
    const auto linesOf = [](QPlainTextEdit* field) {
        int lines = 0;
        for (QTextBlock block = field->document()->begin(); block.isValid(); block = block.next())
            lines += block.layout()->lineCount();
        return lines;
    };
    const auto checkAt = [&](int width) -> int {
        SCOPED_TRACE(width);
        split->setSizes({10000, width});
        for (int level = 0; level < 8; ++level) QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_EQ(split->sizes().at(1), width);
        EXPECT_TRUE(inspector->notice()->isVisible());
        auto* headline = inspector->findChild<QPlainTextEdit*>("frameControl:headline:en-US");
        auto* form = inspector->findChild<QScrollArea*>("frameInspectorForm");
        if (!headline || !form) return 0;
        // Every line shows, in no more room than they take.
        const int lines = linesOf(headline);
        const int line = headline->fontMetrics().lineSpacing();
        const int shown = headline->viewport()->height();
        EXPECT_GE(shown, lines * line) << lines << " lines of " << line;
        EXPECT_LT(shown, (lines + 1) * line) << lines << " lines of " << line;
        EXPECT_EQ(headline->verticalScrollBar()->maximum(), 0);
        // As wide as its row, inside the column.
        const QRect placed(headline->mapTo(form->viewport(), QPoint()), headline->size());
        EXPECT_EQ(headline->width(), inspector->findChild<QWidget*>("frameRow:headline:en-US")->width());
        EXPECT_GE(placed.left(), 0);
        EXPECT_LE(placed.right(), form->viewport()->width());
        return lines;
    };
    for (int width : {InspectorSplitView::inspectorMinimum, 300, InspectorSplitView::inspectorInitial})
        EXPECT_EQ(checkAt(width), 1);

    auto* headline = inspector->findChild<QPlainTextEdit*>("frameControl:headline:en-US");
    QTest::mouseClick(headline->viewport(), Qt::LeftButton);
    testing::press(Qt::Key_A, Qt::ControlModifier);
    testing::type("Every plant in the garden watered, fed, misted and turned to the window on the day it asks");
    for (int width : {InspectorSplitView::inspectorMinimum, 300, InspectorSplitView::inspectorInitial})
        EXPECT_GT(checkAt(width), 1);
}

// Scrolling the inspector edits nothing that passes under the pointer: a
// slider or a menu takes the wheel only once it holds the keyboard.
TEST_F(FrameInspectorRealWindow, TheWheelScrollsTheInspectorAndEditsOnlyAFieldThatHoldsTheKeyboard) {
    const fs::path folder = copy();
    ASSERT_NO_FATAL_FAILURE(openToday(folder));
    window->resize(1480, 640);
    auto* form = inspector->findChild<QScrollArea*>("frameInspectorForm");
    ASSERT_TRUE(form);
    QScrollBar* bar = form->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0; })) << "the form does not scroll";
    auto* size = inspector->findChild<SliderField*>("frameControl:scale");
    auto* poseRow = inspector->findChild<QWidget*>("frameRow:pose");
    ASSERT_TRUE(size && poseRow);
    auto* pose = poseRow->findChild<QComboBox*>();
    ASSERT_TRUE(pose);
    const Template before = editor->document()->content();
    for (QWidget* field : {static_cast<QWidget*>(size->slider()), static_cast<QWidget*>(pose)}) {
        SCOPED_TRACE(field->metaObject()->className());
        // A wheel never hands it the keyboard.
        EXPECT_NE(field->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus);
        form->ensureWidgetVisible(field);
        const int at = bar->value();
        wheelOver(field, at > bar->minimum() ? 1 : -1);
        EXPECT_NE(bar->value(), at) << "the form scrolls";
        EXPECT_EQ(editor->document()->content(), before);
        EXPECT_FALSE(editor->document()->isDirty());
    }

    // Tabbed to, the slider takes the wheel.
    form->ensureWidgetVisible(size->slider());
    size->slider()->setFocus(Qt::TabFocusReason);
    const int at = bar->value();
    wheelOver(size->slider(), 1);
    EXPECT_EQ(bar->value(), at);
    EXPECT_NE(editor->document()->content(), before);
}

// With an unsaved edit (its banner's Revert in the window), the edit scope
// chosen by the arrow keys and by a click, and Layout "Two" by the keys, make
// the frame part or its Layout section again: the keys stay on the control
// that was used, never on Revert or a section's header, and Tab goes on
// from there to the sections below.
TEST_F(FrameInspectorRealWindow, TheKeysStayOnTheControlUsedWhenTheInspectorIsMadeAgain) {
    ASSERT_NO_FATAL_FAILURE(openToday(copy()));
    auto* headline = inspector->findChild<QPlainTextEdit*>("frameControl:headline:en-US");
    ASSERT_TRUE(headline);
    QTest::mouseClick(headline->viewport(), Qt::LeftButton, {}, headline->viewport()->rect().center());
    ASSERT_TRUE(headline->hasFocus());
    testing::type("Soon");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (auto* button : window->findChildren<QPushButton*>("bannerAction"))
            if (button->text() == "Revert" && button->isVisible()) return true;
        return false;
    }));
    const auto scopeButton = [&](int at) -> QToolButton* {
        auto* scope = inspector->header()->findChild<SegmentedChoice*>("frameHeaderScope");
        return scope && scope->isSegmented() ? scope->buttons()[std::size_t(at)] : nullptr;
    };
    const auto rebuilt = [&](bool thisDeviceOnly) {
        return QTest::qWaitFor([&] {
            inspector = window->findChild<FrameInspector*>();
            return inspector && inspector->inputs().frameSettings.device.has_value() == thisDeviceOnly &&
                   QApplication::focusWidget() != nullptr;
        });
    };
    const auto focusName = [] {
        QWidget* focus = QApplication::focusWidget();
        return focus ? std::string(focus->metaObject()->className()) + ":" + focus->objectName().toStdString() + " " +
                           focus->property("text").toString().toStdString()
                     : std::string("none");
    };

    // Tab from the headline to the scope, whose chosen "All Devices" takes
    // the keys; the right arrow chooses "iphone-6.9 Only".
    ASSERT_TRUE(QTest::qWaitFor([&] { return scopeButton(1) != nullptr; }));
    headline->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 120 && QApplication::focusWidget() != scopeButton(0); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), scopeButton(0)) << focusName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    ASSERT_TRUE(rebuilt(true));
    EXPECT_EQ(QApplication::focusWidget(), scopeButton(1)) << focusName();

    // A click on "All Devices" gives it the keys, and they stay there.
    QTest::mouseClick(scopeButton(0), Qt::LeftButton);
    ASSERT_TRUE(rebuilt(false));
    EXPECT_EQ(QApplication::focusWidget(), scopeButton(0)) << focusName();

    // Layout "Two" from the keys on the Layout control (the chosen segment
    // and the arrows, or the menu and its arrows): its section is made again.
    const auto layoutChoice = [&] {
        return qobject_cast<SegmentedChoice*>(inspector->findChild<QWidget*>("frameControl:layout"));
    };
    const auto layoutKeys = [&]() -> QWidget* {
        SegmentedChoice* choice = layoutChoice();
        if (!choice) return nullptr;
        if (!choice->isSegmented()) return choice->menu();
        for (QToolButton* button : choice->buttons())
            if (button->isChecked()) return button;
        return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return layoutKeys() && layoutKeys()->isVisible(); }));
    const int before = inspector->sectionsRebuilt();
    const Qt::Key next = layoutChoice()->isSegmented() ? Qt::Key_Right : Qt::Key_Down;
    layoutKeys()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 4 && layoutChoice()->current() != "two-devices"; ++i) {
        QTest::keyClick(QApplication::focusWidget(), next);
        ASSERT_TRUE(QTest::qWaitFor([&] { return layoutChoice() && QApplication::focusWidget() != nullptr; }));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return inspector->sectionsRebuilt() > before; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return layoutKeys() && layoutKeys()->isVisible(); }));
    EXPECT_EQ(layoutChoice()->current(), "two-devices");
    EXPECT_EQ(QApplication::focusWidget(), layoutKeys()) << focusName();

    // Tab goes on from there to the sections below, never out of the inspector first.
    QWidget* below = inspector->findChild<QWidget*>("frameControl:headline:en-US");
    ASSERT_TRUE(below);
    bool left = false;
    for (int i = 0; i < 40 && QApplication::focusWidget() != below; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        left = left || !inspector->isAncestorOf(QApplication::focusWidget());
    }
    EXPECT_EQ(QApplication::focusWidget(), below) << focusName();
    EXPECT_FALSE(left) << focusName();
}

}  // namespace
}  // namespace veltrix::ui
