/*
 * Checks what the inspector's header and frame settings are given for the selected frame. Most
 * tests fill an Editor by hand, pass it with a project to Inputs::of and compare the parts that
 * come back; an empty result stands for the placeholder. The fixture at the end reads the same
 * inputs from a TemplateEditorModel instead. One more table checks the words frameHeaderShows
 * makes from a style already resolved for a frame and a device.
 */
#include "VeltrixKit/Records/RenderManifest.h"
#include "VeltrixKit/Render/Templates/Template.h"
#include "VeltrixUI/Inspector/TemplateInspectorInputs.h"
#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/TemplateDesign/FrameHeaderShows.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"
#include "tests/VeltrixUI/Inspector/SetFixture.h"

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

using Inputs = TemplateInspectorInputs;

Project projectWithSetA() {
    Project p = testing::sampleProject();
    // The order matters: setFrames is expected to list these three names as they stand here.
    p.sets["a"].frames = {testing::frame("home"), testing::frame("list"), testing::frame("cart")};
    return p;
}

TEST(TemplateInspectorInputs, ThePlaceholderWithoutADocumentElseWithoutASelectedFrame) {
    const Template content;
    Inputs::Editor editor;
    // Document and selected frame are each left out in turn, so a result needs both.
    editor.selectedFrame = "home";
    EXPECT_FALSE(Inputs::of(editor, projectWithSetA()));
    editor.document = &content;
    editor.selectedFrame.reset();
    EXPECT_FALSE(Inputs::of(editor, projectWithSetA()));
    editor.selectedFrame = "home";
    EXPECT_TRUE(Inputs::of(editor, projectWithSetA()));
}

TEST(TemplateInspectorInputs, PositionComesFromTheFirstRenderedFrameOfThatName) {
    const Template content;
    std::vector<RenderedFrame> preview;
    // The editor holds a pointer to preview, so the frames put in later are seen by the next call
    // without building the editor again.
    Inputs::Editor editor{&content, "list", &preview, "phone", false, std::nullopt, "a"};
    EXPECT_EQ(Inputs::of(editor, projectWithSetA())->header.position, std::nullopt);
    // Two rendered frames are called "list", at 2 and 5, and the first one gives the position.
    // With no rendered frame of that name the inputs still exist, just without a position.
    preview = {{"home", 1}, {"list", 2}, {"list", 5}};
    EXPECT_EQ(Inputs::of(editor, projectWithSetA())->header.position, 2);
}

TEST(TemplateInspectorInputs, TheEditScopeDecidesTheEditDeviceWhileThePreviewDeviceStays) {
    const Template content;
    Inputs::Editor editor{&content, "home", nullptr, "phone", false, "02–04", "a"};
    const auto all = Inputs::of(editor, projectWithSetA());
    EXPECT_EQ(all->header, (Inputs::Header{std::nullopt, "home", "capture home", false, "phone", "02–04"}));
    // The second field is the device that edits go to. It is empty while edits apply to all
    // devices, though the preview shows the phone; with thisDeviceOnly it becomes "phone" too.
    EXPECT_EQ(all->frameSettings, (Inputs::FrameSettings{"home", std::nullopt, "phone", {"home", "list", "cart"}}));
    editor.thisDeviceOnly = true;
    const auto one = Inputs::of(editor, projectWithSetA());
    EXPECT_TRUE(one->header.thisDeviceOnly);
    EXPECT_EQ(one->frameSettings.device, "phone");
    EXPECT_EQ(one->frameSettings.previewDevice, "phone");
}

TEST(TemplateInspectorInputs, SetFramesAreEmptyWithoutTheSourceSetOrAWorkingCopy) {
    const Template content;
    // An unknown set or an absent project empties the list of frames but does not bring back the
    // placeholder.
    Inputs::Editor editor{&content, "home", nullptr, "phone", false, std::nullopt, "gone"};
    EXPECT_TRUE(Inputs::of(editor, projectWithSetA())->frameSettings.setFrames.empty());
    editor.setName = "a";
    EXPECT_TRUE(Inputs::of(editor, std::nullopt)->frameSettings.setFrames.empty());
}

TEST(FrameHeaderShows, SaysWhatTheDeviceShows) {
    Template content;
    content.frames["none"].layout = Layout::none;
    content.frames["none"].device = DeviceStyle{.mirror = true};
    content.frames["picture"].screen = "shots/splash.png";
    content.frames["other"].capture = "list";
    content.frames["other"].device = DeviceStyle{.mirror = true};
    content.devices["tablet"].frames = std::map<std::string, FrameStyle>{{"home", FrameStyle{.screen = "ipad.png"}}};
    struct Case {
        const char* frame;
        std::optional<std::string> device;
        const char* shows;
    };
    // "none" is mirrored as well, yet the missing device decides the words. A screen is shown by
    // its file name without the folder, and a frame without a capture or screen of its own falls
    // back to the capture of its own name.
    const std::vector<Case> cases = {
        {"home", std::nullopt, "capture home"},
        {"none", std::nullopt, "No device"},
        {"picture", std::nullopt, "image splash.png"},
        {"other", std::nullopt, "capture list · pose mirrored"},
        // The shown device's override counts.
        {"home", "tablet", "image ipad.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(frameHeaderShows(content.style(c.frame, c.device), c.frame), c.shows);
    }
}

// An editor over the store's faces, as the window makes one.
class TemplateInspectorEditorTest : public testing::StoreOnlyFixture {
protected:
    TemplateInspectorEditorTest() {
        writeTemplate("Store", "a");
        reopen();
    }
};

TEST_F(TemplateInspectorEditorTest, ReadsTheEditorModel) {
    const std::unique_ptr<TemplateEditorModel> made = makeEditor("Store");
    TemplateEditorModel& editor = *made;
    editor.setSelectedFrame("home");
    // Not loaded yet: the placeholder, even with a frame selected.
    EXPECT_FALSE(Inputs::of(editor));
    editor.load();
    // Selected again after load(), so the test does not depend on the earlier selection outliving
    // the load.
    editor.setSelectedFrame("home");
    editor.setDevice("phone");
    editor.setEditsApplyToThisDeviceOnly(true);
    const auto inputs = Inputs::of(editor);
    ASSERT_TRUE(inputs);
    // Both devices are "phone" here because the edits were limited to this device.
    EXPECT_EQ(inputs->frameSettings, (Inputs::FrameSettings{"home", "phone", "phone", {"home", "list"}}));
    editor.setSelectedFrame(std::nullopt);
    EXPECT_FALSE(Inputs::of(editor));
}

}  // namespace
}  // namespace veltrix::ui
