// The frame inspector on screen in the template inspector: folding shared by
// title, the Layout choice turning into a menu, typing through renders,
// rows updated in place, reset from the context menu, a drag as one undo
// step and a stepper that writes nothing until pressed.

#include "VeltrixUI/Inspector/Views/FrameHeaderView.h"
#include "VeltrixUI/Inspector/Views/FrameInspector.h"
#include "VeltrixUI/Inspector/Views/InspectorFactories.h"
#include "VeltrixUI/Inspector/Views/InspectorSection.h"
#include "VeltrixUI/Inspector/Views/SegmentedChoice.h"
#include "VeltrixUI/Inspector/Views/SettingRow.h"
#include "VeltrixUI/Inspector/Views/SliderField.h"
#include "VeltrixUI/Inspector/Views/TemplateInspector.h"
#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/Support/Views/ElidedComboBox.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"
#include "VeltrixUI/Support/Views/Stepper.h"
#include "VeltrixUI/TemplateDesign/PreviewController.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"
#include "tests/VeltrixUI/Inspector/InspectorDefaults.h"
#include "tests/VeltrixUI/Inspector/SetFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace veltrix::ui::testing {
namespace {

// The template inspector over editors made on the store's faces, as the window makes them.
class FrameInspectorTest : public StoreOnlyFixture {
protected:
    // TemplateInspector gets its frame settings widget from this shared factory, so it must be
    // registered before an inspector is shown.
    void SetUp() override {
        InspectorFactories::shared().setFrameSettings(
            [](TemplateEditorModel& editor, const TemplateInspectorInputs& in) {
                return static_cast<QWidget*>(new FrameInspector(editor, in));
            });
    }
    // Views go before editors because each inspector was built on a reference to its editor. The
    // factory is shared by the whole process, so it is emptied to keep this fixture's widget out
    // of later tests.
    void TearDown() override {
        views.clear();
        editors.clear();
        InspectorFactories::shared().setFrameSettings({});
    }
    // The editor of a template of the store, its document loaded.
    TemplateEditorModel& openEditor(const std::string& name) {
        auto made = makeEditor(name);
        made->load();
        // The vector holds pointers, so the returned reference stays valid when later editors make
        // it grow.
        editors.push_back(std::move(made));
        return *editors.back();
    }
    // A template of set a holding `content`, its editor on "home" and its inspector on screen.
    void open(Template content) {
        // The order counts: the file is written first, old views and editors are dropped, and
        // reopen() comes after that so the store finds the new template.
        content.sourceSet = "a";
        writeFile("templates/listing.json", content.encoded().toStdString());
        views.clear();
        editors.clear();
        reopen();
        editors.push_back(makeEditor("listing"));
        editor = editors.back().get();
        // Replaces real rendering with a tiny blank picture, and has to be in place before load()
        // so that the first render uses it too. The counter lets a test wait for a render that
        // came after its own edit.
        editor->preview().renderer = [this](const PreviewController::Request&, const Cancellation&,
                                            const std::shared_ptr<PictureCache>&) {
            ++renders;
            RenderedFrame frame;
            frame.name = "home";
            frame.position = 1;
            frame.image = QImage(20, 40, QImage::Format_RGB32);
            frame.scale = 1;
            return std::vector<RenderedFrame>{frame};
        };
        editor->load();
        ASSERT_TRUE(editor->document());
        // The frame is selected before the inspector is shown, so the rows are built for "home"
        // from the start.
        editor->setSelectedFrame("home");
        inspector = showInspector(*editor);
        ASSERT_TRUE(inspector);
    }
    // Returns null if the window is not exposed or no frame inspector turns up in time. The frame
    // settings may appear only after events have run, so they are polled for up to two seconds.
    FrameInspector* showInspector(TemplateEditorModel& on, int width = 320) {
        auto view = std::make_unique<TemplateInspector>(on);
        view->resize(width, 900);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get())) return nullptr;
        // The raw pointer is taken before ownership moves into views, which keeps the window alive
        // for the rest of the test.
        TemplateInspector* shown = view.get();
        views.push_back(std::move(view));
        (void)QTest::qWaitFor([&] { return qobject_cast<FrameInspector*>(shown->frameSettings()) != nullptr; }, 2000);
        return qobject_cast<FrameInspector*>(shown->frameSettings());
    }
    // Finds a widget by object name, which is a prefix plus the row's key. It looks in the
    // inspector made by open() alone; a test with a second inspector has to search that one
    // itself.
    template <class T>
    T* control(const char* key) const {
        return inspector->findChild<T*>(QStringLiteral("frameControl:") + key);
    }
    SettingRow* row(const char* key) const {
        return inspector->findChild<SettingRow*>(QStringLiteral("frameRow:") + key);
    }
    // Throws when the frame has no entry, so tests that expect the entry to be gone count the key
    // instead. Called anew after each edit to read the current content.
    const FrameStyle& home() const { return editor->document()->content().frames.at("home"); }

    veltrix::testing::InspectorDefaults defaults;
    std::vector<std::unique_ptr<TemplateEditorModel>> editors;
    // This and the inspector pointer are borrowed from the two vectors and are replaced by each
    // open().
    TemplateEditorModel* editor = nullptr;
    FrameInspector* inspector = nullptr;
    // Declared after editors, so even plain destruction takes the views down first.
    std::vector<std::unique_ptr<TemplateInspector>> views;
    // Atomic, so the test can read it while a render on another thread counts up.
    std::atomic<int> renders{0};
};

