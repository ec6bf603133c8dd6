#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"

#include "VeltrixKit/Render/Poses/PoseLibrary.h"
#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/Support/Observed.h"
#include "VeltrixUI/Support/PlainProblem.h"
#include "VeltrixUI/TemplateDesign/StageController.h"

namespace veltrix::ui {

TemplateEditorModel::TemplateEditorModel(ProjectStore& store, ProjectStore::TemplateFile file, QObject* parent)
    : QObject(parent), store_(store), file_(std::move(file)),
      stage_(std::make_unique<StageController>(StageController::FitRule::height)) {}

TemplateEditorModel::~TemplateEditorModel() = default;

void TemplateEditorModel::setFile(ProjectStore::TemplateFile file) {
    assign(this, file_, std::move(file), &TemplateEditorModel::fileChanged);
}
void TemplateEditorModel::setSetName(std::string name) {
    assign(this, setName_, std::move(name), &TemplateEditorModel::setNameChanged);
}
void TemplateEditorModel::setDevice(std::string device) {
    assign(this, device_, std::move(device), &TemplateEditorModel::deviceChanged);
}
void TemplateEditorModel::setLocale(std::string locale) {
    assign(this, locale_, std::move(locale), &TemplateEditorModel::localeChanged);
}
void TemplateEditorModel::setAppearance(veltrix::Appearance appearance) {
    assign(this, appearance_, appearance, &TemplateEditorModel::appearanceChanged);
}
void TemplateEditorModel::setSelectedFrame(std::optional<std::string> frame) {
    assign(this, selectedFrame_, std::move(frame), &TemplateEditorModel::selectedFrameChanged);
}
void TemplateEditorModel::setWritingAll(bool writing) {
    assign(this, isWritingAll_, writing, &TemplateEditorModel::isWritingAllChanged);
}

void TemplateEditorModel::setEditsApplyToThisDeviceOnly(bool thisDeviceOnly) {
    assign(this, editsApplyToThisDeviceOnly_, thisDeviceOnly, &TemplateEditorModel::editsApplyToThisDeviceOnlyChanged);
}

void TemplateEditorModel::openDocument() {
    if (document_) return;
    try {
        const auto seed = store_.templateSeeds().find(file_.id);
        document_ = seed != store_.templateSeeds().end() ? std::make_unique<TemplateDocument>(file_.url, seed->second)
                                                         : std::make_unique<TemplateDocument>(file_.url);
        loadError_.reset();
    } catch (const std::exception& error) {
        loadError_ = plainText(error);
        return;
    }
    document_->setUndoManager(store_.undoManager());
    // Poses the template takes from the user's library travel into the project with it.
    document_->willSave = [store = QPointer<ProjectStore>(&store_)](const Template& content) {
        if (!store) return;
        const auto copied =
            PoseLibrary::copyLibraryPoses(PoseLibrary::names(content), store->folder(), store->poseLibraryFolder);
        if (!copied.empty()) store->rescanPoses();
    };
    if (setName_.empty() && document_->content().sourceSet) setSetName(*document_->content().sourceSet);
    emit documentChanged();
}

void TemplateEditorModel::load() {
    if (isShowing_) return;
    openDocument();
    isShowing_ = true;
    emit isShowingChanged();
    if (preferredSet) show(*std::exchange(preferredSet, std::nullopt));
    if (document_ && onLoad) onLoad();
}

void TemplateEditorModel::refresh(std::chrono::milliseconds delay) { emit refreshRequested(delay); }

void TemplateEditorModel::show(const std::string& set) {
    const auto& project = store_.project();
    if (project && project->sets.count(set)) setSetName(set);
}

}  // namespace veltrix::ui
