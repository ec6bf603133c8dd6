/*
 * Drives the export sheet through its phases: check, render, export and done. A check waits for
 * the environment to refresh, lists the job in the background and lands in apply(), which sets the
 * state canExport() and checkRows() read. Rendering and exporting run on detached threads with
 * copies of what they need and report back on the main thread through renderEnded() and
 * exportEnded(). Changed options, new capture records and a rewritten render manifest all lead
 * back to check(). work_ is the stop switch of the latest render or export.
 */
#include "VeltrixUI/Exports/ExportSheetModel.h"

#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Core/TextOrder.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/Project.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Render/Runner/RenderRunner.h"
#include "VeltrixKit/Render/Templates/Template.h"
#include "VeltrixPlatform/ProductEvents.h"
#include "VeltrixPlatform/UsageReporter.h"
#include "VeltrixUI/ProjectStore/DiskMarks.h"
#include "VeltrixUI/ProjectStore/ExportsStore.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/ProjectStore/StoreRuns.h"
#include "VeltrixUI/ProjectStore/TemplatesStore.h"
#include "VeltrixUI/RunControl/ManifestWatcher.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Shell/TemplateSaving.h"
#include "VeltrixUI/Support/EngineRuns.h"
#include "VeltrixUI/Support/Observed.h"
#include "VeltrixUI/Support/PlainProblem.h"
#include "VeltrixUI/Support/UserDefaults.h"

#include <QFile>

#include <algorithm>
#include <set>
#include <thread>