TEST_F(FrameInspectorTest, AFoldedSectionIsFoldedInAnotherEditorAndAfterARestart) {
    // Written ahead of open(), whose reopen() lets the store see both templates.
    writeTemplate("other", "a");
    open(Template{});
    InspectorSection* caption = inspector->section("Caption");
    ASSERT_TRUE(caption);
    EXPECT_TRUE(caption->isExpanded());
    QTest::mouseClick(caption->header(), Qt::LeftButton);
    EXPECT_FALSE(caption->isExpanded());
    TemplateEditorModel& other = openEditor("other");
    other.setSelectedFrame("home");
    // This inspector is made after the click, so it can know of the fold only from what was
    // stored. Layout staying open shows that the state is kept per title.
    FrameInspector* second = showInspector(other);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->section("Caption")->isExpanded());
    EXPECT_TRUE(second->section("Layout")->isExpanded());
    defaults.relaunch();
    // A bare section with no inspector or template around it is enough: its title alone brings
    // back the folded state after the relaunch.
    InspectorSection again("Caption");
    EXPECT_FALSE(again.isExpanded());
}

TEST_F(FrameInspectorTest, ANarrowedInspectorTurnsTheLayoutChoiceIntoAMenu) {
    open(Template{});
    auto* layout = control<SegmentedChoice>("layout");
    ASSERT_TRUE(layout);
    // The form follows the width available and changes once the layout has run, so both resizes
    // are waited for instead of checked at once.
    views.back()->resize(600, 900);
    EXPECT_TRUE(QTest::qWaitFor([&] { return layout->isSegmented(); }));
    views.back()->resize(200, 900);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !layout->isSegmented(); }));
    EXPECT_TRUE(layout->menu()->isVisible());
    // The menu acts on activation alone.
    layout->menu()->activated(2);
    // Index 2 is the two-device layout. The signal is emitted by hand because setting a combo
    // box's index from code does not emit activated.
    EXPECT_EQ(home().layout, Layout::twoDevices);
    EXPECT_TRUE(row("second"));
}

