// The template editor on screen over a scripted preview: clicks and keys on
// the stage, the navigator, the Render button's spinner and the showing
// menu's choice rendering at once, a wide listing fitted over its band and
// revealing the frame chosen; New Template's name field and the source
// chooser's Use Source.

#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/Support/Views/Spinner.h"
#include "VeltrixUI/Support/WorkPools.h"
#include "VeltrixUI/TemplateDesign/ListingGeometry.h"
#include "VeltrixUI/TemplateDesign/NewTemplateModel.h"
#include "VeltrixUI/TemplateDesign/PreviewController.h"
#include "VeltrixUI/TemplateDesign/StageController.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"
#include "VeltrixUI/TemplateDesign/Views/ListingScene.h"
#include "VeltrixUI/TemplateDesign/Views/RenderProblemsView.h"
#include "VeltrixUI/TemplateDesign/Views/StageView.h"
#include "VeltrixUI/TemplateDesign/Views/TemplateEditorView.h"
#include "VeltrixUI/TemplateDesign/Views/TemplateSources.h"
#include "VeltrixUI/TemplateDesign/Views/TemplateToolbar.h"
#include "VeltrixUI/TemplateDesign/Views/ZoomControl.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <cstdlib>

namespace veltrix::ui::testing {
namespace {

// Puts the editor of one template on screen over a renderer that draws two fixed frames, home and
// list. Each test starts once the first render has landed, so both frames are there to click.
class TemplateEditorViewTest : public WindowFixture {
protected:
    void SetUp() override {
        qputenv("LUMENO_REDUCE_MOTION", "1");
        writeTemplate("listing", "a");
        reopen();
        editor = &model->templateModel(*store->templateNamed("listing"));
        // Set before the view is made, because nothing here calls load(): putting the editor on
        // screen is what brings the first render. It runs on a pool thread and writes into this
        // fixture, so what it shares with the tests is locked or atomic.
        editor->preview().renderer = [this](const PreviewController::Request& request, const Cancellation&,
                                            const std::shared_ptr<PictureCache>&) {
            {
                // Held only for the append, so renderedIn() never waits for a whole render.
                std::lock_guard lock(localesMutex);
                locales.push_back(request.locale);
            }
            ++renders;
            std::vector<RenderedFrame> frames;
            for (const char* name : {"home", "list"}) {
                RenderedFrame frame;
                frame.name = name;
                frame.position = static_cast<int>(frames.size()) + 1;
                frame.image = QImage(100, 200, QImage::Format_RGB32);
                frame.scale = 1;
                (void)request;
                frames.push_back(frame);
            }
            return frames;
        };
        view = std::make_unique<TemplateEditorView>(*editor);
        view->resize(900, 600);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor->preview().frames().size() == 2; }, 5000));
    }
    void TearDown() override {
        qunsetenv("LUMENO_REDUCE_MOTION");
        // A render still on the previews pool writes into this fixture.
        view.reset();
        // Waits after the view is gone and before the fixture's mutex and list are destroyed, as a
        // late render would still use them.
        WorkPools::waitForDone();
    }

    // Borrowed from the model, which hands out a reference.
    TemplateEditorModel* editor = nullptr;
    std::unique_ptr<TemplateEditorView> view;
    std::atomic<int> renders{0};
    // The locale of each render asked for, in order; written on the pool.
    std::mutex localesMutex;
    std::vector<std::string> locales;
    // Tells whether any render so far asked for this locale, not whether the latest one did. Extra
    // renders in another language therefore don't upset the answer.
    bool renderedIn(const std::string& locale) {
        std::lock_guard lock(localesMutex);
        return std::find(locales.begin(), locales.end(), locale) != locales.end();
    }
};

