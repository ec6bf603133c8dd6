// The template editor's model over a window's store: what it shows on
// load, the source it takes screens from, selection by clicks and keys,
// the panorama label and Render Listing's refusals.

#include "VeltrixUI/Inspector/TemplateInspectorInputs.h"
#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/TemplateDesign/PreviewController.h"
#include "VeltrixUI/TemplateDesign/StageController.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"
#include "tests/support/MovedAway.h"

#include "tests/VeltrixUI/Support/SettleTasks.h"

#include <QSignalSpy>
#include <QTest>

#include <condition_variable>
#include <mutex>

namespace veltrix::ui::testing {
namespace {

using namespace std::chrono_literals;

// Frames named after the set's frames, 100 × 200 points at the display's 2.
PreviewController::Renderer framesOfTheSet(const Project& project) {
    // The project is copied into the renderer, so later changes to the store don't reach the
    // frames it draws. A set name the project doesn't have makes at() throw.
    return [project](const PreviewController::Request& request, const Cancellation&,
                     const std::shared_ptr<PictureCache>&) {
        std::vector<RenderedFrame> frames;
        for (const Frame& frame : project.sets.at(request.set).frames) {
            RenderedFrame rendered;
            rendered.name = frame.name;
            // Counted before the frame is added, so positions start at 1.
            rendered.position = static_cast<int>(frames.size()) + 1;
            // The pixels grow with the scale asked for while the size in points stays the same. At
            // 0.25 the image is 50 × 100 pixels, and 50 / 0.25 / 2 is 100 points; at 1 it is 200 ×
            // 400, and 200 / 1 / 2 is 100 again.
            rendered.image = QImage(static_cast<int>(200 * request.scale), static_cast<int>(400 * request.scale),
                                    QImage::Format_RGB32);
            rendered.scale = request.scale;
            frames.push_back(rendered);
        }
        return frames;
    };
}

// A laid-out stage's view that shows whatever the stage asks of it.
class StillSurface : public StageSurface {
public:
    QObject* surfaceObject() override { return &object_; }
    QSizeF contentSize() const override { return {600, 400}; }
    QSizeF viewportSize() const override { return {600, 400}; }
    QRectF visibleRect() const override { return {0, 0, 600, 400}; }
    // The stage's requests change nothing here. The test reports each zoom itself by calling
    // committed().
    void showMagnification(double, bool, bool) override {}
    void showBottomInset(double) override {}
    void scrollToX(double, bool) override {}

private:
    // The stage is handed this object's address, so the surface has to be detached before it goes
    // out of scope.
    QObject object_;
};

// Holds the renders that reach it until opened, and counts them.
struct RenderGate {
    // Guards open and arrived, which the rendering threads and the test's thread both use.
    std::mutex mutex;
    // Serves both directions: renders wait on it for the gate to open, and the test waits on it
    // for renders to arrive. Hence notify_all, since waking a single waiter could pick the wrong
    // side.
    std::condition_variable changed;
    bool open = true;
    int arrived = 0;
    // Wraps a renderer so that each call is counted, held while the gate is closed, and then
    // either fails or draws. The returned function keeps a pointer to this gate, so the gate has
    // to outlive every render that goes through it.
    PreviewController::Renderer around(PreviewController::Renderer draw, bool fails) {
        return [this, draw = std::move(draw), fails](const PreviewController::Request& request,
                                                     const Cancellation& cancellation,
                                                     const std::shared_ptr<PictureCache>& pictures) {
            {
                std::unique_lock lock(mutex);
                // Counted before waiting, so a render held at the closed gate has already arrived.
                // The wait gives up the mutex, which lets the test read the count and open the
                // gate meanwhile.
                ++arrived;
                changed.notify_all();
                changed.wait(lock, [&] { return open; });
            }
            // Thrown only once the gate is open, so a failing render can also be caught midway.
            // The lock has been released by now, and drawing doesn't hold up the other callers.
            if (fails) throw PlainMessage("The template can't be drawn.");
            return draw(request, cancellation, pictures);
        };
    }
    void set(bool opened) {
        // The flag changes under the mutex, so a render can't check it, miss the notification and
        // then sleep on.
        std::lock_guard lock(mutex);
        open = opened;
        changed.notify_all();
    }
    // Waits until the total since the gate was made reaches the count, and returns false after ten
    // seconds. It blocks the calling thread without running its event loop, so the render has to
    // reach the gate on another thread.
    bool waitForArrivals(int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return arrived >= count; });
    }
    int arrivals() {
        std::lock_guard lock(mutex);
        return arrived;
    }
};

