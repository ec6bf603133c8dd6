/*
 * Takes one pose import from the scan to the last install. start() hands the sources to the engine
 * and scanned() turns the candidates into editable rows; importChosen() checks names and clashes,
 * then installNext() installs the ticked rows one at a time, each engine callback starting the
 * next. Callbacks carry a QPointer and the loop_ value of their run, so a result for a deleted
 * model or an older run is dropped. finish() reports once, whether the list ran out or cancel()
 * ended it.
 */
#include "VeltrixUI/PoseImport/PoseImportModel.h"

#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Render/Poses/Pose.h"
#include "VeltrixUI/Support/Observed.h"
#include "VeltrixUI/Support/UserDefaults.h"

#include <QPointer>

#include <algorithm>

namespace veltrix::ui {
namespace fs = std::filesystem;

Points PoseImportModel::Row::detected() const { return candidate.detection ? candidate.detection->corners : Points{}; }

std::optional<Points> PoseImportModel::Row::corrected() const {
    // An exact comparison is enough: scanned() starts the corners as a copy of the detected ones,
    // so they differ only after an edit.
    if (corners == detected()) return std::nullopt;
    return corners;
}

PoseImportModel::PoseImportModel(std::vector<fs::path> sources, fs::path projectRoot, fs::path library,
                                 PoseImporter::Discard discard, UserDefaults& defaults,
                                 std::shared_ptr<PoseImportEngine> engine, QObject* parent)
    : QObject(parent),
      sources_(std::move(sources)),
      projectRoot_(std::move(projectRoot)),
      library_(std::move(library)),
      discard_(std::move(discard)),
      defaults_(defaults),
      engine_(engine ? std::move(engine) : std::make_shared<PoseImporterEngine>()) {
    // Any other stored value, or none, leaves the project as destination.
    if (defaults_.string(destinationKey) == "library") destination_ = Destination::library;
}

// Stops a scan still running. An install can't be called back this way; its callback finds the
// QPointer null instead.
PoseImportModel::~PoseImportModel() { engine_->cancelScan(); }

fs::path PoseImportModel::folder(Destination destination) const {
    return destination == Destination::library ? library_ : projectRoot_ / "poses";
}

// Built anew for each engine call. It stays the same through a run of installs because
// setDestination() does nothing while importing.
PoseImportEngine::Target PoseImportModel::target() const { return {folder(destination_), discard_}; }

// ---- Scanning

void PoseImportModel::start() {
    QPointer<PoseImportModel> self(this);
    const int loop = ++loop_;
    engine_->scan(sources_, target(), [self, loop](PoseImportEngine::ScanResult result) {
        if (self && self->loop_ == loop && !self->cancelled_) self->scanned(std::move(result));
    });
}

void PoseImportModel::scanned(PoseImportEngine::ScanResult result) {
    if (auto* error = std::get_if<std::string>(&result)) {
        const std::string items = text::joined(sources_, ", ", [](const fs::path& source) {
            // A path ending in a slash has no filename, so "/tmp/Frames/" is named by its parent
            // path's last part, "Frames".
            return (source.has_filename() ? source.filename() : source.parent_path().filename()).string();
        });
        skipped_ = {PoseSkip{items, *error}};
        emit skippedChanged();
    } else {
        // Kept for the model's life, as staging() shares the scan's folder from here; the rows
        // therefore copy the candidates.
        scan_ = std::move(std::get<PoseScan>(result));
        std::vector<Row> rows;
        for (const PoseCandidate& candidate : scan_->candidates) {
            // Only confident candidates start ticked; a doubtful one waits for the user.
            Row row{candidate, candidate.name, candidate.isConfident(), {}};
            row.corners = row.detected();
            rows.push_back(std::move(row));
        }
        rows_ = std::move(rows);
        emit rowsChanged();
        assign(this, skipped_, scan_->skipped, &PoseImportModel::skippedChanged);
    }
    setPhase(Phase::ready);
}

// ---- Rows

const PoseImportModel::Row* PoseImportModel::row(const std::string& id) const {
    const auto it = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.id() == id; });
    // The pointer goes into rows_, so it is good only until a row is erased or the rows are
    // refilled.
    return it == rows_.end() ? nullptr : &*it;
}

void PoseImportModel::setRow(const Row& row) {
    const auto it = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.id() == row.id(); });
    if (it == rows_.end()) return;
    // An edit that changes nothing emits nothing. The candidate is neither compared nor copied:
    // only name, tick and corners can be edited.
    if (it->name == row.name && it->included == row.included && it->corners == row.corners) return;
    it->name = row.name;
    it->included = row.included;
    it->corners = row.corners;
    emit rowChanged(QString::fromStdString(row.id()));
}

std::vector<PoseImportModel::Row> PoseImportModel::chosen() const {
    std::vector<Row> out;
    std::copy_if(rows_.begin(), rows_.end(), std::back_inserter(out), [](const Row& r) { return r.included; });
    return out;
}

void PoseImportModel::setDestination(Destination destination) {
    // finish() reports one destination for all names, so it can't change once a pose has gone in.
    if (phase_ == Phase::importing || !imported_.empty()) return;
    assign(this, destination_, destination, &PoseImportModel::destinationChanged);
    defaults_.set(destinationKey, rawValue(destination));
}

