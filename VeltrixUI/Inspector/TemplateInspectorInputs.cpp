/*
 * Gathers what the inspector needs about the selected frame from the editor's state and the
 * working project. The model overload fills an Editor with borrowed pointers and passes it to the
 * other overload, which copies what it needs into the result.
 */
#include "VeltrixUI/Inspector/TemplateInspectorInputs.h"

#include "VeltrixKit/Records/RenderManifest.h"
#include "VeltrixKit/Render/Templates/Template.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/TemplateDesign/FrameHeaderShows.h"
#include "VeltrixUI/TemplateDesign/PreviewController.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"

namespace veltrix::ui {

std::optional<TemplateInspectorInputs> TemplateInspectorInputs::of(const Editor& editor,
                                                                   const std::optional<Project>& working) {
    if (!editor.document || !editor.selectedFrame) return std::nullopt;
    const std::string& frame = *editor.selectedFrame;
    TemplateInspectorInputs inputs;
    Header& header = inputs.header;
    // Position stays empty when there is no listing or the frame is not in it; the first match
    // wins.
    if (editor.preview)
        for (const RenderedFrame& rendered : *editor.preview)
            if (rendered.name == frame) {
                header.position = rendered.position;
                break;
            }
    header.frame = frame;
    // The style is read for the shown device even when edits go to all devices.
    header.shows = frameHeaderShows(editor.document->style(frame, editor.device), frame);
    header.thisDeviceOnly = editor.thisDeviceOnly;
    header.device = editor.device;
    header.panorama = editor.panorama;

    FrameSettings& settings = inputs.frameSettings;
    settings.frame = frame;
    // Left empty otherwise, which is what sends edits to every device, while previewDevice below
    // is set in both cases.
    if (editor.thisDeviceOnly) settings.device = editor.device;
    settings.previewDevice = editor.device;
    // The set is looked up by name and may be gone; the frame names then stay empty and the rest
    // still stands.
    if (working)
        if (const auto set = working->sets.find(editor.setName); set != working->sets.end())
            settings.setFrames = set->second.frameNames();
    return inputs;
}

std::optional<TemplateInspectorInputs> TemplateInspectorInputs::of(const TemplateEditorModel& model) {
    Editor editor;
    // Without a document the pointer stays null and the other overload returns none.
    if (const TemplateDocument* document = model.document()) editor.document = &document->content();
    editor.selectedFrame = model.selectedFrame();
    editor.preview = &model.preview().frames();
    editor.panorama = model.selectedPanorama();
    editor.device = model.device();
    editor.thisDeviceOnly = model.editsApplyToThisDeviceOnly();
    editor.setName = model.setName();
    return of(editor, model.files().project());
}

}  // namespace veltrix::ui