class TemplateEditorModelTest : public WindowFixture {
protected:
    // An editor whose preview draws the set's frames, loaded and rendered once.
    TemplateEditorModel& rendered(const std::string& name) {
        // The template has to exist in the store, as the lookup is dereferenced unchecked. The
        // renderer goes in before load(), so the first render already draws with it.
        TemplateEditorModel& editor = model->templateModel(*store->templateNamed(name));
        editor.preview().renderer = framesOfTheSet(*store->project());
        editor.load();
        settle(editor);
        return editor;
    }
    static void settle(TemplateEditorModel& editor) {
        // A timeout fails the test, but the assertion returns only from this helper; the caller
        // carries on after it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.preview().isRendering(); }, 5000));
    }
    // Gives set a the frames home, list and cart, and writes a template that takes its screens
    // from it. Both files are written before reopen(), which reads them into the store. Editors
    // are therefore fetched after this call.
    void threeFrames(const std::optional<Panorama>& panorama = std::nullopt) {
        Project p = sampleProject();
        p.sets["a"].frames = {frame("home"), frame("list"), frame("cart")};
        write(p);
        Template content;
        content.sourceSet = "a";
        if (panorama) content.panoramas = {*panorama};
        writeFile("templates/listing.json", content.encoded().toStdString());
        reopen();
    }
};

TEST_F(TemplateEditorModelTest, LoadChoosesThePreferredFittingSetThenTheSourceThenTheFirstThatFits) {
    struct Case {
        std::optional<std::string> source;
        std::optional<std::string> preferred;
        std::string shown;
    };
    // The cases in order: the recorded source is used; with none, the first set that fits; a
    // preferred set goes before the source; a preferred set that doesn't exist falls back to the
    // source; a source that doesn't exist is kept and shown by name, not replaced by a.
    for (const Case& c : {Case{"b", std::nullopt, "b"}, Case{std::nullopt, std::nullopt, "a"}, Case{"a", "b", "b"},
                          Case{"a", "gone", "a"}, Case{"gone", std::nullopt, "gone"}}) {
        writeTemplate("listing", c.source);
        reopen();
        TemplateEditorModel& editor = model->templateModel(*store->templateNamed("listing"));
        // Set before load(), which uses the preference once and clears it.
        editor.preferredSet = c.preferred;
        editor.load();
        EXPECT_EQ(editor.setName(), c.shown) << c.source.value_or("-") << " " << c.preferred.value_or("-");
        EXPECT_FALSE(editor.preferredSet);
        EXPECT_TRUE(editor.isShowing());
    }
}

TEST_F(TemplateEditorModelTest, AnInvalidFileLeavesItsErrorAndAnUnsavedTemplateOpensFromItsSeed) {
    writeFile("templates/broken.json", "{not json");
    reopen();
    TemplateEditorModel& broken = model->templateModel(*store->templateNamed("broken"));
    broken.load();
    EXPECT_FALSE(broken.document());
    EXPECT_TRUE(broken.loadError());
    EXPECT_FALSE(broken.isShowing());

    model->createTemplate("fresh", "b");
    TemplateEditorModel& fresh = model->templateModel(*store->templateNamed("fresh"));
    fresh.load();
    ASSERT_TRUE(fresh.document());
    // Creating a template puts nothing on disk, so what the editor shows comes from the unsaved
    // seed with source b.
    EXPECT_FALSE(std::filesystem::exists(folder() / "templates/fresh.json"));
    EXPECT_EQ(fresh.setName(), "b");
    EXPECT_EQ(fresh.locale(), "en-US");
    EXPECT_EQ(fresh.device(), "phone");
}

