#pragma once
// The editor of one template file in a window: the file, its open document,
// the stage, and which set, device, locale and appearance it shows.

#include "VeltrixKit/Project/Appearance.h"
#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/Values/WindowMemory.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace veltrix::ui {

class StageController;
class TemplateDocument;

class TemplateEditorModel : public QObject {
    Q_OBJECT
public:
    TemplateEditorModel(ProjectStore& store, ProjectStore::TemplateFile file, QObject* parent = nullptr);
    ~TemplateEditorModel() override;

    ProjectStore& store() const { return store_; }
    const ProjectStore::TemplateFile& file() const { return file_; }
    void setFile(ProjectStore::TemplateFile file);
    // None while not loaded, or when loading failed.
    TemplateDocument* document() const { return document_.get(); }
    const std::optional<std::string>& loadError() const { return loadError_; }
    StageController& stage() const { return *stage_; }

    const std::string& setName() const { return setName_; }
    void setSetName(std::string name);
    const std::string& device() const { return device_; }
    void setDevice(std::string device);
    const std::string& locale() const { return locale_; }
    void setLocale(std::string locale);
    veltrix::Appearance appearance() const { return appearance_; }
    void setAppearance(veltrix::Appearance appearance);
    const std::optional<std::string>& selectedFrame() const { return selectedFrame_; }
    void setSelectedFrame(std::optional<std::string> frame);
    bool isShowing() const { return isShowing_; }
    bool isWritingAll() const { return isWritingAll_; }
    void setWritingAll(bool writing);
    // The frame inspector's edit scope: true sends edits to the shown
    // device's override, false to every device.
    bool editsApplyToThisDeviceOnly() const { return editsApplyToThisDeviceOnly_; }
    void setEditsApplyToThisDeviceOnly(bool thisDeviceOnly);

    // Applied when the editor comes on screen.
    std::optional<std::string> preferredSet;
    // Applied once the document has loaded.
    std::optional<WindowMemory::TemplateView> restoring;
    std::function<void()> onLoad;

    // Opens the document (the store's seed for a new template, else the
    // file) on first showing; a failed read leaves `loadError`.
    void load();
    // The document alone, for a command that changes the template while the
    // editor is not on screen; a failed read leaves `loadError`.
    void openDocument();
    // Renders the shown variant again after `delay`.
    void refresh(std::chrono::milliseconds delay);
    // Another capture set, when the project has it.
    void show(const std::string& set);

signals:
    void fileChanged();
    void documentChanged();
    void setNameChanged();
    void deviceChanged();
    void localeChanged();
    void appearanceChanged();
    void selectedFrameChanged();
    void isShowingChanged();
    void isWritingAllChanged();
    void editsApplyToThisDeviceOnlyChanged();
    // The preview renders on it.
    void refreshRequested(std::chrono::milliseconds delay);

private:
    ProjectStore& store_;
    ProjectStore::TemplateFile file_;
    std::unique_ptr<TemplateDocument> document_;
    std::optional<std::string> loadError_;
    std::unique_ptr<StageController> stage_;
    std::string setName_;
    std::string device_;
    std::string locale_;
    veltrix::Appearance appearance_ = veltrix::Appearance::light;
    std::optional<std::string> selectedFrame_;
    bool isShowing_ = false;
    bool isWritingAll_ = false;
    bool editsApplyToThisDeviceOnly_ = false;
};

}  // namespace veltrix::ui
