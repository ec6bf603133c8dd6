#pragma once
// The screenshot source chooser's rows and verdict, and the source row's
// lines, from the editor model and the working project.

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace veltrix {
struct Project;
}

namespace veltrix::ui {

class TemplateEditorModel;

struct SourceChoice {
    struct Row {
        QString text;
        std::string set;
        bool operator==(const Row&) const = default;
    };
    // A row for a source the project lacks ("<source> (missing)", "Choose a
    // set" when empty), then every set in plain string order.
    static std::vector<Row> rows(const std::string& source, const std::optional<Project>& project);

    std::vector<std::string> problems;
    bool useEnabled = false;
    bool operator==(const SourceChoice&) const = default;

    // The verdict for `source` picked in the chooser of `model`.
    static SourceChoice of(const TemplateEditorModel& model, const std::string& source);
    // The lines above and below the problem list, or the one line of a fit.
    static QString verdictTitle(const SourceChoice& choice);
    static QString verdictNote(const SourceChoice& choice);

    // The source row: the shown set's name, and its first problem if any.
    static QString rowSetName(const TemplateEditorModel& model);
    static std::optional<QString> rowProblem(const TemplateEditorModel& model);
};

}  // namespace veltrix::ui