TEST_F(TemplateEditorViewTest, ClicksAndKeysSelectAndZToggleActualSize) {
    StageView* stage = view->stage();
    EXPECT_EQ(editor->stage().reservedBottom(), 92) << "two frames: the navigator's band";
    // A click in the first frame's column selects it and gives the stage the keys.
    const QPoint first = stage->mapFromScene(QPointF(32 + 10, 60));
    // Ten points past the margin of 32, so inside the first frame. The keys that follow are sent
    // to the stage, which the click has given the focus.
    QTest::mouseClick(stage->viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(editor->selectedFrame(), "home");
    EXPECT_TRUE(stage->hasFocus());
    QTest::keyClick(stage, Qt::Key_End);
    EXPECT_EQ(editor->selectedFrame(), "list");
    QTest::keyClick(stage, Qt::Key_Home);
    EXPECT_EQ(editor->selectedFrame(), "home");
    QTest::keyClick(stage, Qt::Key_Escape);
    EXPECT_FALSE(editor->selectedFrame());
    // Z goes from the fit to actual size, and pressed again goes back to the fit.
    QTest::keyClick(stage, Qt::Key_Z);
    EXPECT_EQ(editor->stage().mode(), StageController::Mode{StageController::Percent{1}});
    QTest::keyClick(stage, Qt::Key_Z);
    EXPECT_EQ(editor->stage().mode(), StageController::Mode{StageController::Fit{}});
}

TEST_F(TemplateEditorViewTest, TheNavigatorGoesToAFrameAndAShowingChoiceRendersAtOnce) {
    ListingNavigator* navigator = view->navigator();
    ASSERT_EQ(navigator->thumbnails().size(), 2u);
    QTest::mouseClick(navigator, Qt::LeftButton, {}, navigator->thumbnails()[1].center());
    EXPECT_EQ(editor->selectedFrame(), "list");

    // The project is copied, changed and put back through the store, so the editor and its menu
    // meet the new language as they would after an edit.
    Project p = *store->project();
    p.sets["a"].locales = {"en-US", "de-DE"};
    store->setProject(p);
    ShowingMenu menu(editor);
    // Sent by hand, so that what the menu does on opening happens without a popup on screen.
    emit menu.menu()->aboutToShow();
    ASSERT_EQ(menu.languageMenu()->actions().size(), 2);
    // No render has used this language yet, so finding one afterwards proves that the choice
    // brought it. The count of renders couldn't tell it from one caused by the project change.
    ASSERT_FALSE(renderedIn("de-DE"));
    // The languages follow the order of the set's locales, so index 1 is de-DE.
    menu.languageMenu()->actions()[1]->trigger();
    EXPECT_EQ(editor->locale(), "de-DE");
    EXPECT_EQ(menu.text(), QString::fromUtf8("phone · de-DE"));
    // The project change may still bring its own render; the choice brings one in its language.
    EXPECT_TRUE(QTest::qWaitFor([&] { return renderedIn("de-DE"); }, 2000));
}

// The stage's controls: the thumbnails centred while they fit beside the
// zoom control and its twin; narrower, they scroll from the leading side in
// what the zoom control leaves, never under it.
TEST_F(TemplateEditorViewTest, TheNavigatorNeverLiesUnderTheZoomControl) {
    auto* controls = view->findChild<QWidget*>("stageControls");
    auto* strip = view->findChild<QScrollArea*>("listingNavigator");
    auto* zoom = view->findChild<ZoomControl*>();
    ASSERT_TRUE(controls && strip && zoom);
    // The strip and the zoom control needn't share a parent, so both rectangles are brought into
    // the editor view's coordinates before they are compared.
    const auto inView = [&](QWidget* widget) { return QRect(widget->mapTo(view.get(), QPoint()), widget->size()); };
    // At 900 the thumbnails have room to be centred; 420 and 300 are the narrow cases, where they
    // take only what the zoom control leaves.
    for (const int width : {900, 420, 300}) {
        SCOPED_TRACE(width);
        view->resize(width, 600);
        // Applies the layout now, so the rectangles read next belong to this width and not to the
        // one before.
        controls->layout()->activate();
        const QRect thumbnails = inView(strip), zoomed = inView(zoom);
        EXPECT_TRUE(strip->isVisible());
        EXPECT_GT(thumbnails.width(), 0);
        EXPECT_FALSE(thumbnails.intersects(zoomed));
        EXPECT_TRUE(view->rect().contains(zoomed));
        EXPECT_GE(thumbnails.left(), 16);
        if (width == 900) {
            // The centre of a QRect is a whole number, so an odd and an even width can differ by
            // one pixel though both are centred.
            EXPECT_LE(std::abs(thumbnails.center().x() - view->rect().center().x()), 1);
        }
    }
}

TEST_F(TemplateEditorViewTest, AWideListingFitsItsHeightAboveTheBandAndRevealsTheFrameChosen) {
    editor->preview().renderer = [](const PreviewController::Request&, const Cancellation&,
                                    const std::shared_ptr<PictureCache>&) {
        std::vector<RenderedFrame> frames;
        for (int i = 1; i <= 8; ++i) {
            RenderedFrame frame;
            frame.name = "frame" + std::to_string(i);
            frame.position = i;
            frame.image = QImage(660, 1434, QImage::Format_RGB32);
            frame.scale = 1;
            frames.push_back(frame);
        }
        return frames;
    };
    // The new renderer is only used by the next render, so one is asked for without delay. Waiting
    // for eight frames tells its result from the two already shown.
    editor->refresh(std::chrono::milliseconds(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->preview().frames().size() == 8; }, 5000));
    StageView* stage = view->stage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage->horizontalScrollBar()->isVisible(); }));
    // Computed from the sizes the editor reports, so the expected scale and places follow the
    // listing's own layout and not numbers fixed here.
    const ListingGeometry geometry = ListingGeometry::of(editor->frameSizes(), editor->joined());
    // The maximum viewport size leaves the scroll bars out of account, so the bar across doesn't
    // shrink the fit. With 500 of height, for example, 408 would be left for the content.
    const double fitted = (stage->maximumViewportSize().height() - 92) / geometry.content.height();
    EXPECT_NEAR(editor->stage().magnification(), fitted, 1e-6) << "the height above the navigator's band";
    EXPECT_FALSE(stage->verticalScrollBar()->isVisible());
    const QRectF last = geometry.frames.back();
    // The last frame has to start out of sight, or the End key would have nothing to reveal.
    EXPECT_FALSE(stage->visibleRect().contains(last));

    stage->setFocus();
    QTest::keyClick(stage, Qt::Key_End);
    EXPECT_EQ(editor->selectedFrame(), "frame8");
    // One screen pixel measured in the content's units: at a magnification of 0.5 it is 2. Each
    // edge may be off by that much.
    const double pixel = 1 / editor->stage().magnification();  // scrolling goes by whole pixels
    // Waits for both edges of the frame to come into view, since showing part of it isn't enough.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const QRectF shown = stage->visibleRect();
        return shown.left() <= last.left() + pixel && shown.right() >= last.right() - pixel;
    })) << "the chosen frame scrolled into view";
    QTest::keyClick(stage, Qt::Key_Home);
    EXPECT_TRUE(QTest::qWaitFor([&] { return stage->visibleRect().left() <= geometry.frames.front().left() + pixel; }));
}