// The background's Kind takes one form at a width whether it is inherited
// or set: the set row's dot does not take the choice's room.
TEST_F(FrameInspectorTest, TheKindChoiceTakesOneFormInheritedOrSet) {
    Template set;
    set.sourceSet = "a";
    set.frames["home"].background = Background::color("#336699");
    // The second template differs from the first in having its own background, so one Kind row is
    // inherited and the other set. It must be on disk before open() reopens the store.
    writeFile("templates/other.json", set.encoded().toStdString());
    open(Template{});
    auto* inherited = control<SegmentedChoice>("kind");
    ASSERT_TRUE(inherited);
    ASSERT_FALSE(row("kind")->isSet());
    TemplateEditorModel& other = openEditor("other");
    ASSERT_TRUE(other.document());
    other.setSelectedFrame("home");
    FrameInspector* second = showInspector(other);
    ASSERT_TRUE(second);
    auto* chosen = second->findChild<SegmentedChoice*>("frameControl:kind");
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(second->findChild<SettingRow*>("frameRow:kind")->isSet());
    int segmented = 0;
    // Walks both inspectors through 56 widths, from 200 to 420 in steps of 4, to catch a narrow
    // band where the two would take different forms.
    for (int width = 200; width <= 420; width += 4) {
        views[0]->resize(width, 900);
        views[1]->resize(width, 900);
        // Pending resize events are handled and the layouts forced to run, so both choices are
        // compared at the new width and not at the previous one.
        QCoreApplication::processEvents();
        views[0]->layout()->activate();
        views[1]->layout()->activate();
        EXPECT_EQ(chosen->isSegmented(), inherited->isSegmented()) << width;
        segmented += inherited->isSegmented();
    }
    // Guards the loop against passing for nothing: if the choice were a menu at each width, the
    // two forms would agree without the segmented one having been tried.
    EXPECT_GT(segmented, 0);
}

TEST_F(FrameInspectorTest, APopUpShowsItsValueWholeWhereItFitsAndElidedWhereNot) {
    Project p = sampleProject();
    // A long frame name gives the pop-up a text that fits at the usual width of 320 and not at
    // 180. The project is written before open() so that the name is a real frame of the set.
    p.sets["a"].frames.push_back(frame("watering-schedule"));
    write(p);
    Template content;
    content.frames["home"].capture = "watering-schedule";
    open(content);
    auto* shows = control<QWidget>("shows");
    ASSERT_TRUE(shows);
    auto* menu = shows->findChild<ElidedComboBox*>();
    ASSERT_TRUE(menu);
    const QString whole = "capture watering-schedule";
    ASSERT_EQ(menu->currentText(), whole);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->shownText() == whole; })) << menu->shownText().toStdString();
    views.back()->resize(180, 900);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->shownText() != whole; }));
    // 0x2026 is the ellipsis, so the text was shortened visibly and not just cut off.
    EXPECT_TRUE(menu->shownText().contains(QChar(0x2026))) << menu->shownText().toStdString();
}

TEST_F(FrameInspectorTest, TypingAHeadlineKeepsTheCursorThroughRenders) {
    open(Template{});
    auto* field = control<QPlainTextEdit>("headline:en");
    ASSERT_TRUE(field);
    // The canvas's part: every edit renders again.
    QObject::connect(editor->document(), &TemplateDocument::contentChanged, editor,
                     [this] { editor->refresh(std::chrono::milliseconds(0)); });
    field->setFocus();
    QTest::keyClicks(field, "Hello");
    // Read before the last edit, so the wait below ends only after a render that started counting
    // from here.
    const int before = renders;
    QTest::keyClick(field, Qt::Key_Left);
    // The left arrow puts the cursor between "Hell" and "o", at 4. Typing X there gives "HellXo"
    // and leaves the cursor at 5; a field that was refilled by a render would usually lose that
    // place.
    QTest::keyClicks(field, "X");
    EXPECT_EQ(home().caption->headline, (LocalizedText{{"en", "HellXo"}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return renders > before && !editor->preview().isRendering(); }, 5000));
    // The same pointer means the field was updated in place. A rebuilt one could show the same
    // text but would have lost focus and cursor.
    EXPECT_EQ(control<QPlainTextEdit>("headline:en"), field);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->textCursor().position(), 5);
    EXPECT_EQ(inspector->sectionsRebuilt(), 0);
}

