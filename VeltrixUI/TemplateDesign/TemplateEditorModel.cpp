/*
 * Runs the editing session of one template: it opens the document, chooses a capture set and a
 * variant of it, and has them drawn. load comes first: it opens the document, settles the set,
 * locale, device and appearance, and ends in refresh, which hands that state to the preview. The
 * stage reports back through select for clicks and followZoom for zooms, the latter asking for
 * sharper pictures through refresh. Changes of source go through the store's undo, so the template
 * and the shown set move together. Render Listing works on a thread of its own from captured
 * values, and its outcome returns to the main thread through finishWriting.
 */
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Render/Poses/PoseLibrary.h"
#include "VeltrixKit/Render/Runner/RenderContext.h"
#include "VeltrixKit/Render/Runner/RenderRunner.h"
#include "VeltrixUI/ProjectStore/DiskMarks.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/PosesStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/ProjectStore/StoreRuns.h"
#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/ProjectStore/TemplatesStore.h"
#include "VeltrixUI/RunControl/CellBox.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/DevelopmentHooks.h"
#include "VeltrixUI/Support/EngineRuns.h"
#include "VeltrixUI/Support/Observed.h"
#include "VeltrixUI/Support/PlainProblem.h"
#include "VeltrixUI/Support/Task.h"
#include "VeltrixUI/TemplateDesign/ListingGeometry.h"
#include "VeltrixUI/TemplateDesign/PreviewController.h"
#include "VeltrixUI/TemplateDesign/StageController.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <stop_token>
#include <thread>