// What the pointer and assistive technology learn of the navigator: each
// thumbnail's "01  home" tooltip, and an element "01 home" per thumbnail,
// selected or not, that a press takes the editor to.
TEST_F(TemplateEditorViewTest, TheNavigatorsThumbnailsHaveTooltipsAndAreElementsToPress) {
    ListingNavigator* navigator = view->navigator();
    ASSERT_EQ(navigator->thumbnails().size(), 2u);
    const QPoint second = navigator->thumbnails()[1].center();
    // A help event is sent in place of hovering, so the tooltip appears without waiting for the
    // pointer to rest. It carries the same point twice, in the navigator's coordinates and on the
    // screen.
    QHelpEvent help(QEvent::ToolTip, second, navigator->mapToGlobal(second));
    QApplication::sendEvent(navigator, &help);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "02  list");
    QToolTip::hideText();

    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(navigator);
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->childCount(), 2);
    QAccessibleInterface* home = strip->child(0);
    QAccessibleInterface* list = strip->child(1);
    ASSERT_TRUE(home && list);
    // The accessible name has one space between number and name where the tooltip has two.
    EXPECT_EQ(home->text(QAccessible::Name), "01 home");
    EXPECT_EQ(list->text(QAccessible::Name), "02 list");
    EXPECT_EQ(list->role(), QAccessible::Button);
    EXPECT_EQ(strip->indexOfChild(list), 1);
    // Accessible rectangles are in screen coordinates, so the thumbnail's centre is mapped to the
    // screen before comparing.
    EXPECT_EQ(list->rect().center(), navigator->mapToGlobal(second));
    EXPECT_TRUE(list->state().selectable);
    EXPECT_FALSE(list->state().selected);
    ASSERT_TRUE(list->actionInterface());
    ASSERT_TRUE(list->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Pressing goes the same way as a click: it changes the editor's selection, and both elements
    // then report the new state through the interfaces fetched earlier.
    list->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(editor->selectedFrame(), "list");
    EXPECT_TRUE(list->state().selected);
    EXPECT_FALSE(home->state().selected);
}