TEST_F(FrameInspectorTest, AMirrorClickKeepsTheWidgetsWhileTheHeaderSaysSo) {
    open(Template{});
    auto* mirror = control<QCheckBox>("mirror");
    ASSERT_TRUE(mirror);
    InspectorSection* device = inspector->section("Device");
    FrameHeaderView* header = inspector->header();
    EXPECT_EQ(header->shows()->text(), "capture home");
    QTest::mouseClick(mirror, Qt::LeftButton);
    EXPECT_EQ(home().device->mirror, true);
    // The document changes with the click, while the header's text may follow later. Waiting for
    // it means the pointer comparisons below run after the refresh, when a rebuild would have
    // shown.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return header->shows()->text() == QString::fromUtf8("capture home · pose mirrored"); }));
    EXPECT_EQ(views.back()->frameSettings(), inspector);
    EXPECT_EQ(inspector->section("Device"), device);
    EXPECT_EQ(control<QCheckBox>("mirror"), mirror);
    EXPECT_EQ(inspector->header(), header);
    EXPECT_TRUE(row("mirror")->isSet());
}

TEST_F(FrameInspectorTest, ResetToInheritedFromTheContextMenu) {
    Template content;
    content.frames["home"].caption = CaptionStyle{.font = "Mono"};
    open(content);
    SettingRow* font = row("font");
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->isSet());
    // The menu is built without being opened, so its action can be triggered with no pop-up loop
    // to block the test. It has no parent, hence the owning pointer.
    std::unique_ptr<QMenu> menu(font->makeMenu(nullptr));
    ASSERT_TRUE(menu);
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().front()->text(), "Reset to Inherited");
    menu->actions().front()->trigger();
    // Font was the only thing set on the frame, so the reset removes the whole entry and the field
    // falls back to the built-in font.
    EXPECT_FALSE(editor->document()->content().frames.count("home"));
    EXPECT_EQ(control<QLineEdit>("font")->text(), "system-bold");
    EXPECT_FALSE(font->isSet());
}

TEST_F(FrameInspectorTest, ASliderDragIsOneUndoStep) {
    open(Template{});
    auto* size = control<SliderField>("scale");
    ASSERT_TRUE(size);
    // The fixture's clock and mouse state stand in for the real ones, so the merging of undo steps
    // does not depend on how fast the test runs.
    time.mouseHeld = true;
    for (int i = 1; i <= 5; ++i) {
        // Moves the handle and then triggers the move action, so the slider reports the change as
        // it does for a user's drag.
        size->slider()->setSliderPosition(size->slider()->sliderPosition() + 20);
        size->slider()->triggerAction(QAbstractSlider::SliderMove);
        time.advance(1);  // held: the steps merge however slow
    }
    time.mouseHeld = false;
    ASSERT_TRUE(home().device && home().device->scale);
    EXPECT_GT(*home().device->scale, 1.0);
    EXPECT_EQ(size->value(), *home().device->scale);
    // A single undo has to take back all five moves. Had they been kept as separate steps, the
    // frame would still have an entry with a smaller scale.
    editor->document()->undoManager()->undo();
    EXPECT_FALSE(editor->document()->content().frames.count("home"));
    EXPECT_EQ(size->value(), 1.0);
}

TEST_F(FrameInspectorTest, ALayerOfNineWritesNothingUntilPressed) {
    Template content;
    content.frames["home"].device = DeviceStyle{.layer = 9};
    open(content);
    const QByteArray before = editor->document()->content().encoded();
    auto* stepper = inspector->findChild<Stepper*>();
    ASSERT_TRUE(stepper);
    EXPECT_EQ(stepper->value(), 9);
    EXPECT_EQ(inspector->findChild<QLabel*>("layerValue")->text(), "9");
    // Refreshing puts 9 into the stepper again. If the widget limited that number and reported it
    // as an edit, the template would change without a press, which the byte comparison would
    // catch.
    editor->document()->setContent(editor->document()->content());  // a refresh of every row
    EXPECT_EQ(editor->document()->content().encoded(), before);
    stepper->stepDown();
    // The first press brings the value into range: one step down from 9 stores 5, not 8.
    EXPECT_EQ(home().device->layer, 5);
}

}  // namespace
}  // namespace veltrix::ui::testing
