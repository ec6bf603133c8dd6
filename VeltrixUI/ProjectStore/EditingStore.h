#pragma once
// What the item editing operations read and change of a project store. The
// store implements it over its own observed fields; the operations stay free
// of the store's runs, environment and windows.

#include "VeltrixKit/Render/Poses/Pose.h"
#include "VeltrixKit/Render/Templates/Template.h"
#include "VeltrixUI/ProjectStore/DiskNames.h"
#include "VeltrixUI/ProjectStore/Working.h"

#include <QUuid>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

class EditingStore {
public:
    virtual ~EditingStore() = default;

    virtual const Working& working() const = 0;
    // An assignment that differs records one "Edit" undo step.
    virtual void setWorking(Working working) = 0;
    virtual const DiskNames& disk() const = 0;
    // What the next save renames: the on-disk names against the working copy.
    virtual PendingRenames pendingRenames() const { return disk().pending(working()); }
    // The identity of `project` derived from `identity` against the saved
    // project, adding to the store's on-disk names.
    virtual Identity deriveIdentity(const Identity& identity, const std::optional<Project>& project) = 0;
    // The project setter: the working project replaced, its identity derived anew.
    virtual void setProject(std::optional<Project> project) {
        Identity identity = deriveIdentity(working().identity, project);
        setWorking({std::move(project), std::move(identity)});
    }

    virtual const std::vector<TemplateEntry>& templateEntries() const = 0;
    // A changed list records one "Edit" step of the template undo.
    virtual void setTemplateEntries(std::vector<TemplateEntry> entries) = 0;
    // The template's file as of the last load or save; none for a template never saved.
    virtual std::optional<std::filesystem::path> templateFile(const QUuid& id) const = 0;
    // A new entry with a fresh identity, its content kept until the save writes it.
    virtual void addTemplate(const std::string& name, Template content) = 0;
    virtual std::optional<Template> templateContent(const std::string& name) const = 0;

    virtual std::filesystem::path folder() const = 0;
    // The saved bundle's output folder for the working project; none without a bundle.
    virtual std::optional<std::filesystem::path> outputRoot() const = 0;
    virtual std::vector<std::string> poses() const = 0;
    // Every pose a template can name, with its folder, in the order names are
    // looked up: the project's, the user's library's, then the built-in ones.
    virtual std::vector<PoseScreen::Candidate> poseCandidates() const = 0;

    virtual bool isAnyRunActive() const = 0;
    // Whether the active run is this set's own.
    virtual bool isActiveRun(const std::string& set) const = 0;
    // The set's cells counted as captured in its standing.
    virtual int capturedCount(const std::string& set) = 0;
};

}  // namespace veltrix::ui
