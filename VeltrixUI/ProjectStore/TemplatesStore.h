#pragma once
// The template list of a store as the template editors and the export sheet
// read it, with the name rules a new template follows. The store implements it.

#include "VeltrixUI/ProjectStore/Identity.h"

#include <QObject>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {
struct Template;
}  // namespace veltrix

namespace veltrix::ui {

class ProjectStore;
class UndoManager;
struct TemplateFile;
enum class EditableKind;

// The signals of a templates face, each after a real change.
class TemplatesEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void templateEntriesChanged();
    void templateDiskChanged();
};

class TemplatesStore {
public:
    virtual ~TemplatesStore() = default;

    TemplatesEvents& events() { return events_; }
    virtual std::vector<TemplateFile> templates() const = 0;
    // Exact, case-sensitive match.
    virtual std::optional<TemplateFile> templateNamed(const std::string& name) const = 0;
    // The content of templates added since the last save.
    virtual IdMap<Template>& templateSeeds() = 0;
    virtual std::optional<std::string> nameProblem(EditableKind kind, const std::string& name,
                                                   const std::optional<std::string>& renaming = std::nullopt) const = 0;
    virtual std::string freeName(const std::string& base, EditableKind kind) const = 0;
    virtual std::filesystem::path folder() const = 0;
    virtual UndoManager* undoManager() const = 0;

private:
    TemplatesEvents events_;
};

// The face of a store held only declared.
TemplatesStore& templatesOf(ProjectStore& store);
const TemplatesStore& templatesOf(const ProjectStore& store);

}  // namespace veltrix::ui