namespace veltrix::ui {

// ---- The engine

void ExportEngine::renderAll(const ProjectBundle& bundle, const Template& tmpl,
                             const std::filesystem::path& templateFile, const std::string& set,
                             const Cancellation& cancellation) {
    // The runner's messages are dropped, since the sheet shows a spinner and no log while this
    // runs. Failures leave as exceptions, which the calling thread in render() catches.
    RenderRunner runner{bundle, tmpl, templateFile, [](const std::string&) {}};
    runner.cancellation = cancellation;
    runner.run(set, MatrixFilter{});
}

// ---- The freshness notice

std::optional<CaptureFreshnessNotice> CaptureFreshnessNotice::make(
    const std::vector<std::vector<OutOfDateReason>>& reasons) {
    int stale = 0;
    std::vector<OutOfDateReason> distinct;
    for (const auto& list : reasons) {
        // An empty list is a capture that is up to date. Three lists of which one is empty make "2
        // captures are out of date", however many reasons the other two hold.
        if (list.empty()) continue;
        ++stale;
        for (const auto& reason : list)
            if (std::find(distinct.begin(), distinct.end(), reason) == distinct.end()) distinct.push_back(reason);
    }
    if (stale == 0) return std::nullopt;
    std::vector<std::string> sentences;
    for (const auto& reason : distinct) sentences.push_back(reason.explanation());
    // By code point, not by locale: std::string compares bytes, and UTF-8 keeps code-point order.
    std::sort(sentences.begin(), sentences.end());
    // The separator supplies the full stops: "A" and "B" become "A. B" and then "A. B. Export
    // keeps…". An explanation must therefore come without a full stop of its own.
    std::string detail = text::joined(sentences, ". ");
    detail += ". Export keeps these saved images. Cancel and run Out of Date to refresh them.";
    return CaptureFreshnessNotice{
        std::to_string(stale) + (stale == 1 ? " capture is out of date" : " captures are out of date"), detail};
}

// ---- The sheet

namespace {
ExportLayout rememberedLayout(const std::filesystem::path& folder) {
    const auto stored = UserDefaults::standard().string(ExportSheetModel::layoutKey(folder));
    // Earlier builds stored fastlane's layout as "upload".
    if (stored == "upload") return ExportLayout::fastlane;
    // A stored value that names no layout is treated like none at all, and fastlane's layout is
    // used.
    const auto layout = stored ? exportLayoutFromRawValue(*stored) : std::nullopt;
    return layout.value_or(ExportLayout::fastlane);
}

}  // namespace

ExportSheetModel::ExportSheetModel(FilesStore& files, TemplatesStore& templates, RunsStore& runs, ExportsStore& exports,
                                   std::string setName, std::optional<std::string> templateName, TemplateSaving* saving,
                                   ExportEngine engine, QObject* parent)
    : QObject(parent),
      files_(files),
      templates_(templates),
      runs_(runs),
      exports_(exports),
      setName_(std::move(setName)),
      saving_(saving),
      savingObject_(dynamic_cast<QObject*>(saving)),
      savingIsObject_(savingObject_),
      engine_(std::move(engine)),
      layout_(rememberedLayout(files.folder())),
      listing_(this) {
    // Read before the name is settled, because without a name from the caller the first fitting
    // template is chosen. With no fitting template either, the name stays empty and the export
    // takes the captures without one.
    readTemplateChoices();
    if (templateName)
        templateName_ = std::move(templateName);
    else if (!templateChoices_.empty())
        templateName_ = templateChoices_.front().name;
    connect(&templates_.events(), &TemplatesEvents::templateEntriesChanged, this,
            &ExportSheetModel::readTemplateChoices);
    connect(&runs_.events(), &RunsEvents::environmentRefreshed, this, &ExportSheetModel::environmentRefreshed);
    // New records or preflight findings of this set can change what the check finds, so both start
    // it again.
    RunController& run = runs_.runController(setName_);
    connect(&run, &RunController::recordsRevisionChanged, this, &ExportSheetModel::check);
    connect(&run, &RunController::preflightChanged, this, &ExportSheetModel::check);
}

// A helper that is also a QObject is handed out just as long as savingObject_ is set. One that is
// not a QObject can't be followed and is returned as it was given. Callers must be ready for null.
TemplateSaving* ExportSheetModel::saving() const { return !savingIsObject_ || savingObject_ ? saving_ : nullptr; }

ExportSheetModel::~ExportSheetModel() {
    // The sheet went away: its work stops; an export's outcome still reaches the store.
    if (work_) work_->request_stop();
    listing_.cancel();
}

// Spellings of one folder share a key: "/a/./b/" and "/a/b" both give "ExportLayout /a/b". The
// length test keeps the root's single slash.
std::string ExportSheetModel::layoutKey(const std::filesystem::path& folder) {
    std::string path = folder.lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return "ExportLayout " + path;
}

std::string ExportSheetModel::layoutNote(ExportLayout layout) {
    return "Written as " + std::string(title(layout)) + "'s layout: " + std::string(pattern(layout));
}

// Offers the templates that fit the set's frames and devices. Files are read from disk on every
// call, and one that can't be opened, decoded or validated is left out without a message.
std::vector<TemplateFile> ExportSheetModel::matchingTemplates(const FilesStore& files, const TemplatesStore& templates,
                                                              const std::string& setName) {
    const auto& project = files.project();
    if (!project) return {};
    const auto found = project->sets.find(setName);
    if (found == project->sets.end()) return {};
    const std::vector<std::string> frames = found->second.frameNames();
    std::vector<TemplateFile> kept;
    for (const auto& file : templates.templates()) {
        QFile saved(QString::fromStdString(file.url.string()));
        if (!saved.open(QIODevice::ReadOnly)) continue;
        try {
            // An empty result from validate() means the template fits.
            if (Template::decoded(saved.readAll()).validate(frames, found->second.devices).empty())
                kept.push_back(file);
        } catch (const std::exception&) {}
    }
    return kept;
}

// The pointer leads into the project that files_ holds, so use it at once and don't keep it. It is
// null without a project or when the set is gone.
const CaptureSet* ExportSheetModel::set() const {
    const auto& project = files_.project();
    if (!project) return nullptr;
    const auto found = project->sets.find(setName_);
    return found == project->sets.end() ? nullptr : &found->second;
}

void ExportSheetModel::readTemplateChoices() {
    // The chosen template name is left alone, even if it is no longer among the choices.
    assign(this, templateChoices_, matchingTemplates(files_, templates_, setName_),
           &ExportSheetModel::templateChoicesChanged);
}

void ExportSheetModel::setPhase(ExportPhase phase) { assign(this, phase_, phase, &ExportSheetModel::phaseChanged); }

void ExportSheetModel::setTemplateName(std::optional<std::string> name) {
    if (assign(this, templateName_, std::move(name), &ExportSheetModel::templateNameChanged)) check();
}

void ExportSheetModel::setLayout(ExportLayout layout) {
    if (!assign(this, layout_, layout, &ExportSheetModel::layoutChanged)) return;
    // Remembered per project folder before the check starts; rememberedLayout() reads it back when
    // the next sheet opens.
    UserDefaults::standard().set(layoutKey(files_.folder()), DefaultsValue(std::string(rawValue(layout))));
    check();
}

void ExportSheetModel::setAppearance(std::optional<veltrix::Appearance> appearance) {
    if (assign(this, appearance_, appearance, &ExportSheetModel::appearanceChanged)) check();
}

void ExportSheetModel::setDestination(std::optional<std::filesystem::path> destination) {
    if (assign(this, destination_, std::move(destination), &ExportSheetModel::destinationChanged)) check();
}

void ExportSheetModel::shown() {
    const CaptureSet* captures = set();
    // Assigned directly and not through the setters, which would each start a check of their own;
    // one check follows once both values are in place. A set without appearances leaves this
    // empty, which freshnessNotice() takes as no filter.
    assign(this, appearance_,
           captures && !captures->appearances.empty() ? std::optional(captures->appearances.front()) : std::nullopt,
           &ExportSheetModel::appearanceChanged);
    assign(this, destination_, std::optional(files_.folder() / "exports" / setName_),
           &ExportSheetModel::destinationChanged);
    check();
}

bool ExportSheetModel::canExport() const {
    // Preflight must have been read and have found nothing: an empty optional means the results
    // couldn't be read, and that blocks the export just as a finding does. An empty listing blocks
    // it too.
    return phase_ == ExportPhase::ready && problems_.empty() && preflight_ && preflight_->empty() && !items_.empty() &&
           destination_ && renderState_ == ExportRenderState::current;
}

std::optional<std::filesystem::path> ExportSheetModel::templateFile() const {
    if (!templateName_) return std::nullopt;
    const auto file = templates_.templateNamed(*templateName_);
    return file ? std::optional(file->url) : std::nullopt;
}

std::optional<ExportJob> ExportSheetModel::jobNow() const {
    // A snapshot of the project and the options at this moment, which the background work can keep
    // while the sheet changes. A name that no template answers to gives a job without a template
    // file.
    auto bundle = files_.bundle();
    if (!bundle) return std::nullopt;
    return ExportJob(std::move(*bundle), layout_, setName_, templateFile(), appearance_);
}

// ---- Check

// As the grid follows the run manifest, the sheet follows the framed
// folder's: a render from a terminal checks again once it has written.
void ExportSheetModel::watchRender() {
    const std::optional<ProjectBundle> bundle = files_.bundle();
    const std::optional<std::filesystem::path> file = templateFile();
    std::optional<std::filesystem::path> manifest;
    if (bundle && file)
        manifest =
            bundle->outputRoot() / RenderRunner::framedFolder(setName_, *file) / std::string(RenderManifest::fileName);
    // check() comes through here each time, also from the watcher's own callback, so a watcher for
    // the same path is kept and not rebuilt. Without a project or a template there is no manifest,
    // and the old watcher is dropped below.
    if (manifest == renderManifest_) {
        if (renderWatch_) renderWatch_->revalidate();
        return;
    }
    renderManifest_ = manifest;
    renderWatch_.reset();
    if (!manifest) return;
    renderWatch_ = std::make_unique<ManifestWatcher>(*manifest, [this] { check(); });
    // The renderer rewrites its manifest in place as it goes.
    renderWatch_->watchWritesInPlace();
    renderWatch_->readAt(ManifestWatcher::stampOf(*manifest));
}

void ExportSheetModel::check() {
    // Comes before the early return, so the watcher follows the chosen template even while a
    // render or an export keeps the check from starting.
    watchRender();
    auto job = jobNow();
    if (!job || isWorking()) return;
    assign(this, writeError_, std::nullopt, &ExportSheetModel::writeErrorChanged);
    assign(this, renderError_, std::nullopt, &ExportSheetModel::renderErrorChanged);
    setPhase(ExportPhase::checking);
    TemplateSaving* saving = this->saving();
    // Noted now and carried along to apply(): unsaved edits make the pictures out of date,
    // although the files on disk may agree with each other.
    const bool edited = saving && templateName_ && saving->templateIsEdited(*templateName_);
    emit checkStarted();
    // A newer check cancels the older one, whether it waits or lists.
    listing_.cancel();
    // Set before the refresh is asked for, because environmentRefreshed() does nothing when no
    // check is waiting. A check still waiting is replaced here.
    waiting_ = Waiting{std::move(*job), edited};
    runs_.refreshEnvironment();
}

// Second half of check(). The waiting job is taken out as it is used, so a later refresh that no
// check asked for lists nothing.
void ExportSheetModel::environmentRefreshed() {
    // Only the newest refresh lands, and the check's own refresh made every
    // older one stale: whatever lands now is that refresh or one that replaced
    // it (the manifest watcher's, a run's end, the window's activation), and
    // a replaced refresh never lands, so the check lists now.
    if (waiting_) list(std::move(*std::exchange(waiting_, std::nullopt)));
}

void ExportSheetModel::list(Waiting waiting) {
    // The check function and the job are handed to the task, so the background part touches no
    // member of the sheet. The edited flag skips it and goes straight to apply().
    listing_.start([check = engine_.check, job = std::move(waiting.job)](
                       const Cancellation& cancellation) { return check(job, cancellation); },
                   [this, edited = waiting.edited](ExportCheckResult result) { apply(std::move(result), edited); });
}

void ExportSheetModel::apply(ExportCheckResult result, bool edited) {
    // A render or an export may have started while the listing ran. Its phase must not be
    // overwritten, so a result that comes late is dropped.
    if (phase_ != ExportPhase::checking) return;
    assign(this, items_, result.items, &ExportSheetModel::itemsChanged);
    assign(this, problems_, result.problems, &ExportSheetModel::problemsChanged);
    assign(this, preflight_, result.preflight, &ExportSheetModel::preflightChanged);
    // Missing pictures win over outdated ones: a template that was never rendered and has unsaved
    // edits reads as missing. Any one of old renders, an incomplete set or edits is enough for out
    // of date.
    const ExportRenderState state = result.missing                                        ? ExportRenderState::missing
                                    : result.rendersAreOld || result.incomplete || edited ? ExportRenderState::outOfDate
                                                                                          : ExportRenderState::current;
    assign(this, renderState_, state, &ExportSheetModel::renderStateChanged);
    // Kept whole for exportImages(), which gives it to the writer along with a new job. It is
    // moved last, as the lines above still copy from it.
    checked_ = std::move(result);
    setPhase(ExportPhase::ready);
    emit checkApplied();
}

// ---- Render

void ExportSheetModel::render(ChangedFile changed) {
    auto bundle = files_.bundle();
    if (!bundle || !templateName_) return;
    // Rendered into a folder that went, the pictures would make a new one at its path.
    if (std::optional<std::string> refused = files_.folderRefusal()) {
        assign(this, renderError_, std::move(refused), &ExportSheetModel::renderErrorChanged);
        return;
    }
    const auto file = templates_.templateNamed(*templateName_);
    if (!file) return;
    std::optional<Template> content;
    try {
        // Saved first and then read back from disk, so the pictures come from the same content the
        // file holds. If the save finds the file changed, the answer to the window's question
        // calls render() again with ChangedFile::replace.
        if (TemplateSaving* saving = this->saving()) saving->saveTemplateIfEdited(*templateName_, changed);
        QFile saved(QString::fromStdString(file->url.string()));
        if (!saved.open(QIODevice::ReadOnly)) throw PlainMessage(saved.errorString().toStdString());
        content = Template::decoded(saved.readAll());
    } catch (const ProjectFileChanged& refused) {
        // Nothing written, nothing rendered: the window asks.
        saving()->askOverChangedFile(refused.description(), [self = QPointer<ExportSheetModel>(this)] {
            if (self && self->phase_ == ExportPhase::ready) self->render(ChangedFile::replace);
        });
        return;
    } catch (const std::exception& error) {
        assign(this, renderError_,
               std::optional("Couldn't save or read " + *templateName_ + ".json: " + plainText(error)),
               &ExportSheetModel::renderErrorChanged);
        // readyRows() shows renderError_ just in the render row, and that row appears when the
        // state isn't current. Without this step the failure would stay unseen and canExport()
        // could still hold.
        if (renderState_ == ExportRenderState::current)
            assign(this, renderState_, ExportRenderState::outOfDate, &ExportSheetModel::renderStateChanged);
        assign(this, problems_, std::vector<std::string>{}, &ExportSheetModel::problemsChanged);
        setPhase(ExportPhase::ready);
        return;
    }
    setPhase(ExportPhase::rendering);
    // A new source for each run, as a stop once requested can't be taken back. The thread holds a
    // share of it, so the stop still reaches it after the sheet is gone.
    work_ = std::make_shared<std::stop_source>();
    // Counted, so quitting asks first and stops it, until its thread is done.
    std::shared_ptr<void> work = runs_.beginEngineWork(EngineWork::render, [stop = work_] { stop->request_stop(); });
    QPointer<RunsEvents> store(&runs_.events());
    // It holds the framed folder's lock, maybe for minutes: a thread of its own.
    std::thread([self = QPointer<ExportSheetModel>(this), render = engine_.render, bundle = std::move(*bundle),
                 content = std::move(*content), url = file->url, set = setName_, stop = work_, store,
                 work = std::move(work)]() mutable {
        EngineRuns::Entry counted;
        std::optional<std::string> error;
        // A stop that came before any work is told apart from one during it: the first leaves the
        // folder untouched, and renderEnded() then has nothing to check.
        const bool early = stop->stop_requested();
        if (!early) {
            try {
                render(bundle, content, url, set, Cancellation(stop->get_token()));
            } catch (const Cancelled&) {
            } catch (const std::exception& failure) {
                // A failure after a stop was requested is taken as part of stopping and isn't
                // shown.
                if (!stop->stop_requested()) error = plainText(failure);
            }
        }
        if (self)
            onMainThread(self.data(), [self, error, early] {
                if (self) self->renderEnded(error, early);
            });
        // The count goes on the main thread, where the store keeps it.
        if (store) onMainThread(store.data(), [work = std::exchange(work, nullptr)] {});
    }).detach();
}

void ExportSheetModel::renderEnded(std::optional<std::string> error, bool cancelledBeforeStart) {
    // The phase has to leave rendering first, because check() turns back while isWorking() holds.
    // A render stopped halfway arrives without an error and is checked like a finished one, so the
    // sheet shows what it left behind.
    setPhase(ExportPhase::ready);
    if (cancelledBeforeStart) return;
    if (error) {
        assign(this, renderError_, std::move(error), &ExportSheetModel::renderErrorChanged);
        // The same step down as in render(), so that the row carrying the error appears.
        if (renderState_ == ExportRenderState::current)
            assign(this, renderState_, ExportRenderState::outOfDate, &ExportSheetModel::renderStateChanged);
        return;
    }
    check();
}

// ---- Export

void ExportSheetModel::exportImages() {
    // The job is made from the options as they are now, while checked_ is what the last check
    // found. A ListingChanged from the writer sends the sheet back to check() instead of showing
    // an error.
    auto job = jobNow();
    if (!job || !destination_) return;
    if (std::optional<std::string> refused = files_.folderRefusal()) {
        assign(this, writeError_, std::move(refused), &ExportSheetModel::writeErrorChanged);
        return;
    }
    setPhase(ExportPhase::exporting);
    assign(this, writeError_, std::nullopt, &ExportSheetModel::writeErrorChanged);
    work_ = std::make_shared<std::stop_source>();
    std::shared_ptr<void> work = runs_.beginEngineWork(EngineWork::exporting, [stop = work_] { stop->request_stop(); });
    // The outcome reaches the store even after the sheet has closed.
    QPointer<ExportsEvents> store(&exports_.events());
    // Plain pointers, used just in the main-thread callback and after the store has been tested
    // there.
    ExportsStore* exports = &exports_;
    FilesStore* files = &files_;
    std::thread([self = QPointer<ExportSheetModel>(this), store, exports, files, write = engine_.write,
                 job = std::move(*job), checked = checked_, destination = *destination_, stop = work_,
                 work = std::move(work)]() mutable {
        EngineRuns::Entry counted;
        std::optional<ExportWriter::Summary> summary;
        std::optional<std::string> error;
        bool changed = false;
        // The folder as the writer names it, which the summary shows.
        std::filesystem::path folder = destination;
        try {
            // Inside the try, so a destination that can't be turned into a folder is reported like
            // a failed write. Until then the folder is the destination as chosen.
            folder = ExportJob::folder(destination);
            summary = write(job, checked, folder, Cancellation(stop->get_token()));
        } catch (const ExportWriter::ListingChanged&) {
            changed = true;
        } catch (const Cancelled&) {
        } catch (const std::exception& failure) {
            if (!stop->stop_requested()) error = plainText(failure);
        }
        if (!store) return;
        onMainThread(store.data(), [self, store, exports, files, summary, error, changed, folder,
                                    work = std::exchange(work, nullptr)] {
            // Comes before the test for the sheet, so the list of exports is read again and the
            // export reported even if the sheet has closed. A cancelled or failed export does
            // neither.
            if (summary && store) {
                exports->rescanExports();
                if (const auto bundle = files->bundle(); bundle && exports->usageReporter())
                    exports->usageReporter()->report(ProductEvent::ownAppExportCompleted, *bundle);
            }
            if (self) self->exportEnded(summary, error, changed, folder);
        });
    }).detach();
}

void ExportSheetModel::exportEnded(std::optional<ExportWriter::Summary> summary, std::optional<std::string> error,
                                   bool changed, const std::filesystem::path& folder) {
    if (summary) {
        // Count and folder are set before the phase, so whoever hears of the done phase finds them
        // ready.
        doneCount_ = static_cast<int>(summary->written.size());
        doneFolder_ = folder;
        setPhase(ExportPhase::done);
        return;
    }
    setPhase(ExportPhase::ready);
    // A changed listing shows no message: the new check brings the rows up to date and the user
    // exports again. A cancelled export has neither flag nor error and just returns to ready.
    if (changed) return check();
    if (error) assign(this, writeError_, std::move(error), &ExportSheetModel::writeErrorChanged);
}

bool ExportSheetModel::cancel() {
    // False tells the caller that nothing was running. True means a stop was requested, not that
    // the work has ended: the phase changes once the thread reports back.
    if (!isWorking()) return false;
    if (work_) work_->request_stop();
    return true;
}

// ---- The checks panel

std::optional<CaptureFreshnessNotice> ExportSheetModel::freshnessNotice() const {
    const auto& project = files_.project();
    if (!project) return std::nullopt;
    std::vector<Cell> cells;
    try {
        cells = project->cells(setName_, MatrixFilter{});
    } catch (const std::exception&) {
        // Cells that can't be worked out give no notice, not an error.
        return std::nullopt;
    }
    RunController& run = runs_.runController(setName_);
    std::vector<std::vector<OutOfDateReason>> reasons;
    // Counts just the captures of the chosen appearance; with none chosen, all of them. For two
    // appearances of five cells each, choosing one leaves five to judge.
    for (const Cell& cell : cells)
        if (!appearance_ || cell.appearance == *appearance_) reasons.push_back(run.state(cell).outOfDate);
    return CaptureFreshnessNotice::make(reasons);
}

ExportCheckRow ExportSheetModel::preflightRow(const std::optional<std::vector<PreflightProblem>>& preflight) {
    const std::string failed = "xmark.circle.fill";
    // An unread result is shown as a failure and never as a clean one, in line with canExport().
    if (!preflight)
        return {ExportCheckRow::Kind::status,
                false,
                failed,
                PaletteColor::statusFailed,
                "Preflight couldn't check the captures",
                "The set's results couldn't be read"};
    if (preflight->empty())
        return {ExportCheckRow::Kind::status,
                false,
                "checkmark.circle.fill",
                PaletteColor::statusCaptured,
                "No preflight findings",
                "The configured checks found no problems. Inspect the images before publishing."};
    // One capture can have several problems, so captures are counted by distinct name: three
    // problems on two captures read "2 captures need review" and "Preflight found 3 problems".
    std::set<std::string> captures;
    for (const auto& problem : *preflight) captures.insert(problem.capture);
    const std::size_t p = preflight->size();
    const std::size_t c = captures.size();
    return {ExportCheckRow::Kind::preflight,
            false,
            failed,
            PaletteColor::statusFailed,
            c == 1 ? "1 capture needs review" : std::to_string(c) + " captures need review",
            p == 1 ? "Preflight found 1 problem. Fix it and capture again, or ignore it in the inspector."
                   : "Preflight found " + std::to_string(p) +
                         " problems. Fix them and capture again, or ignore them in the inspector.",
            "Show Problems"};
}

// Builds the rows of the ready phase. The freshness notice stands apart and doesn't block the
// export. Then comes one of four, in this order: the render row, a write error, the listing's
// problems, or the pass. The preflight row closes the list.
std::vector<ExportCheckRow> ExportSheetModel::readyRows(const ExportSheetModel& model) {
    std::vector<ExportCheckRow> rows;
    if (const auto notice = model.freshnessNotice())
        rows.push_back({ExportCheckRow::Kind::status, false, "clock.arrow.circlepath", PaletteColor::statusStale,
                        notice->title, notice->detail});
    if (model.templateName_ && model.renderState_ != ExportRenderState::current) {
        const bool missing = model.renderState_ == ExportRenderState::missing;
        // The last render's error takes the place of the usual explanation, while the title still
        // tells missing from out of date.
        const std::string detail = model.renderError_ ? *model.renderError_
                                   : missing          ? *model.templateName_ + " hasn't been rendered for this set."
                                                      : "Captures or the template changed after the last render.";
        rows.push_back({ExportCheckRow::Kind::render, false, "photo.stack", PaletteColor::statusUnsettled,
                        missing ? "Not rendered yet" : "Out of date", detail, "Render"});
    } else if (model.writeError_) {
        rows.push_back({ExportCheckRow::Kind::status, false, "xmark.circle.fill", PaletteColor::statusFailed,
                        *model.writeError_, std::nullopt});
    } else if (!model.problems_.empty()) {
        ExportCheckRow header{ExportCheckRow::Kind::problemHeader, false, "", PaletteColor::secondary,
                              text::counted(model.problems_.size(), "problem") + " to fix before exporting"};
        // Rendering again can help just when a template makes the pictures; without one the header
        // has no button.
        if (model.templateName_) header.button = "Render Again";
        rows.push_back(header);
        ExportCheckRow list{ExportCheckRow::Kind::problems, false, "xmark.circle.fill", PaletteColor::statusFailed};
        list.sentences = model.problems_;
        rows.push_back(list);
    } else {
        rows.push_back({ExportCheckRow::Kind::status, false, "checkmark.circle.fill", PaletteColor::statusCaptured,
                        std::to_string(model.items_.size()) + " screenshots pass App Store Connect's checks",
                        "Size, no alpha, at most 10 per device and language"});
    }
    // A write error stands without the preflight row.
    if (!model.writeError_) rows.push_back(preflightRow(model.preflight_));
    return rows;
}

std::vector<ExportCheckRow> ExportSheetModel::checkRows() const {
    // While work is under way this one row replaces all findings, so results of an earlier check
    // don't show beside it.
    const auto spinner = [](std::string title, std::optional<std::string> detail = std::nullopt) {
        return std::vector<ExportCheckRow>{
            {ExportCheckRow::Kind::status, true, "", PaletteColor::secondary, std::move(title), std::move(detail)}};
    };
    switch (phase_) {
    case ExportPhase::checking: return spinner("Checking\u2026");
    case ExportPhase::rendering:
        return spinner("Rendering " + templateName_.value_or("") + "\u2026", "Every locale and device of the listing");
    case ExportPhase::exporting: return spinner("Exporting\u2026");
    case ExportPhase::ready: return readyRows(*this);
    case ExportPhase::done: return {};
    }
    return {};
}

}  // namespace veltrix::ui
