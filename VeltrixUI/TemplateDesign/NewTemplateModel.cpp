/*
 * Keeps what the user enters for a new template and works out the first reason it cannot be
 * created yet. The constructor fills in the source and then a name built from it; after that each
 * changes through its own setter, so picking another source leaves the name alone. The sets are
 * read from the working project at every call, and a change there is only passed on as a signal.
 */
#include "VeltrixUI/TemplateDesign/NewTemplateModel.h"

#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/TemplatesStore.h"
#include "VeltrixUI/Support/Observed.h"
#include "VeltrixUI/Values/EditableKind.h"

namespace veltrix::ui {

NewTemplateModel::NewTemplateModel(FilesStore& files, TemplatesStore& templates, std::optional<std::string> current,
                                   QObject* parent)
    : QObject(parent), files_(files), templates_(templates), current_(std::move(current)) {
    const std::vector<std::string> all = sets();
    source_ = current_ ? *current_ : all.empty() ? std::string() : all.front();
    // A source of "home" asks for a free name based on "home-listing".
    name_ =
        templates_.freeName(source_.empty() ? "untitled-template" : source_ + "-listing", EditableKind::templateFile);
    connect(&files_.events(), &FilesEvents::workingChanged, this, &NewTemplateModel::setsChanged);
}

void NewTemplateModel::setName(std::string name) {
    assign(this, name_, std::move(name), &NewTemplateModel::nameChanged);
}

void NewTemplateModel::setSource(std::string source) {
    assign(this, source_, std::move(source), &NewTemplateModel::sourceChanged);
}

std::vector<std::string> NewTemplateModel::sets() const {
    std::vector<std::string> names;
    if (const auto& project = files_.project())
        for (const auto& [name, set] : project->sets) names.push_back(name);
    return names;
}

std::optional<std::string> NewTemplateModel::problem() const {
    if (auto problem = templates_.nameProblem(EditableKind::templateFile, name_)) return problem;
    const auto& project = files_.project();
    // source_ is not reset when the sets change, so it can still name one that has left the
    // project.
    if (!project || !project->sets.contains(source_))
        return "Choose a capture set for this template\u2019s screenshots.";
    return std::nullopt;
}

}  // namespace veltrix::ui