TEST_F(TemplateEditorModelTest, ChangingTheSourceIsOneNamedUndoStepAndIsRefusedWhileWriting) {
    writeTemplate("listing", "a");
    reopen();
    TemplateEditorModel& editor = rendered("listing");
    // The set b is a valid choice, as the later change shows, so the refusal here comes from the
    // writing flag alone.
    editor.setWritingAll(true);
    EXPECT_FALSE(editor.changeSource("b"));
    editor.setWritingAll(false);
    EXPECT_FALSE(editor.changeSource("gone"));
    EXPECT_EQ(editor.sourceProblems("gone").front(),
              "The capture set \u201Cgone\u201D isn\u2019t in this project. Choose another source.");

    // Set a has this frame and b doesn't, so changing the source has to drop the selection.
    editor.setSelectedFrame("list");
    ASSERT_TRUE(editor.changeSource("b"));
    EXPECT_EQ(editor.document()->content().sourceSet, "b");
    EXPECT_EQ(editor.setName(), "b");
    EXPECT_FALSE(editor.selectedFrame()) << "b has no list";
    EXPECT_EQ(undo.undoActionName(), "Change Screenshot Source");
    // A single undo brings back the recorded source and the set shown together, and redo moves
    // both forward again.
    undo.undo();
    EXPECT_EQ(editor.document()->content().sourceSet, "a");
    EXPECT_EQ(editor.setName(), "a");
    undo.redo();
    EXPECT_EQ(editor.setName(), "b");
}

TEST_F(TemplateEditorModelTest, ClicksAndKeysSelectFramesAndTheStageReveals) {
    threeFrames();
    TemplateEditorModel& editor = rendered("listing");
    // 0.25 before the stage lays out: 50 × 100 pixels, 100 × 200 points at a display of 2.
    ASSERT_EQ(editor.preview().frames().size(), 3u);
    EXPECT_EQ(editor.frameSizes().front(), QSizeF(100, 200));
    struct Step {
        std::function<void()> act;
        std::optional<std::string> selected;
    };
    // The inner function copies x, because the outer parameter is gone by the time the step runs.
    const auto click = [&](double x) { return [&editor, x] { editor.stage().onClickInContent(QPointF(x, 50)); }; };
    const auto key = [&](FrameMove move) { return [&editor, move] { editor.moveSelection(move); }; };
    // Each step starts from the selection the one before it left. With nothing selected, next
    // picks the first frame, and the ends hold. Frames of 100 after a margin of 32 and with gaps
    // of 24 lie at 32–132, 156–256 and 280–380. So 140 is in a gap and leaves home selected, 156
    // is the very edge of list, 200 hits list again and clears it, and 300 is in cart.
    for (const Step& step : {Step{key(FrameMove::next), "home"}, Step{key(FrameMove::previous), "home"},
                             Step{key(FrameMove::last), "cart"}, Step{key(FrameMove::next), "cart"},
                             Step{key(FrameMove::first), "home"}, Step{click(140), "home"}, Step{click(156), "list"},
                             Step{click(200), std::nullopt}, Step{click(300), "cart"}}) {
        step.act();
        EXPECT_EQ(editor.selectedFrame(), step.selected);
    }
    editor.go("list");
    EXPECT_EQ(editor.selectedFrame(), "list");
    editor.go("nothing");
    EXPECT_EQ(editor.selectedFrame(), "list");
}

