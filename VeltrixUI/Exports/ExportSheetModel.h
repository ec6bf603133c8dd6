#pragma once
// The export sheet of one capture set: the user's choices (plain or framed
// images, layout, appearance, folder), the outcome of the last check, and the
// check, render and export behind its buttons. Each presentation makes a new
// model; only the layout is remembered, per project folder. The engine work
// runs off the main thread (the listing through a task slot, the render and
// the export on threads of their own); only its results are applied here.

#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Export/ExportJob.h"
#include "VeltrixKit/Preflight/PreflightProblem.h"
#include "VeltrixKit/Project/Appearance.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Records/OutOfDateReason.h"
#include "VeltrixUI/ProjectStore/StoreFiles.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/Task.h"

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace veltrix {
struct CaptureSet;
struct Template;
}  // namespace veltrix

namespace veltrix::ui {

class ExportsStore;
class FilesStore;
class RunsStore;
class TemplateSaving;
class TemplatesStore;

enum class ExportPhase { done, checking, ready, rendering, exporting };
enum class ExportRenderState { current, missing, outOfDate };

// What the background part of a check hands back.
using ExportCheckResult = ExportJob::Check;

// The engine as the sheet reaches it; tests script each part. Every part
// runs off the main thread and stops at its token's cancellation.
struct ExportEngine {
    // Never throws.
    std::function<ExportCheckResult(const ExportJob&, const Cancellation&)> check =
        [](const ExportJob& job, const Cancellation& cancellation) { return job.check(cancellation); };
    // Throws the renderer's errors, or Cancelled.
    std::function<void(const ProjectBundle&, const Template&, const std::filesystem::path& templateFile,
                       const std::string& set, const Cancellation&)>
        render = renderAll;
    // Writes the check's listing, checking again with the same job first.
    std::function<ExportWriter::Summary(const ExportJob&, const ExportCheckResult&,
                                        const std::filesystem::path& destination, const Cancellation&)>
        write = [](const ExportJob& job, const ExportCheckResult& checked, const std::filesystem::path& destination,
                   const Cancellation& cancellation) { return job.write(checked, destination, cancellation); };

    static void renderAll(const ProjectBundle& bundle, const Template& tmpl, const std::filesystem::path& templateFile,
                          const std::string& set, const Cancellation& cancellation);
};

// The two-line warning that some of the set's saved captures are out of date.
struct CaptureFreshnessNotice {
    std::string title;
    std::string detail;
    // One list of reasons per capture; none when no capture is out of date.
    static std::optional<CaptureFreshnessNotice> make(const std::vector<std::vector<OutOfDateReason>>& reasons);
    bool operator==(const CaptureFreshnessNotice&) const = default;
};

// One row of the checks panel, as the widgets show it.
struct ExportCheckRow {
    enum class Kind { status, render, problemHeader, problems, preflight };
    Kind kind = Kind::status;
    bool spinner = false;
    std::string symbol{};
    PaletteColor ink = PaletteColor::secondary;
    std::string title{};
    std::optional<std::string> detail{};
    // The row's button: "Render", "Render Again" or "Show Problems".
    std::optional<std::string> button{};
    // The problem list's sentences (Kind::problems).
    std::vector<std::string> sentences{};
    bool operator==(const ExportCheckRow&) const = default;
};

class ManifestWatcher;

class ExportSheetModel : public QObject {
    Q_OBJECT
public:
    // `saving` none: no open template editors (tests).
    ExportSheetModel(FilesStore& files, TemplatesStore& templates, RunsStore& runs, ExportsStore& exports,
                     std::string setName, std::optional<std::string> templateName, TemplateSaving* saving,
                     ExportEngine engine = {}, QObject* parent = nullptr);
    ~ExportSheetModel() override;

    // The store's templates whose saved file frames the set, in the store's order.
    static std::vector<TemplateFile> matchingTemplates(const FilesStore& files, const TemplatesStore& templates,
                                                       const std::string& set);
    static std::string layoutKey(const std::filesystem::path& folder);
    static std::string layoutNote(ExportLayout layout);

    const std::string& setName() const { return setName_; }
    const CaptureSet* set() const;

