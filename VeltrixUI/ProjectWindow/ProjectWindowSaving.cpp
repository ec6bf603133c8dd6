// Saving and reverting from the window: the store's working copy and the
// template documents open in this window's editors, which keep their own
// saved copies.

#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"

#include "VeltrixKit/Core/Text.h"
#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/Support/Bidi.h"
#include "VeltrixUI/Support/PlainProblem.h"
#include "VeltrixUI/Support/TypingInProgress.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"

#include <algorithm>

namespace veltrix::ui {
namespace {

// Saves the project and the open template documents as one action, and reverts them as one. A save
// takes in pending typing, drops the earlier changed-file question, stops on any problem, and asks
// the edited documents about changed files before the first write. The store then writes the
// project, the window follows templates that moved, and documents still edited write themselves. A
// changed file ends in a question that saveAnyway() answers, while other errors end in a save
// failure.
std::string lines(const std::vector<std::string>& sentences) { return text::joined(sentences, "\n"); }

}  // namespace

bool ProjectWindowModel::hasUnsavedChanges() const {
    if (store_.isDirty()) return true;
    const auto documents = openDocuments();
    return std::any_of(documents.begin(), documents.end(), [](const TemplateDocument* d) { return d->isDirty(); });
}

// Empty when the store is clean, so edits made only in template documents are never held up by the
// project's problems.
std::vector<std::string> ProjectWindowModel::saveProblems() const {
    if (!store_.isDirty()) return {};
    std::vector<std::string> problems;
    for (const Problem& problem : store_.foundProblems()) problems.push_back(PlainProblem::text(problem));
    // A run holds up a save only if captures would be renamed under it; other edits can be saved
    // while it goes on.
    const bool renames = !store_.pendingRenames().isEmpty();
    if (store_.isAnyRunActive() && renames)
        problems.push_back("Save once the run has finished: a rename moves captures.");
    const bool rendering = std::any_of(templateModels_.begin(), templateModels_.end(),
                                       [](const auto& entry) { return entry.second->isWritingAll(); });
    // A render is held to more than a run is: template files that move count here, even with no
    // pending renames.
    if (rendering && (renames || store_.templateFilesMove()))
        problems.push_back("Save once the render has finished: a rename moves its listing.");
    return problems;
}

bool ProjectWindowModel::saveAll() { return save(ProjectStore::ChangedFile::refuse); }

bool ProjectWindowModel::saveAnyway() {
    // The waiting action is taken out before it is called, so it runs once and can leave a new one
    // behind. Without one, the whole save is repeated, this time replacing changed files.
    if (auto anyway = std::exchange(afterChangedFile_, nullptr)) {
        anyway();
        return true;
    }
    return save(ProjectStore::ChangedFile::replace);
}

// Returns true also when nothing was edited. On false, the window has been given a message or a
// question.
bool ProjectWindowModel::save(ProjectStore::ChangedFile changed) {
    TypingInProgress::commit();
    setChangedFile(std::nullopt);
    if (const auto problems = saveProblems(); !problems.empty()) {
        setSaveError(lines(problems));
        return false;
    }
    try {
        // Asked before anything is written, so a refusal leaves every file as it was.
        if (changed == ProjectStore::ChangedFile::refuse)
            for (TemplateDocument* document : openDocuments())
                if (document->isDirty()) document->refuseIfChanged();
        if (store_.isDirty()) {
            // Keyed by the same ids as templateModels_; editors that have no document are left
            // out.
            ProjectStore::Documents documents;
            for (const auto& [id, editor] : templateModels_)
                if (TemplateDocument* document = editor->document()) documents[id] = document;
            const auto saved = store_.save(documents, changed);
            followMovedTemplates(saved.placed, saved.written);
        }
        // The list is asked for again, since the store's save was handed these documents too. Only
        // those still edited are written here.
        for (TemplateDocument* document : openDocuments())
            if (document->isDirty()) document->save(changed);
    } catch (const ProjectFileChanged& refused) {
        // Nothing was written: the user decides, in the window's question.
        askOverChangedFile(refused.description());
        return false;
    } catch (const std::exception& error) {
        setSaveFailure(failedSave("The project", error, store_.folder()));
        return false;
    }
    return true;
}

void ProjectWindowModel::revertAll() {
    // A step of its own even right after an edit, so one Undo brings the
    // edits back rather than merging the revert into the last of them.
    const auto documents = openDocuments();
    // The list is taken once, so the documents named to the step are exactly those reverted inside
    // it.
    namedStep("Revert to Saved", documents, [&] {
        store_.revert();
        for (TemplateDocument* document : documents) document->revert();
    });
}

// False as well when the template has no open editor, or its editor has no document.
bool ProjectWindowModel::templateIsEdited(const std::string& templateName) const {
    const auto editors = openTemplateModels();
    const auto found = editors.find(templateName);
    return found != editors.end() && found->second->document() && found->second->document()->isDirty();
}

// Throws for a template that is new or whose rename isn't written yet: one named Hero in a file
// whose stem is still Cover is refused. A name the store doesn't know passes this check.
void ProjectWindowModel::saveTemplateIfEdited(const std::string& templateName, ProjectStore::ChangedFile changed) {
    if (const auto file = store_.templateNamed(templateName);
        file && (file->isNew || file->url.stem().string() != file->name))
        throw PlainMessage("Save first: " + Bidi::isolated(templateName) + " hasn't been written to templates yet.");
    // at() can't miss here, because templateIsEdited() has just found the editor and its document.
    if (templateIsEdited(templateName)) openTemplateModels().at(templateName)->document()->save(changed);
}

}  // namespace veltrix::ui