TEST_F(TemplateEditorModelTest, APanoramaJoinsItsFramesAndNamesTheirPositions) {
    Panorama wide;
    wide.frames = {"list", "cart"};
    threeFrames(wide);
    TemplateEditorModel& editor = rendered("listing");
    // Each entry tells whether that frame is joined to the one before it. Only cart is, to list,
    // so the panorama's first frame stays false.
    EXPECT_EQ(editor.joined(), (std::vector<bool>{false, false, true}));
    editor.setSelectedFrame("cart");
    EXPECT_EQ(editor.selectedPanorama(), "02\u201303");
    const auto inputs = TemplateInspectorInputs::of(editor);
    ASSERT_TRUE(inputs);
    EXPECT_EQ(inputs->header.position, 3);
    EXPECT_EQ(inputs->header.panorama, "02\u201303");
    editor.setSelectedFrame("home");
    EXPECT_FALSE(editor.selectedPanorama());
    // A click in the joint selects the frame to its right.
    editor.stage().onClickInContent(QPointF(32 + 100 + 24 + 100, 10));
    EXPECT_EQ(editor.selectedFrame(), "cart");
}

TEST_F(TemplateEditorModelTest, RenderListingRefusesUntilSavedAndTitlesOnlyAFinishedRender) {
    model->createTemplate("rendered-shots", "a");
    TemplateEditorModel& editor = model->templateModel(*store->templateNamed("rendered-shots"));
    editor.load();
    editor.writeAll();
    EXPECT_EQ(editor.writeResult(), "Save first: rendered-shots is written to templates when the project's saved.");
    // The sentence holds "rendered" and ends with ".", yet nothing rendered.
    EXPECT_EQ(editor.writeResultTitle(), "Couldn't Render");
    // Its alert warns; only a finished render's is a plain notice.
    EXPECT_EQ(editor.writeResultAlert(),
              AlertContent::notice("Couldn't Render", *editor.writeResult(), AlertContent::Kind::warning));
    EXPECT_FALSE(editor.isWritingAll());

    ASSERT_TRUE(model->saveAll());
    // The rename is a new unsaved change, so saving beforehand isn't enough. It blocks the render
    // even though this template takes its screens from a.
    model->rename(EditableKind::set, "b", "c");
    editor.writeAll();
    EXPECT_EQ(editor.writeResult(), "Save first: renames move captures when you save.");
    // Without a result the title is the one for a refusal, so it never claims a render that didn't
    // happen.
    editor.setWriteResult(std::nullopt);
    EXPECT_EQ(editor.writeResultTitle(), "Couldn't Render");
}

TEST_F(TemplateEditorModelTest, ARenderOfAProjectWithoutCapturesReportsTheRunAsFinished) {
    writeTemplate("listing", "a");
    reopen();
    TemplateEditorModel& editor = rendered("listing");
    QSignalSpy writing(&editor, &TemplateEditorModel::isWritingAllChanged);
    editor.writeAll();
    EXPECT_TRUE(editor.isWritingAll());
    editor.writeAll();  // a second press while writing does nothing
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.isWritingAll(); }, 20000));
    ASSERT_TRUE(editor.writeResult());
    // One change to true and one to false. A second run started by the second press would have
    // added to these.
    EXPECT_EQ(writing.count(), 2);
    // The set has no captures: every frame fails, and the render still finished.
    EXPECT_EQ(*editor.writeResult(), "0 rendered, 2 failed, into a.listing.");
    EXPECT_EQ(editor.writeResultTitle(), "Rendered");
    EXPECT_EQ(editor.writeResultAlert().kind, AlertContent::Kind::information);
}

