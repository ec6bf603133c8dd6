#pragma once
// The editor of one template file in a window: the file, its open document,
// the live preview and the stage, which set, device, locale and appearance
// it shows, the selected frame, the screenshot source and Render Listing.

#include "VeltrixKit/Project/Appearance.h"
#include "VeltrixUI/ProjectStore/StoreFiles.h"
#include "VeltrixUI/Support/AlertContent.h"
#include "VeltrixUI/Values/WindowMemory.h"

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {
struct CaptureSet;
struct RenderedFrame;
}  // namespace veltrix

namespace veltrix::ui {

class FilesStore;
class PosesStore;
class PreviewController;
class RunsStore;
class StageController;
class TemplateDocument;
class TemplatesStore;

enum class FrameMove { previous, next, first, last };

namespace FrameMoves {
// The target of a move among `count` frames; none without frames.
std::optional<int> index(FrameMove move, std::optional<int> current, int count);
}  // namespace FrameMoves

class TemplateEditorModel : public QObject {
    Q_OBJECT
public:
    TemplateEditorModel(FilesStore& files, TemplatesStore& templates, PosesStore& poses, RunsStore& runs,
                        TemplateFile file, QObject* parent = nullptr);
    ~TemplateEditorModel() override;

    FilesStore& files() const { return files_; }
    PosesStore& poses() const { return poses_; }
    RunsStore& runs() const { return runs_; }
    const TemplateFile& file() const { return file_; }
    void setFile(TemplateFile file);
    // None while not loaded, or when loading failed.
    TemplateDocument* document() const { return document_.get(); }
    const std::optional<std::string>& loadError() const { return loadError_; }
    // "Can't read listing.json": the title over `loadError` wherever it shows.
    QString loadErrorTitle() const;
    PreviewController& preview() const { return *preview_; }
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
    // The last Render Listing's sentence, or its refusal's, until dismissed.
    const std::optional<std::string>& writeResult() const { return writeResult_; }
    void setWriteResult(std::optional<std::string> result);
    // Whether `writeResult` reports a render that finished (its alert's title).
    bool writeFinished() const { return writeFinished_; }
    // "Rendered" for a finished render, else "Couldn't Render".
    QString writeResultTitle() const;
    // `writeResult` as its alert: a finished render's notice, or a warning.
    AlertContent writeResultAlert() const;

    // Points per pixel of the window that shows the stage; 2 until one does.
    double displayScale = 2;

    // Applied when the editor comes on screen.
    std::optional<std::string> preferredSet;
    // Applied once the document has loaded, by `onLoad`.
    std::optional<WindowMemory::TemplateView> restoring;
    // Called once the document has loaded and the set is chosen, before the
    // first render; the window applies `restoring` there.
    std::function<void()> onLoad;
    // Asks whether to write over another program's change to the template
    // file (the window's question); `anyway` writes over it and renders.
    // None: the refusal is the render's result.
    std::function<void(const std::string& question, std::function<void()> anyway)> onChangedFile;

    // Opens the document (the store's seed for a new template, else the
    // file) on first showing and chooses what to show; a failed read leaves
    // `loadError`.
    void load();
    // The document alone, for a command that changes the template while the
    // editor is not on screen; a failed read leaves `loadError`.
    void openDocument();
    // Renders the shown variant again after `delay`.
    void refresh(std::chrono::milliseconds delay);
    // Another capture set, when it can feed the template.
    void show(const std::string& set);
    // Keeps the locale, device and appearance the shown set has, else its first ones.
    void resetVariant();
    // Why a capture set cannot be this template's source; empty when it fits.
    std::vector<std::string> sourceProblems(const std::string& set) const;
    // Makes the set the template's source as one undo step; false when refused.
    bool changeSource(const std::string& set);
    // Shows the set the template's source names now.
    void followSavedSource();
    void moveSelection(FrameMove move);
    void go(const std::string& frame);
    // Render Listing: every locale and device of the shown set into the
    // output folder, the edited template saved first (never over another
    // program's change to it unless told to replace it).
    void writeAll(ChangedFile changed = ChangedFile::refuse);

    // The preview's frames' join list, sizes and stage geometry.
    std::vector<bool> joined() const;
    std::vector<QSizeF> frameSizes() const;
    // "02–04" for a selected frame in a panorama, else none.
    std::optional<std::string> selectedPanorama() const;
    // The capture time of each shown cell, in cell order; none without a record.
    std::vector<std::optional<QDateTime>> captureDates() const;
    // The scale the next preview render draws at.
    double previewScale() const;

signals:
    void fileChanged();
    void documentChanged();
    void loadErrorChanged();
    void setNameChanged();
    void deviceChanged();
    void localeChanged();
    void appearanceChanged();
    void selectedFrameChanged();
    void isWritingAllChanged();
    void editsApplyToThisDeviceOnlyChanged();
    void writeResultChanged();
    // For tests: a render asked of the preview, which they count.
    void refreshRequested(std::chrono::milliseconds delay);

private:
    std::unique_ptr<TemplateDocument> makeDocument();
    void switchVisibleSource(const std::string& set);
    void select(QPointF at);
    void goTo(int index);
    void followZoom();
    void finishWriting(std::optional<std::string> result, bool finished);
    const CaptureSet* shownSet() const;

    FilesStore& files_;
    TemplatesStore& templates_;
    PosesStore& poses_;
    RunsStore& runs_;
    TemplateFile file_;
    std::unique_ptr<TemplateDocument> document_;
    std::optional<std::string> loadError_;
    std::unique_ptr<PreviewController> preview_;
    std::unique_ptr<StageController> stage_;
    std::string setName_;
    std::string device_;
    std::string locale_;
    veltrix::Appearance appearance_ = veltrix::Appearance::light;
    std::optional<std::string> selectedFrame_;
    bool isShowing_ = false;
    bool isWritingAll_ = false;
    bool editsApplyToThisDeviceOnly_ = false;
    std::optional<std::string> writeResult_;
    bool writeFinished_ = false;
};

}  // namespace veltrix::ui
