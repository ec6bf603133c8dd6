/*
 * Works out what the source chooser lists and whether the picked set can be used. The rows come
 * from the project alone, while the verdict asks the editor model for the problems of that source.
 * The title and note depend only on whether the problem list is empty, so they agree with it.
 */
#include "VeltrixUI/TemplateDesign/SourceChoice.h"

#include "VeltrixKit/Project/Project.h"
#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"

namespace veltrix::ui {

std::vector<SourceChoice::Row> SourceChoice::rows(const std::string& source, const std::optional<Project>& project) {
    std::vector<Row> rows;
    // Gives the current source a row even when the project lacks it; the row keeps the raw name
    // beside the text shown.
    if (!project || !project->sets.contains(source))
        rows.push_back(
            {source.empty() ? QString("Choose a set") : QString::fromStdString(source) + " (missing)", source});
    if (project)
        for (const auto& [name, set] : project->sets) rows.push_back({QString::fromStdString(name), name});
    return rows;
}

SourceChoice SourceChoice::of(const TemplateEditorModel& model, const std::string& source) {
    SourceChoice choice;
    choice.problems = model.sourceProblems(source);
    std::optional<std::string> recorded;
    if (const TemplateDocument* document = model.document()) recorded = document->content().sourceSet;
    // Both must match: a set that is already shown but not recorded in the document still counts
    // as a change.
    const bool nothingChanges = source == model.setName() && recorded == source;
    // Needs an open document, a source without problems, a real change and no write of everything
    // in progress.
    choice.useEnabled = model.document() && choice.problems.empty() && !nothingChanges && !model.isWritingAll();
    return choice;
}

QString SourceChoice::verdictTitle(const SourceChoice& choice) {
    return choice.problems.empty() ? "This set has the screens and device settings the template needs."
                                   : "This source doesn\u2019t fit this template.";
}

QString SourceChoice::verdictNote(const SourceChoice& choice) {
    return choice.problems.empty() ? QString() : "Choose a compatible set. The current source stays unchanged.";
}

QString SourceChoice::rowSetName(const TemplateEditorModel& model) {
    return model.setName().empty() ? "Choose a capture set" : QString::fromStdString(model.setName());
}

std::optional<QString> SourceChoice::rowProblem(const TemplateEditorModel& model) {
    const auto problems = model.sourceProblems(model.setName());
    if (problems.empty()) return std::nullopt;
    // Only the first problem is given, as the row has one line for it.
    return QString::fromStdString(problems.front());
}

}  // namespace veltrix::ui