// A panorama's caption is cut to its frames' width; its tooltip has it whole.
TEST_F(TemplateEditorViewTest, APanoramaCaptionTellsItsWholeTextAsItsTooltip) {
    Template content = editor->document()->content();
    content.panoramas = {Panorama{.frames = {"home", "list"}}};
    // Taken before the edit. Waiting only for rendering to stop could succeed at once, before the
    // edit's render has begun; a higher count shows that it has.
    const int before = editor->preview().started();
    editor->document()->setContent(content);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return editor->preview().started() > before && !editor->preview().isRendering(); }, 5000));
    const ListingGeometry geometry = ListingGeometry::of(editor->frameSizes(), editor->joined());
    ASSERT_EQ(geometry.labels.size(), 1u);
    StageView* stage = view->stage();
    // The label's rectangle is in the listing item's own coordinates, so it goes to the scene
    // first and then to the viewport's pixels.
    const QPoint at = stage->mapFromScene(view->listing()->mapToScene(geometry.labels.front().rect.center()));
    QHelpEvent help(QEvent::ToolTip, at, stage->viewport()->mapToGlobal(at));
    QApplication::sendEvent(stage->viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QString::fromUtf8("01–02 panorama: home + list"));
    QToolTip::hideText();
}

// Every frame of a long listing fails for the same reason: "Can't Render"
// gives it once with how many more give it, its list scrolls inside the
// window, and a frame it names can be chosen for the inspector.
TEST_F(TemplateEditorViewTest, CantRenderListsEachReasonOnceInAListThatScrollsAndAFrameCanBeChosen) {
    // With two devices in the set, each frame can fail twice with the same reason.
    change([](Project& p) {
        p.devices["tablet"].simulator = "iPad";
        p.sets["a"].devices = {"phone", "tablet"};
    });
    Template content = editor->document()->content();
    // The order is optional in a template, so an empty one is made before the frames are added.
    content.order.emplace();
    std::vector<std::string> messages;
    for (int i = 1; i <= 75; ++i) {
        const std::string frame = QString::asprintf("frame-%02d", i).toStdString();
        content.order->push_back(frame);
        for (const char* device : {"phone", "tablet"})
            messages.push_back(frame + " (" + device + "): shows the capture \"" + frame +
                               "\", which the set doesn't have; set `capture`, `screen` or `layout: none`");
    }
    // Forty colours, each wrong in its own way: forty reasons, more than the window holds.
    for (int i = 1; i <= 40; ++i)
        messages.push_back(
            QString::asprintf("frames.frame-%02d.caption.color: \"#%03d\" is not #RRGGBB or #RRGGBBAA", i, i)
                .toStdString());
    // The return type is written out because the body only throws: it would otherwise be deduced
    // as void and not fit the renderer. The messages are copied in, as the renderer may run after
    // this scope has moved on.
    editor->preview().renderer = [messages](const PreviewController::Request&, const Cancellation&,
                                            const std::shared_ptr<PictureCache>&) -> std::vector<RenderedFrame> {
        throw VeltrixError::invalidTemplate(messages);
    };
    bool chosen = false;
    view->renderProblems()->chosen = [&] { chosen = true; };
    // The edit brings a new render, so the failing renderer and the chosen hook are both in place
    // before it.
    editor->document()->setContent(content);
    QWidget* problems = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Looked up afresh on each try and checked for null, as the error view may not exist
            // until the render has failed.
            problems = view->findChild<QWidget*>("templateRenderError");
            return problems && problems->isVisible();
        },
        5000));
    // The capture messages differ only in frame and device and count as one reason; the forty
    // colours each count on their own. 1 + 40 = 41.
    EXPECT_EQ(problems->findChildren<QLabel*>("renderProblemSentence").size(), 41);
    const auto more = problems->findChildren<QLabel*>("renderProblemMore");
    ASSERT_EQ(more.size(), 1);
    // 75 frames on 2 devices give 150 messages, one of which is written out. The colour reasons
    // occur once each, so theirs is the only such line.
    EXPECT_EQ(more.front()->text(), "149 more like it.");

    auto* list = problems->findChild<QScrollArea*>("templateRenderProblems");
    ASSERT_TRUE(list);
    const QRect shown(list->mapTo(view.get(), QPoint()), list->size());
    EXPECT_TRUE(view->rect().contains(shown)) << "inside the window";
    // A maximum above zero means the list is taller than the space it has.
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0) << "the rest scrolls";

    auto* frames = problems->findChild<QLabel*>("renderProblemFrames");
    ASSERT_TRUE(frames);
    EXPECT_TRUE(frames->text().contains("frame-75"));
    // A widget reports focus only in the active window, and Tab and Return need the line focused.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // Tab goes from link to link inside the line; Return follows the one focused.
    frames->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(frames->hasFocus());
    QTest::keyClick(frames, Qt::Key_Tab);
    QTest::keyClick(frames, Qt::Key_Return);
    // The first Tab lands on the first link, so Return chooses frame-01 and calls the hook as
    // well.
    EXPECT_EQ(editor->selectedFrame(), "frame-01");
    EXPECT_TRUE(chosen);
}