    const std::optional<std::string>& templateName() const { return templateName_; }
    std::optional<veltrix::Appearance> appearance() const { return appearance_; }
    ExportLayout layout() const { return layout_; }
    const std::optional<std::filesystem::path>& destination() const { return destination_; }
    ExportPhase phase() const { return phase_; }
    int doneCount() const { return doneCount_; }
    const std::filesystem::path& doneFolder() const { return doneFolder_; }
    const std::vector<ExportItem>& items() const { return items_; }
    const std::vector<std::string>& problems() const { return problems_; }
    const std::optional<std::vector<PreflightProblem>>& preflight() const { return preflight_; }
    ExportRenderState renderState() const { return renderState_; }
    const std::optional<std::string>& writeError() const { return writeError_; }
    const std::optional<std::string>& renderError() const { return renderError_; }
    const std::vector<TemplateFile>& templateChoices() const { return templateChoices_; }
    bool canExport() const;
    // Rendering or exporting: the settings are disabled and Cancel stops the work.
    bool isWorking() const { return phase_ == ExportPhase::rendering || phase_ == ExportPhase::exporting; }

    // Each change checks again.
    void setTemplateName(std::optional<std::string> name);
    void setLayout(ExportLayout layout);
    void setAppearance(std::optional<veltrix::Appearance> appearance);
    void setDestination(std::optional<std::filesystem::path> destination);

    // The sheet is shown: the set's first appearance, the set's folder in the
    // project's exports, then a check.
    void shown();
    void check();
    // Saves the edited template first, never over another program's change to
    // it unless told to replace it: the window asks, and Save Anyway renders.
    void render(ChangedFile changed = ChangedFile::refuse);
    void exportImages();
    // While rendering or exporting: stops the work and answers true; otherwise false (the sheet closes).
    bool cancel();

    // The rows of the checks panel for the phase.
    std::vector<ExportCheckRow> checkRows() const;
    // From the live cell states of the set, in the chosen appearance.
    std::optional<CaptureFreshnessNotice> freshnessNotice() const;
    static std::vector<ExportCheckRow> readyRows(const ExportSheetModel& model);
    static ExportCheckRow preflightRow(const std::optional<std::vector<PreflightProblem>>& preflight);
    std::string doneTitle() const { return std::to_string(doneCount_) + " screenshots exported"; }

signals:
    void templateNameChanged();
    void appearanceChanged();
    void layoutChanged();
    void destinationChanged();
    void phaseChanged();
    void itemsChanged();
    void problemsChanged();
    void preflightChanged();
    void renderStateChanged();
    void writeErrorChanged();
    void renderErrorChanged();
    void templateChoicesChanged();
    // A check began (its refresh asked for), and a check's result was applied.
    void checkStarted();
    void checkApplied();

private:
    // None once the window's model has gone.
    TemplateSaving* saving() const;
    struct Waiting {
        ExportJob job;
        bool edited = false;
    };
    void setPhase(ExportPhase phase);
    void watchRender();
    void readTemplateChoices();
    std::optional<std::filesystem::path> templateFile() const;
    std::optional<ExportJob> jobNow() const;
    void environmentRefreshed();
    void list(Waiting waiting);
    void apply(ExportCheckResult result, bool edited);
    void renderEnded(std::optional<std::string> error, bool cancelledBeforeStart);
    void exportEnded(std::optional<ExportWriter::Summary> summary, std::optional<std::string> error, bool changed,
                     const std::filesystem::path& folder);

    FilesStore& files_;
    TemplatesStore& templates_;
    RunsStore& runs_;
    ExportsStore& exports_;
    std::string setName_;
    // The window's model saves the templates and may go before the sheet:
    // an object saver is held through a guard.
    TemplateSaving* saving_;
    QPointer<QObject> savingObject_;
    bool savingIsObject_;
    ExportEngine engine_;
    // The chosen template's render manifest: a render elsewhere checks again.
    std::optional<std::filesystem::path> renderManifest_;
    std::unique_ptr<ManifestWatcher> renderWatch_;

    std::optional<std::string> templateName_;
    std::optional<veltrix::Appearance> appearance_;
    ExportLayout layout_ = ExportLayout::fastlane;
    std::optional<std::filesystem::path> destination_;
    ExportPhase phase_ = ExportPhase::checking;
    int doneCount_ = 0;
    std::filesystem::path doneFolder_;
    std::vector<ExportItem> items_;
    std::vector<std::string> problems_;
    std::optional<std::vector<PreflightProblem>> preflight_ = std::vector<PreflightProblem>{};
    ExportRenderState renderState_ = ExportRenderState::current;
    std::optional<std::string> writeError_;
    std::optional<std::string> renderError_;
    std::vector<TemplateFile> templateChoices_;
    // The last applied check, which Export writes from.
    ExportCheckResult checked_;

    // The check waiting for the environment refresh it started, or for the
    // newer one that replaced it.
    std::optional<Waiting> waiting_;
    TaskSlot listing_;
    // The running render's or export's stop.
    std::shared_ptr<std::stop_source> work_;
};

}  // namespace veltrix::ui