// Its project folder moved away: Render Listing says so and writes nothing,
// so no framed folder appears at the old path.
TEST_F(TemplateEditorModelTest, RenderListingRefusesAFolderMovedAway) {
    writeTemplate("listing", "a");
    reopen();
    TemplateEditorModel& editor = rendered("listing");
    // Moved only after the editor has loaded and its preview has settled, so the refusal comes
    // from writeAll() and not from a failed load.
    const veltrix::testing::MovedAway moved(folder());
    editor.writeAll();
    EXPECT_FALSE(editor.isWritingAll());
    EXPECT_EQ(editor.writeResult(),
              "The project folder " + folder().string() + " was moved or deleted, so nothing is written into it.");
    EXPECT_EQ(editor.writeResultTitle(), "Couldn't Render");
    EXPECT_FALSE(std::filesystem::exists(folder()));
}

TEST_F(TemplateEditorModelTest, TheStageRemembersWholeAndTheRestoredViewAppliesOnLoad) {
    writeTemplate("listing", "a");
    reopen();
    WindowMemory memory;
    // The last value asks for the whole listing and becomes the stage's Whole mode; "list" comes
    // back as the selected frame. It is handed to the model before the editor loads, since load()
    // applies it and then clears restoring.
    memory.templates["listing"] = {"a", "phone", "en-US", veltrix::Appearance::light, "list", std::nullopt, true};
    model->setRestoredTemplates(memory.templates);
    TemplateEditorModel& editor = model->templateModel(*store->templateNamed("listing"));
    editor.preview().renderer = framesOfTheSet(*store->project());
    editor.load();
    EXPECT_EQ(editor.stage().mode(), StageController::Mode{StageController::Whole{}});
    EXPECT_EQ(editor.selectedFrame(), "list");
    EXPECT_FALSE(editor.restoring);
}

// Zooming in while a render runs: the pictures that render lands are too
// coarse for the new zoom, so they are drawn again at its scale. A render
// that fails is not tried again for the zoom.
TEST_F(TemplateEditorModelTest, AZoomInWhileARenderRunsDrawsThePicturesAgainAtTheNewScale) {
    writeTemplate("listing", "a");
    writeTemplate("failing", "a");
    reopen();
    // Each round uses a template of its own, so the failing one starts from fresh pictures at 0.25
    // and not from those the first round zoomed.
    for (const bool fails : {false, true}) {
        TemplateEditorModel& editor = rendered(fails ? "failing" : "listing");
        PreviewController& preview = editor.preview();
        ASSERT_DOUBLE_EQ(preview.frames().front().scale, 0.25) << "drawn before the stage is laid out";
        StillSurface view;
        editor.stage().attached(&view);
        RenderGate gate;
        // Put in after the first render has settled, so the gate counts only the renders that the
        // zooms bring.
        preview.renderer = gate.around(framesOfTheSet(*store->project()), fails);
        gate.set(false);
        // 0.5 is past the 0.25 of the pictures, so a render starts and stops at the closed gate.
        // The zoom to 1 then comes while it is held there. Once opened, that render lands too
        // coarse and a second one follows at 1: two arrivals.
        editor.stage().committed(0.5);
        ASSERT_TRUE(gate.waitForArrivals(1)) << "a zoom past the pictures' scale draws them again";
        editor.stage().committed(1);
        gate.set(true);
        if (!fails) {
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return !preview.isRendering() && preview.frames().front().scale == 1; }, 5000))
                << "scale " << preview.frames().front().scale << " after " << gate.arrivals() << " renders";
            EXPECT_EQ(gate.arrivals(), 2);
        } else {
            settle(editor);
            // The count is read only after the render has ended and the tasks have settled, so a
            // retry started by the failure would have had its chance to show up.
            veltrix::testing::settleTasks();
            EXPECT_TRUE(preview.error());
            EXPECT_EQ(gate.arrivals(), 1);
            EXPECT_FALSE(preview.isRendering());
        }
        // The surface is a local of this round while the editor lives on, so the stage must let go
        // of it here.
        editor.stage().attached(nullptr);
    }
}

}  // namespace
}  // namespace veltrix::ui::testing
