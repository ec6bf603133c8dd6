// The journalled save and revert: every file change of a save goes through
// one journal, which rolls back on the first failure, so the disk and the
// store end as they were; only a committed save changes what the store
// takes as saved.

#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectStore/ProjectStoreFaces.h"
#include "VeltrixUI/ProjectStore/TemplateDocument.h"

#include "VeltrixKit/Core/FileErrorText.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/InterruptedSave.h"
#include "VeltrixKit/Records/RenameJournal.h"
#include "VeltrixUI/RunControl/LastRun.h"
#include "VeltrixUI/RunControl/LeaseWatcher.h"
#include "VeltrixUI/RunControl/ManifestWatcher.h"
#include "VeltrixUI/RunControl/RunAttention.h"
#include "VeltrixUI/RunControl/RunController.h"

#include <algorithm>

namespace veltrix::ui {

namespace fs = std::filesystem;

// Adds nothing to the plan it derives from. It gives the class a nested name that its header can
// declare without the full definition.
struct ProjectStore::TemplatePlan : ui::TemplatePlan {};

namespace {

// Gathers what the template steps of a save work from. Without a bundle there are no listings;
// with one they carry the output root and the names of all sets.
TemplateState templateState(const fs::path& folder, const std::vector<TemplateEntry>& entries,
                            const IdMap<fs::path>& disk, IdMap<Template>& seeds,
                            const ProjectStore::TemplateContent& open, const std::optional<ProjectBundle>& bundle) {
    std::optional<Listings> listings;
    if (bundle) {
        listings = Listings{bundle->outputRoot(), {}};
        for (const auto& [set, content] : bundle->project.sets) listings->sets.push_back(set);
    }
    return {folder, entries, disk, seeds, open, std::move(listings)};
}

}  // namespace

// Planning is const, so the store's own seeds cannot be passed where a mutable map is asked for;
// an empty throwaway map takes their place.
ProjectStore::TemplatePlan ProjectStore::templatePlan() const {
    IdMap<Template> unused;
    return {ProjectSave::templatePlan(
        templateState(folder_, templateEntries_, templateDisk_, unused, openTemplateContent, bundle()))};
}

// A plan that cannot be made counts as moving nothing, so this question does not throw.
bool ProjectStore::templateFilesMove() const {
    try {
        return templatePlan().movesFiles();
    } catch (const std::exception&) {
        return false;
    }
}

void ProjectStore::copyStates(RenameJournal& journal) { ProjectSave::copyStates(folder_, working_, journal); }

// A trash function set on the store wins; otherwise discarded files go to the trash of saveFiles,
// the same object the journal works with.
ProjectStore::SavedTemplates ProjectStore::saveTemplates(const TemplatePlan& plan, const Documents& documents,
                                                         RenameJournal& journal) {
    const Trash discard =
        trash ? trash : Trash([files = saveFiles](const fs::path& item) { return files->trash(item); });
    return ProjectSave::saveTemplates(
        plan, documents,
        templateState(folder_, templateEntries_, templateDisk_, templateSeeds_, openTemplateContent, bundle()), discard,
        journal);
}

// Must follow saveTemplates, whose placed paths it takes. It passes no bundle, so the state it
// hands on has no listings.
std::vector<std::string> ProjectStore::copyLibraryPoses(const Documents& documents, const IdMap<fs::path>& placed,
                                                        RenameJournal& journal) {
    return ProjectSave::copyLibraryPoses(
        documents, placed,
        templateState(folder_, templateEntries_, templateDisk_, templateSeeds_, openTemplateContent, std::nullopt),
        poseLibraryFolder, journal);
}

// Runs in three stages: checks that throw before this save's journal exists, then the writes
// inside it, then the store's own state after the commit. Keep new checks above the journal and
// new state changes below the commit. With no project, or none saved before, it does nothing.
ProjectStore::SavedTemplates ProjectStore::save(const Documents& documents, ChangedFile changed) {
    if (!working_.project || !saved_) return {};
    // Its files would land in a new folder at the old path, or in another one.
    if (!checkFolder()) throw PlainMessage(DiskMarks::folderGone(folder_));
    if (std::vector<std::string> messages = problems(); !messages.empty())
        throw VeltrixError::invalidProject(std::move(messages));
    // Another process's save, killed part-way, is put right first; one that
    // cannot be is never written over.
    if (const auto repair = repairInterruptedSave(false); repair.outcome == InterruptedSave::Repair::Outcome::kept)
        throw RecordFileError(repair.sentence().value_or(repair.journal.string()));
    const TemplatePlan plan = templatePlan();
    // A copy from before the writes, because the names on disk are updated further down and
    // settleRenamedRuns still needs to know what was renamed.
    const PendingRenames pending = pending_;
    // A save that touches templates alone leaves project.json as it is. A waiting rename or state
    // copy forces the write even when the project compares equal.
    const bool writesProject = !sameProject(*working_.project, saved_->project) || !pending.isEmpty() ||
                               !working_.identity.stateCopies.empty();
    const fs::path projectFile = saved_->root / std::string(ProjectBundle::fileName);
    if (writesProject) {
        if (DiskMarks::isLink(projectFile)) throw PlainMessage(DiskMarks::linkAtSave(projectFile));
        // What another program wrote since the load or the last save is not
        // written over unless the user says so.
        if (changed == ChangedFile::refuse && DiskMarks::file(projectFile) != fileMark_)
            throw ProjectFileChanged(projectFile);
    }
    // Nor what it wrote into an edited template this save writes.
    if (changed == ChangedFile::refuse)
        for (const auto& [id, document] : documents)
            if (document && document->isDirty() && templateDisk_.contains(id)) document->refuseIfChanged();

    RenameJournal journal(saveFiles);
    const std::optional<ProjectBundle> current = bundle();
    // The log on disk is what repairInterruptedSave works from if this process dies before the
    // commit.
    journal.keepLog(InterruptedSave::logFile(folder_), saved_->root, current ? current->outputRoot() : saved_->root);
    PendingRenames::FrameNames renamed;
    SavedTemplates result;
    std::vector<std::string> copiedPoses;
    QByteArray written;
    try {
        if (writesProject) {
            if (current && !pending.isEmpty()) {
                std::vector<std::string> sets;
                for (const auto& [set, content] : working_.project->sets) sets.push_back(set);
                // Hands back the frame names it moved, which the disk names need after the commit.
                renamed = pending.apply(current->outputRoot(), sets, journal);
            }
            copyStates(journal);
        }
        result = saveTemplates(plan, documents, journal);
        copiedPoses = copyLibraryPoses(documents, result.placed, journal);
        if (writesProject) {
            written = working_.project->encoded();
            // project.json goes last, after the renamed, copied and template files it may refer
            // to. The bytes are kept for the mark taken after the commit.
            journal.wrote(written, projectFile);
        }
    } catch (...) {
        journal.rollBack();
        throw;
    }
    journal.commit();
    if (!copiedPoses.empty()) rescanPoses();

    if (writesProject) {
        // Taken from the bytes just written, not read back, so this save does not look like
        // another program's change, while a real one straight after it still does.
        fileMark_ = DiskMarks::of(written);
        setSaved(ProjectBundle{saved_->root, *working_.project});
        DiskNames names = disk_;
        names.displaced(renamed, working_);
        names.saved(working_);
        setDisk(std::move(names));
        // The copies are done, so the list is emptied. This is kept out of the undo history, since
        // it is no edit of the user's and undoing it would bring finished copies back.
        projectUndo_.withoutRecording([&] {
            Working copied = working_;
            copied.identity.stateCopies.clear();
            setWorking(std::move(copied));
        });
        shownRenames_ = {};
        settleRenamedRuns(pending);
    }

    // Built aside and set once. With A and B on disk, B removed and C placed, the result is A and
    // C.
    IdMap<fs::path> files = templateDisk_;
    for (const auto& removal : plan.removed) files.erase(removal.id);
    const auto added = [&](const QUuid& id) {
        return std::any_of(plan.added.begin(), plan.added.end(), [&](const auto& a) { return a.id == id; });
    };
    for (const auto& [id, url] : result.placed) {
        files[id] = url;
        // A new template needs its seed just until it has a file of its own.
        if (added(id)) templateSeeds_.erase(id);
    }
    setTemplateDisk(std::move(files));
    return result;
}

// Moves the runs over to the saved names. The map goes from the new name to the old one;
// controllers and watchers under the old name are dropped, and those left are loaded again.
void ProjectStore::settleRenamedRuns(const PendingRenames& renames) {
    const std::optional<ProjectBundle> current = bundle();
    if (renames.isEmpty() || !current) return;
    if (attention_) LastRun::follow(renames.sets, folder_, attention_->defaults());
    for (const auto& [now, before] : renames.sets) {
        if (auto found = runs_.find(before); found != runs_.end()) {
            // The callback is cleared and attention_ told to forget the controller before it is
            // destroyed, so neither is left working with one that is gone.
            found->second->onFinished = nullptr;
            if (attention_) attention_->forget({found->second.get()});
            runs_.erase(found);
        }
        watchers_.erase(before);
    }
    for (auto& [set, controller] : runs_) {
        if (!working_.project->sets.contains(set)) continue;
        // Loaded with no renames, as the names on disk now match the project's.
        controller->load(set, *current, PendingRenames{});
        watchManifest(set);
    }
}

bool ProjectStore::projectFileChanged() const {
    if (!saved_) return false;
    return DiskMarks::file(folder_ / std::string(ProjectBundle::fileName)) != fileMark_;
}

// Takes over what another program wrote, but just when no unsaved edit, run or recording would be
// disturbed. A sentence comes back when the file cannot be read; nullopt covers both nothing to do
// and a project taken.
std::optional<std::string> ProjectStore::followProjectFile() {
    if (!saved_ || isDirty() || isAnyRunActive() || recorder_ || !projectFileChanged() || !checkFolder())
        return std::nullopt;
    const fs::path file = folder_ / std::string(ProjectBundle::fileName);
    // The mark is read before the load. If the file is written in between, the older mark no
    // longer matches and the next look takes it up again.
    const std::optional<std::string> onDisk = DiskMarks::file(file);
    std::optional<ProjectBundle> theirs;
    try {
        if (DiskMarks::isLink(file)) throw PlainMessage(DiskMarks::linkAtOpen(file));
        theirs = ProjectBundle::load(folder_.string());
    } catch (const fs::filesystem_error& error) {
        return DiskMarks::unreadableFromAnother(fileErrorSentence(error));
    } catch (const std::exception& error) {
        // Maybe half written: a later change may mend it, and is taken then.
        return DiskMarks::unreadableFromAnother(error.what());
    }
    adopt(std::move(*theirs), DiskMarks::folder(folder_), onDisk);
    if (const std::optional<ProjectBundle> current = bundle()) reloadShownRuns(*current, pending_);
    setOutsideChange(DiskMarks::takenFromAnother());
    return std::nullopt;
}

void ProjectStore::setOutsideChange(std::optional<std::string> sentence) {
    assign(&faces_->files.events(), outsideChange_, std::move(sentence), &FilesEvents::outsideChangeChanged);
}

// Goes back to what is on disk for the project and the template list alike.
void ProjectStore::revert() {
    if (!saved_) return;
    // Another program's project.json, when there is one that reads; else the saved project.
    const fs::path file = folder_ / std::string(ProjectBundle::fileName);
    const std::optional<std::string> onDisk = DiskMarks::file(file);
    std::optional<ProjectBundle> theirs;
    if (onDisk && onDisk != fileMark_ && checkFolder()) {
        try {
            // A failed load leaves theirs empty, which leads to the saved project below.
            theirs = ProjectBundle::load(folder_.string());
        } catch (const std::exception&) {}
    }
    if (theirs) {
        adopt(std::move(*theirs), DiskMarks::folder(folder_), onDisk);
        if (const std::optional<ProjectBundle> current = bundle()) reloadShownRuns(*current, pending_);
    } else {
        setProject(saved_->project);
    }
    // The list is rebuilt from the files known on disk, so unsaved additions, removals and renames
    // fall away. Each name is the file's stem: "Welcome.html" gives "Welcome". Entries with equal
    // names keep the map's order.
    std::vector<TemplateEntry> entries;
    for (const auto& [id, url] : templateDisk_) entries.push_back({id, url.stem().string()});
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    setTemplateEntries(std::move(entries));
}

}  // namespace veltrix::ui