TEST_F(TemplateEditorViewTest, TheRenderButtonSpinsWhileWriting) {
    RenderListingButton button(editor);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.text(), "Render");
    // Only the flag is changed and nothing is rendered; the button follows the editor's state at
    // once.
    editor->setWritingAll(true);
    EXPECT_FALSE(button.isEnabled());
    // isHidden() is asked rather than isVisible() because the button is never shown here, and a
    // child of an unshown widget is never visible.
    EXPECT_FALSE(button.spinner()->isHidden());
    editor->setWritingAll(false);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_TRUE(button.spinner()->isHidden());
}

class TemplateSourceViewsTest : public WindowFixture {};

TEST_F(TemplateSourceViewsTest, ANameTakenInAnotherCaseDisablesCreate) {
    writeTemplate("home-listing", std::nullopt);
    reopen();
    std::vector<std::pair<std::string, std::string>> created;
    // The sheet starts from set a, from which it proposes the name a-listing and which it passes
    // on as the source.
    NewTemplateSheet sheet(
        std::make_shared<NewTemplateModel>(*store, *store, "a"),
        [&](const std::string& name, const std::string& source) { created.emplace_back(name, source); });
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    auto* name = sheet.findChild<QLineEdit*>("newTemplateName");
    auto* create = sheet.findChild<QPushButton*>("newTemplateCreate");
    auto* problem = sheet.findChild<QLabel*>("newTemplateProblem");
    EXPECT_EQ(name->text(), "a-listing");
    EXPECT_TRUE(create->isEnabled());

    // With the proposed name selected, typing replaces it instead of adding to it.
    name->selectAll();
    QTest::keyClicks(name, "HOME-LISTING");
    EXPECT_FALSE(create->isEnabled());
    EXPECT_FALSE(problem->isHidden());
    // Compared with the store's own answer, so the sheet has to show the store's reason and the
    // test doesn't fix its wording.
    EXPECT_EQ(problem->text().toStdString(), store->nameProblem(EditableKind::templateFile, "HOME-LISTING"));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(created.empty()) << "Return does not create past the problem";

    // Typed on at the end, giving HOME-LISTING-2, which no longer clashes with home-listing.
    // Return works again and creates exactly one template, with the capitals as typed.
    QTest::keyClicks(name, "-2");
    EXPECT_TRUE(create->isEnabled());
    EXPECT_TRUE(problem->isHidden());
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(created, (std::vector<std::pair<std::string, std::string>>{{"HOME-LISTING-2", "a"}}));
}