void PoseImportModel::setReplacing(std::optional<std::vector<std::string>> names) {
    assign(this, replacing_, std::move(names), &PoseImportModel::replacingChanged);
}

void PoseImportModel::setPhase(Phase phase) { assign(this, phase_, phase, &PoseImportModel::phaseChanged); }

void PoseImportModel::setProblem(std::optional<std::string> problem) {
    assign(this, problem_, std::move(problem), &PoseImportModel::problemChanged);
}

// ---- Names

bool PoseImportModel::isTaken(const std::string& name) const {
    // With an error code, a folder that can't be looked at counts as having no such pose instead
    // of throwing.
    std::error_code error;
    return fs::exists(folder(destination_) / name / fs::path(Pose::fileName), error);
}

std::optional<PoseLibrary::Source> PoseImportModel::takesPlaceOf(const std::string& name) const {
    // Only a name that is one folder's can name a pose anywhere.
    if (name.empty() || name == "." || name == ".." || fs::path(name).filename() != name || isTaken(name))
        return std::nullopt;
    std::error_code error;
    const auto has = [&](const fs::path& folder) {
        return fs::exists(folder / name / fs::path(Pose::fileName), error);
    };
    // The nearest one wins: with "desk" in both the library and the built-in folder, a project
    // import reports the library's.
    if (destination_ == Destination::project && has(library_)) return PoseLibrary::Source::library;
    if (builtInFolder && has(*builtInFolder)) return PoseLibrary::Source::builtIn;
    return std::nullopt;
}

std::optional<std::string> PoseImportModel::nameProblem() const {
    std::vector<std::string> names;
    for (const Row& row : chosen()) names.emplace_back(text::trimmedOfTypedSpaces(row.name));
    for (const std::string& name : names) {
        if (PoseImporter::isValidName(name)) continue;
        if (name.empty()) return "A pose needs a name.";
        return "\u201C" + name + "\u201D can't be a pose's name: use letters, digits, - and _.";
    }
    // Names are compared in lower case, since a file system that ignores case would give "Desk"
    // and "desk" one folder. The message quotes the later of the two.
    std::vector<QString> seen;
    for (const std::string& name : names) {
        const QString lower = QString::fromStdString(name).toLower();
        if (std::find(seen.begin(), seen.end(), lower) != seen.end())
            return "Two poses are called \u201C" + name + "\u201D.";
        seen.push_back(lower);
    }
    return std::nullopt;
}

// ---- Installing

void PoseImportModel::importChosen(bool replace) {
    const std::vector<Row> list = chosen();
    if (phase_ != Phase::ready || list.empty() || nameProblem()) return;
    std::vector<std::string> taken;
    for (const Row& row : list)
        if (isTaken(row.name)) taken.push_back(row.name);
    // The first call stops here with the question in replacing_ and installs nothing; a call with
    // `replace` set goes past it.
    if (!taken.empty() && !replace) {
        setReplacing(std::move(taken));
        return;
    }
    setReplacing(std::nullopt);
    setProblem(std::nullopt);
    setPhase(Phase::importing);
    cancelled_ = false;
    installNext(list, 0, replace, ++loop_);
}

// The list is a copy taken when the import began, so later edits to the rows don't reach it. Say
// three are chosen and cancel() comes during the second: that install still ends and is recorded,
// then the call with next = 2 sees cancelled_ and finishes with two names.
void PoseImportModel::installNext(std::vector<Row> list, std::size_t next, bool replace, int loop) {
    if (cancelled_ || next == list.size()) {
        setPhase(Phase::ready);
        finish();
        return;
    }
    const Row& row = list[next];
    QPointer<PoseImportModel> self(this);
    engine_->install(row.candidate, std::string(text::trimmedOfTypedSpaces(row.name)), row.corrected(), replace,
                     target(), [self, list, next, replace, loop](PoseImportEngine::Installed result) {
                         if (!self || self->loop_ != loop) return;
                         const PoseCandidate& candidate = list[next].candidate;
                         // A failure ends the run but keeps what went in. Those rows are already
                         // gone, so importing again takes only the remaining ones.
                         if (!result.name) {
                             self->setPhase(Phase::ready);
                             self->setProblem(candidate.label + ": " + result.error);
                             return;
                         }
                         self->imported_.push_back(*result.name);
                         emit self->importedChanged();
                         // Looked up by id, as earlier erasures have shifted the positions in
                         // rows_. `candidate` belongs to the callback's own list and stays
                         // readable after the erase.
                         const auto it = std::find_if(self->rows_.begin(), self->rows_.end(),
                                                      [&](const Row& r) { return r.id() == candidate.id; });
                         if (it != self->rows_.end()) {
                             self->rows_.erase(it);
                             emit self->rowRemoved(QString::fromStdString(candidate.id));
                         }
                         self->installNext(list, next + 1, replace, loop);
                     });
}

// ---- Finishing

void PoseImportModel::finish() {
    if (isFinished_) return;
    // Set before the call, so a cancel() from within `finished` doesn't report again.
    isFinished_ = true;
    finished(imported_, destination_);
}

void PoseImportModel::cancel() {
    cancelled_ = true;
    engine_->cancelScan();
    // While importing, installNext() finishes once the running install has ended, so its pose is
    // still reported.
    if (phase_ != Phase::importing) finish();
}

}  // namespace veltrix::ui