namespace veltrix::ui {

namespace {

template <class T>
bool has(const std::vector<T>& values, const T& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// A set fits when validation against its frame names and devices reports no problem at all; load
// uses this to pick a set that can be drawn.
bool fits(const Template& content, const CaptureSet& set) {
    return content.validate(set.frameNames(), set.devices).empty();
}

}  // namespace

// Moves stop at the ends instead of wrapping: with 5 frames, next from 4 gives min(5, 4) = 4 and
// previous from 0 gives max(-1, 0) = 0. Without a current frame, next and previous both start at
// 0.
std::optional<int> FrameMoves::index(FrameMove move, std::optional<int> current, int count) {
    if (count <= 0) return std::nullopt;
    switch (move) {
    case FrameMove::first: return 0;
    case FrameMove::last: return count - 1;
    case FrameMove::next: return current ? std::min(*current + 1, count - 1) : 0;
    case FrameMove::previous: return current ? std::max(*current - 1, 0) : 0;
    }
    return std::nullopt;
}

// The four stores are kept as references, so they must outlive the model; the preview and the
// stage are its own. The stage fits by height.
TemplateEditorModel::TemplateEditorModel(FilesStore& files, TemplatesStore& templates, PosesStore& poses,
                                         RunsStore& runs, TemplateFile file, QObject* parent)
    : QObject(parent),
      files_(files),
      templates_(templates),
      poses_(poses),
      runs_(runs),
      file_(std::move(file)),
      preview_(std::make_unique<PreviewController>()),
      stage_(std::make_unique<StageController>(StageController::FitRule::height)) {
    // The callback holds the model weakly, so a click that arrives once the model is gone does
    // nothing.
    stage_->onClickInContent = [self = QPointer<TemplateEditorModel>(this)](QPointF at) {
        if (self) self->select(at);
    };
    connect(stage_.get(), &StageController::magnificationChanged, this, &TemplateEditorModel::followZoom);
    // A zoom during a render waits for it: its end, after its frames, looks again.
    connect(preview_.get(), &PreviewController::isRenderingChanged, this, &TemplateEditorModel::followZoom);
}

// Defined here because the header only forward-declares the document, preview and stage, and their
// unique_ptrs need the complete types to delete them.
TemplateEditorModel::~TemplateEditorModel() = default;

void TemplateEditorModel::setFile(TemplateFile file) {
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
// Dismissing the result also drops the finished flag, and does so before the result changes, so a
// listener reading the title finds both in step. A new sentence set here leaves the flag as it
// was; finishWriting sets the two together.
void TemplateEditorModel::setWriteResult(std::optional<std::string> result) {
    if (!result) writeFinished_ = false;
    assign(this, writeResult_, std::move(result), &TemplateEditorModel::writeResultChanged);
}

QString TemplateEditorModel::loadErrorTitle() const {
    return "Can't read " + QString::fromStdString(file_.name) + ".json";
}

QString TemplateEditorModel::writeResultTitle() const { return writeFinished_ ? "Rendered" : "Couldn't Render"; }

AlertContent TemplateEditorModel::writeResultAlert() const {
    return AlertContent::notice(writeResultTitle().toStdString(), writeResult_.value_or(std::string()),
                                writeFinished_ ? AlertContent::Kind::information : AlertContent::Kind::warning);
}

// Null without a project or when the project has no set of this name. The pointer leads into the
// store's project, so use it at once and don't keep it across a change of the project.
const CaptureSet* TemplateEditorModel::shownSet() const {
    const auto& project = files_.project();
    if (!project) return nullptr;
    const auto set = project->sets.find(setName_);
    return set == project->sets.end() ? nullptr : &set->second;
}

// ---- Opening

std::unique_ptr<TemplateDocument> TemplateEditorModel::makeDocument() {
    // A seed under this file's id supplies the starting content of a template; without one the
    // document is made from the URL alone, and that may throw, which openDocument catches.
    const auto seed = templates_.templateSeeds().find(file_.id);
    auto document = seed != templates_.templateSeeds().end()
                        ? std::make_unique<TemplateDocument>(file_.url, seed->second)
                        : std::make_unique<TemplateDocument>(file_.url);
    // The document shares the store's undo manager, which is what lets changeSource put the edit
    // and the switch of the shown set into one step.
    document->setUndoManager(files_.undoManager());
    // Poses the template takes from the user's library travel into the project with it.
    document->willSave = [alive = QPointer<FilesEvents>(&files_.events()), files = &files_,
                          poses = &poses_](const Template& content) {
        // The files store is captured as a plain pointer; its events object, watched weakly, tells
        // whether that pointer may still be used.
        if (!alive) return;
        const auto copied =
            PoseLibrary::copyLibraryPoses(PoseLibrary::names(content), files->folder(), poses->poseLibrary());
        // The library is scanned again only when a pose was really copied.
        if (!copied.empty()) poses->rescanPoses();
    };
    return document;
}

// Does nothing once a document is open. After a failed read document_ stays null, so a later call
// tries again.
void TemplateEditorModel::openDocument() {
    if (document_) return;
    try {
        document_ = makeDocument();
    } catch (const std::exception& error) {
        assign(this, loadError_, std::optional<std::string>(plainText(error)), &TemplateEditorModel::loadErrorChanged);
        return;
    }
    // A successful try clears the error of an earlier one before listeners hear of the document.
    assign(this, loadError_, std::optional<std::string>(), &TemplateEditorModel::loadErrorChanged);
    emit documentChanged();
}

void TemplateEditorModel::load() {
    // The flag is set only after the document has opened, so later calls return here, while a
    // failed open leaves load free to run again.
    if (isShowing_) return;
    openDocument();
    if (!document_) return;
    isShowing_ = true;

    const Template& content = document_->content();
    const auto& project = files_.project();
    std::vector<std::string> names;
    if (project)
        for (const auto& [name, set] : project->sets) names.push_back(name);
    std::optional<std::string> preferred;
    std::string chosen;
    // A preferred set wins only if the project has it and it fits. Otherwise the template's own
    // source is taken unchecked, even if the project lacks it, and only a template without a
    // source gets a search.
    if (preferredSet && project && project->sets.contains(*preferredSet) &&
        fits(content, project->sets.at(*preferredSet))) {
        preferred = preferredSet;
        chosen = *preferredSet;
    } else if (content.sourceSet) {
        chosen = *content.sourceSet;
    } else {
        // The first fitting set wins, else the first set, else an empty name. With sets a and b
        // where only b fits, b is chosen; if neither fits, a is. The lambda reads project without
        // a check, which holds because names is empty when there is no project.
        const auto fitting = std::find_if(
            names.begin(), names.end(), [&](const std::string& name) { return fits(content, project->sets.at(name)); });
        chosen = fitting != names.end() ? *fitting : names.empty() ? std::string() : names.front();
    }
    // The preference counts for one load only.
    preferredSet.reset();
    setSetName(chosen);
    // Must follow the set's name, since it looks up the locales, devices and appearances of the
    // set named there.
    resetVariant();
    setSelectedFrame(DevelopmentHooks::initialFrame());
    // The window applies its remembered view here; a preferred set still wins over it.
    if (onLoad) onLoad();
    // The view applied by onLoad may name a locale, device or appearance that the set doesn't
    // have, so the variant is matched to the set once more.
    if (restoring) {
        restoring.reset();
        resetVariant();
    }
    if (preferred) show(*preferred);
    refresh(std::chrono::milliseconds(0));
}

// The signal goes out first, also when no render follows because the document, the set's name or
// the bundle is missing.
void TemplateEditorModel::refresh(std::chrono::milliseconds delay) {
    emit refreshRequested(delay);
    if (!document_ || setName_.empty()) return;
    auto bundle = files_.bundle();
    if (!bundle) return;
    PreviewController::Request request{
        std::move(*bundle), document_->content(), document_->url(), setName_, locale_, device_,
        appearance_,        previewScale()};
    preview_->render(std::move(request), delay);
}

double TemplateEditorModel::previewScale() const {
    // The magnification means nothing until the stage has laid out frames.
    const bool laidOut = stage_->surface() && !preview_->frames().empty();
    return PreviewController::scaleFor(laidOut ? std::optional<double>(stage_->magnification()) : std::nullopt);
}

void TemplateEditorModel::followZoom() {
    // A failed render shows its sentence, not the pictures; drawing again would fail again.
    if (preview_->frames().empty() || preview_->isRendering() || preview_->error()) return;
    // Zooming in past the pictures' scale draws them again at once; zooming out keeps them.
    if (previewScale() > preview_->frames().front().scale + 1e-9) refresh(std::chrono::milliseconds(0));
}

// ---- What is shown

void TemplateEditorModel::resetVariant() {
    // Each of the three values is checked on its own, so a switch of sets changes only what it
    // must: showing fr on an iPad, a set with en and de that has that iPad moves to en and keeps
    // the device. Without a shown set nothing changes.
    const CaptureSet* set = shownSet();
    if (!set) return;
    if (!has(set->locales, locale_)) setLocale(set->locales.empty() ? std::string() : set->locales.front());
    if (!has(set->devices, device_)) setDevice(set->devices.empty() ? std::string() : set->devices.front());
    if (!has(set->appearances, appearance_))
        setAppearance(set->appearances.empty() ? Appearance::light : set->appearances.front());
}

// A set with problems is refused silently and the old one stays; ask sourceProblems for the
// reasons. This asks for no render itself.
void TemplateEditorModel::show(const std::string& set) {
    if (!sourceProblems(set).empty()) return;
    setSetName(set);
    resetVariant();
    const CaptureSet* shown = shownSet();
    // The selection survives the switch only if the new set has a frame of the same name.
    if (selectedFrame_ && (!shown || !has(shown->frameNames(), *selectedFrame_))) setSelectedFrame(std::nullopt);
}

std::vector<std::string> TemplateEditorModel::sourceProblems(const std::string& set) const {
    const auto& project = files_.project();
    if (!project || !project->sets.contains(set))
        return {"The capture set \u201C" + set + "\u201D isn\u2019t in this project. Choose another source."};
    // Without a document there is nothing to check the set against, so any set in the project
    // passes.
    if (!document_) return {};
    std::vector<std::string> problems;
    const CaptureSet& found = project->sets.at(set);
    for (const Problem& problem : document_->content().check(found.frameNames(), found.devices))
        problems.push_back(PlainProblem::text(problem));
    return problems;
}

bool TemplateEditorModel::changeSource(const std::string& set) {
    if (isWritingAll_ || !document_ || !sourceProblems(set).empty()) return false;
    // Breaking the merge here and again after the edit keeps this change from joining the edits
    // before or after it, so it undoes alone.
    document_->breakMerge();
    files_.edit("Change Screenshot Source", [&] {
        Template content = document_->content();
        content.sourceSet = set;
        document_->setContent(std::move(content));
        // Called inside the edit so that the undo it registers belongs to the same step as the new
        // content.
        switchVisibleSource(set);
    });
    document_->breakMerge();
    refresh(std::chrono::milliseconds(0));
    return true;
}

// Registers its own reversal: going from a to b records a return to a, and running that comes
// through here again and records a return to b, so undo and redo both work. When the set is
// already shown, nothing is recorded.
void TemplateEditorModel::switchVisibleSource(const std::string& set) {
    if (set == setName_) return;
    const std::string old = setName_;
    show(set);
    if (UndoManager* undo = files_.undoManager())
        undo->registerUndo([self = QPointer<TemplateEditorModel>(this), old] {
            if (self) self->switchVisibleSource(old);
        });
}

// Sets the name directly instead of through show, so the set isn't checked first; if the project
// lacks it, resetVariant leaves the variant alone. The selection is cleared in either case.
void TemplateEditorModel::followSavedSource() {
    if (!document_ || !document_->content().sourceSet) return;
    setSetName(*document_->content().sourceSet);
    resetVariant();
    setSelectedFrame(std::nullopt);
}

// ---- Selection

std::vector<bool> TemplateEditorModel::joined() const {
    if (!document_) return {};
    std::vector<std::string> names;
    for (const RenderedFrame& frame : preview_->frames()) names.push_back(frame.name);
    const Template& content = document_->content();
    // The answer depends on the shown device, since a panorama is looked up by frame name and
    // device.
    return FrameHit::joined(names, [&](const std::string& name) { return content.panorama(name, device_); });
}

std::vector<QSizeF> TemplateEditorModel::frameSizes() const {
    return ListingGeometry::displayedSizes(preview_->frames(), displayScale);
}

// Only the horizontal position counts. The hit's index can be used on the preview's frames because
// the sizes were built from that same list in the same order. A click beside the frames leaves the
// selection alone; a click on the selected frame clears it.
void TemplateEditorModel::select(QPointF at) {
    const auto hit = ListingGeometry::of(frameSizes(), joined()).hit(at.x());
    if (!hit) return;
    const std::string& name = preview_->frames()[static_cast<std::size_t>(*hit)].name;
    setSelectedFrame(selectedFrame_ == name ? std::nullopt : std::optional<std::string>(name));
}

void TemplateEditorModel::moveSelection(FrameMove move) {
    const auto& frames = preview_->frames();
    // Stays empty when nothing is selected or the selected frame isn't among the preview's frames;
    // next and previous then go to the first frame.
    std::optional<int> current;
    for (std::size_t i = 0; i < frames.size() && selectedFrame_; ++i)
        if (frames[i].name == *selectedFrame_) {
            current = static_cast<int>(i);
            break;
        }
    if (const auto target = FrameMoves::index(move, current, static_cast<int>(frames.size()))) goTo(*target);
}

void TemplateEditorModel::go(const std::string& frame) {
    const auto& frames = preview_->frames();
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (frames[i].name == frame) return goTo(static_cast<int>(i));
}

// The index must lie within the preview's frames; both callers take it from that list.
void TemplateEditorModel::goTo(int index) {
    setSelectedFrame(preview_->frames()[static_cast<std::size_t>(index)].name);
    const QRectF rect = ListingGeometry::of(frameSizes(), joined()).frames[static_cast<std::size_t>(index)];
    stage_->reveal(rect.left(), rect.width());
}

// Spans the lowest to the highest position of the panorama's frames that the preview holds:
// positions 2, 3 and 4 give 02–04, and 2 and 4 alone give the same. None when the preview holds
// none of them.
std::optional<std::string> TemplateEditorModel::selectedPanorama() const {
    if (!document_ || !selectedFrame_) return std::nullopt;
    const auto panorama = document_->content().panorama(*selectedFrame_, device_);
    if (!panorama) return std::nullopt;
    std::optional<int> low;
    std::optional<int> high;
    for (const std::string& name : panorama->frames)
        for (const RenderedFrame& frame : preview_->frames())
            if (frame.name == name) {
                low = std::min(low.value_or(frame.position), frame.position);
                high = std::max(high.value_or(frame.position), frame.position);
                break;
            }
    if (!low) return std::nullopt;
    return QString::asprintf("%02d\u2013%02d", *low, *high).toStdString();
}

// Empty when the set is missing or its cells can't be listed. A cell without a record still adds
// an empty entry, so the entries keep step with the shown cells.
std::vector<std::optional<QDateTime>> TemplateEditorModel::captureDates() const {
    std::vector<std::optional<QDateTime>> dates;
    const auto& project = files_.project();
    if (!project || !project->sets.contains(setName_)) return dates;
    std::vector<Cell> cells;
    try {
        cells = project->cells(setName_, MatrixFilter{});
    } catch (const std::exception&) {
        return dates;
    }
    RunController& run = runs_.runController(setName_);
    for (const Cell& cell : cells) {
        if (cell.locale != locale_ || cell.deviceKey != device_ || cell.appearance != appearance_) continue;
        const auto& record = run.box(cell.id()).state().record;
        dates.push_back(record ? std::optional<QDateTime>(record->capturedAt) : std::nullopt);
    }
    return dates;
}

// ---- Render Listing

void TemplateEditorModel::writeAll(ChangedFile changed) {
    if (!document_ || isWritingAll_) return;
    auto bundle = files_.bundle();
    if (!bundle) return;
    if (std::optional<std::string> refused = files_.folderRefusal()) return finishWriting(std::move(refused), false);
    // Refuses a template that is new or whose file name differs from its name, such as one named
    // spring still stored as listing.json, because its file isn't in its final place until the
    // project is saved.
    for (const auto& entry : templates_.templates())
        if (entry.id == file_.id && (entry.isNew || entry.url.stem().string() != entry.name))
            return finishWriting("Save first: " + entry.name + " is written to templates when the project's saved.",
                                 false);
    if (!files_.pendingRenames().isEmpty())
        return finishWriting("Save first: renames move captures when you save.", false);
    if (document_->isDirty()) {
        try {
            document_->save(changed);
        } catch (const ProjectFileChanged& refused) {
            // Returning after the question leaves the writing flag unset, so the answer can call
            // writeAll again. That call repeats every check from the top, this time with leave to
            // replace the file.
            if (!onChangedFile) return finishWriting(refused.description(), false);
            onChangedFile(refused.description(), [self = QPointer<TemplateEditorModel>(this)] {
                if (self) self->writeAll(ChangedFile::replace);
            });
            return;
        } catch (const std::exception& error) {
            return finishWriting(plainText(error), false);
        }
    }
    // Set only after all checks and the save have passed; from here on, a second writeAll and
    // changeSource are refused until finishWriting clears it.
    setWritingAll(true);
    // Counted, so quitting asks first and stops it, until its thread is done.
    auto stop = std::make_shared<std::stop_source>();
    std::shared_ptr<void> work = runs_.beginEngineWork(EngineWork::render, [stop] { stop->request_stop(); });
    QPointer<RunsEvents> store(&runs_.events());
    // It holds the framed folder's lock, maybe for minutes: a thread of its own.
    std::thread([self = QPointer<TemplateEditorModel>(this), bundle = std::move(*bundle),
                 content = document_->content(), url = document_->url(), set = setName_, stop, store,
                 work = std::move(work)]() mutable {
        EngineRuns::Entry counted;
        std::string result;
        bool finished = false;
        // The runner works on the thread's own captures and reads no member of the model, which
        // may change or go away during the render.
        RenderRunner runner{bundle, content, url, [](const std::string&) {}};
        runner.cancellation = Cancellation(stop->get_token());
        // Two layers, because errors are worded differently: a failure to prepare goes through
        // plainText, one while running through PlainTemplateProblem.
        try {
            runner.prepare(set);
            try {
                const RenderSummary summary = runner.run(set, MatrixFilter{});
                result = std::to_string(summary.rendered()) + " rendered, " + std::to_string(summary.failed()) +
                         " failed, into " + RenderRunner::framedFolder(set, url) + ".";
                // Finished means the run came to its end, not that each picture succeeded: 3
                // rendered, 1 failed still shows under the title Rendered.
                finished = true;
            } catch (const std::exception& error) {
                result = PlainTemplateProblem::textOf(error);
            }
        } catch (const std::exception& error) {
            result = plainText(error);
        }
        // Posted to the application object, which serves as the target even if the model has gone;
        // whether the model still exists is checked on the main thread, just before use.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [self, result, finished] {
                    if (self) self->finishWriting(result, finished);
                },
                Qt::QueuedConnection);
        // The count goes on the main thread, where the store keeps it.
        if (store) onMainThread(store.data(), [work = std::exchange(work, nullptr)] {});
    }).detach();
}

// The common end of refusals and renders alike; after a refusal the writing flag was never set and
// clearing it changes nothing.
void TemplateEditorModel::finishWriting(std::optional<std::string> result, bool finished) {
    setWritingAll(false);
    // A new sentence of the same text still shows its alert again.
    if (writeResult_ == result) setWriteResult(std::nullopt);
    // Comes after the reset above, which would turn the flag off again, and before the result is
    // assigned, so that whoever reacts to the result reads the right title.
    writeFinished_ = finished;
    assign(this, writeResult_, std::move(result), &TemplateEditorModel::writeResultChanged);
}

}  // namespace veltrix::ui