TEST_F(TemplateSourceViewsTest, UseSourceRecordsThePickedSetAndCloses) {
    writeTemplate("listing", "a");
    reopen();
    TemplateEditorModel& editor = openEditor("listing");
    TemplateSourceSettings row(editor);
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    auto* change = row.findChild<QPushButton*>("templateSourceChange");
    QTest::mouseClick(change, Qt::LeftButton);
    TemplateSourceChooser* chooser = row.chooser();
    ASSERT_TRUE(chooser->isVisible());
    // A popover under the button, its arrow pointing at the button's middle.
    const QRect button(change->mapToGlobal(QPoint()), change->size());
    const QRect panel(chooser->mapToGlobal(chooser->panel().topLeft()), chooser->panel().size());
    EXPECT_GT(panel.top(), button.bottom());
    // QRect counts its right edge as the last pixel inside, so the centre of an even width rounds
    // down. From 10 and 80 wide, the right edge is 89 and the centre 49; adding 1 gives the true
    // middle, 50.
    EXPECT_EQ(chooser->mapToGlobal(chooser->arrowTip()).x(), button.center().x() + 1) << "the middle, rounded up";
    EXPECT_LE(chooser->mapToGlobal(chooser->arrowTip()).y(), panel.top());
    auto* sets = chooser->findChild<QComboBox*>("sourceChooserSets");
    auto* use = chooser->findChild<QPushButton*>("sourceChooserUse");
    EXPECT_EQ(sets->currentText(), "a");
    EXPECT_FALSE(use->isEnabled()) << "the recorded source";

    sets->setFocus();
    // Picks the next set with the keyboard, so the list of the combo box needn't be opened.
    QTest::keyClick(sets, Qt::Key_Down);
    EXPECT_EQ(sets->currentText(), "b");
    EXPECT_EQ(chooser->findChild<QLabel*>("sourceChooserVerdict")->text(),
              "This set has the screens and device settings the template needs.");
    // Asserted before the click, because a click on a disabled button does nothing and the checks
    // below would fail for the wrong reason.
    ASSERT_TRUE(use->isEnabled());
    QTest::mouseClick(use, Qt::LeftButton);
    // Use Source goes through to the document, and the editor's shown set, the chooser and the
    // row's label all follow without a reload.
    EXPECT_EQ(editor.document()->content().sourceSet, "b");
    EXPECT_EQ(editor.setName(), "b");
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_EQ(row.findChild<QLabel*>("templateSourceSet")->text(), "b");
}

}  // namespace
}  // namespace veltrix::ui::testing
