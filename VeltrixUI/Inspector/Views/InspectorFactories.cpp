/*
 * Hands each request for an inspector to the maker stored for it, and falls back to a placeholder
 * when that maker is unset or returns null. The request methods differ only in the arguments they
 * pass on and in their fallback; the choice itself is made in one template, madeOr. Makers are
 * looked up at the moment of the request, so one set later has no effect on a widget already
 * handed out.
 */
#include "VeltrixUI/Inspector/Views/InspectorFactories.h"

#include "VeltrixUI/Inspector/Views/InspectorPlaceholder.h"

#include <QWidget>

namespace veltrix::ui {

InspectorFactories& InspectorFactories::shared() {
    // Built on the first call, then the same object for every caller, so a maker set through it
    // serves later requests from anywhere.
    static InspectorFactories factories;
    return factories;
}

// `what` lands in the middle of a sentence, so it has to be a lower-case phrase with its article:
// "a flow step's settings" reads "can't show a flow step's settings here yet."
QWidget* InspectorFactories::notHere(const QString& objectName, const QString& title, const QString& what) {
    auto* placeholder = new InspectorPlaceholder(title, "This version of Veltrix can't show " + what + " here yet.");
    // Replaces the general object name the placeholder's constructor sets, so it has to come after
    // it.
    placeholder->setObjectName(objectName);
    return placeholder;
}

namespace inspector_factories_detail {
// The maker's inspector, else the placeholder of its place.
template <class Make, class... Args>
QWidget* madeOr(const Make& make, QWidget* (*fallback)(), Args&&... args) {
    // Calling an empty std::function throws, hence the test first. A maker that returns null falls
    // through to the fallback as well.
    if (make)
        if (QWidget* made = make(std::forward<Args>(args)...)) return made;
    return fallback ? fallback() : nullptr;
}
}  // namespace inspector_factories_detail

using inspector_factories_detail::madeOr;

QWidget* InspectorFactories::capture(WindowState& state, CaptureShowing& captures, RunRequests& runs,
                                     QuickLookControl& quickLook, FilesStore& files, RunsStore& runStore,
                                     const std::string& set, const Cell& cell) const {
    return madeOr(
        capture_, [] { return notHere("captureInspectorPlaceholder", "Capture", "a capture's details"); }, state,
        captures, runs, quickLook, files, runStore, set, cell);
}

QWidget* InspectorFactories::exportFolder(WindowState& state, ExportBrowsing& browsing, ExportsStore& exports,
                                          const std::string& name) const {
    return madeOr(
        exportFolder_,
        [] { return notHere("exportFolderInspectorPlaceholder", "Exported Folder", "an exported folder's details"); },
        state, browsing, exports, name);
}

QWidget* InspectorFactories::device(FilesStore& files, const std::string& name) const {
    return madeOr(
        device_, [] { return notHere("deviceInspectorPlaceholder", "Device", "a device slot's details"); }, files,
        name);
}

QWidget* InspectorFactories::state(FilesStore& files, RunsStore& runStore, EditorModels& editors,
                                   const std::string& name) const {
    return madeOr(
        state_, [] { return notHere("stateInspectorPlaceholder", "Capture State", "a capture state's details"); },
        files, runStore, editors, name);
}

QWidget* InspectorFactories::flowStep(FlowEditorModel& flow) const {
    return madeOr(
        flowStep_, [] { return notHere("flowStepInspectorPlaceholder", "Flow Step", "a flow step's settings"); }, flow);
}

QWidget* InspectorFactories::templateSource(TemplateEditorModel& editor) const {
    // No fallback here, so the caller gets null when there is no source row and has to allow for
    // it.
    return madeOr(templateSource_, nullptr, editor);
}

QWidget* InspectorFactories::frameSettings(TemplateEditorModel& editor, const TemplateInspectorInputs& inputs) const {
    return madeOr(
        frameSettings_, [] { return notHere("frameSettingsPlaceholder", "Frame", "a frame's settings"); }, editor,
        inputs);
}

}  // namespace veltrix::ui
