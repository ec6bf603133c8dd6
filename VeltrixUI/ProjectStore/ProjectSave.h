#pragma once
// The steps of a project's journalled save that work on values: the plan of
// template file changes, the copies of duplicated capture states, the
// template files and the library poses the templates use. The store calls
// them with its own fields; every file change goes through the journal.

#include "VeltrixKit/Records/RenameJournal.h"
#include "VeltrixKit/Render/Templates/Template.h"
#include "VeltrixUI/ProjectStore/Working.h"

#include <QUuid>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace veltrix::ui {

class TemplateDocument;

using TemplateDocuments = IdMap<TemplateDocument*>;
using TemplateFiles = IdMap<std::filesystem::path>;

// What one save did to the template files.
struct SavedTemplates {
    TemplateFiles placed{};              // moved or written: where each now lies
    std::set<QUuid, IdOrder> written{};  // whose content this save wrote

    bool operator==(const SavedTemplates&) const = default;
};

struct TemplatePlan {
    struct Removal {
        QUuid id;
        std::filesystem::path url;
    };
    struct Move {
        QUuid id;
        std::filesystem::path from;
        std::filesystem::path to;
    };
    struct Addition {
        QUuid id;
        std::filesystem::path to;
    };
    std::vector<Removal> removed{};
    std::vector<Move> moved{};
    std::vector<Addition> added{};

    bool movesFiles() const { return !moved.empty() || !removed.empty(); }
};

// The rendered listings a moved template takes along: the output folder and
// the working project's set names, ascending.
struct Listings {
    std::filesystem::path outputRoot;
    std::vector<std::string> sets;
};

// What the template steps read and change of the store.
struct TemplateState {
    std::filesystem::path folder;
    const std::vector<TemplateEntry>& entries;
    const TemplateFiles& disk;
    IdMap<Template>& seeds;
    const std::function<std::optional<Template>(const QUuid&)>& openContent;
    std::optional<Listings> listings;

    // "<folder>/templates/<name>.json"
    std::filesystem::path fileOf(const std::string& name) const;
};

namespace ProjectSave {

// The template in the file; none when it cannot be read or does not decode.
std::optional<Template> readTemplate(const std::filesystem::path& file);

using Trash = std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)>;

// Throws PlainMessage for a foreign file in a template's way, or a listing
// folder in a renamed template's way; nothing is touched.
TemplatePlan templatePlan(const TemplateState& state);

// Copies the folder of every duplicated capture state still to be copied;
// both paths must stay inside the project folder through no link.
void copyStates(const std::filesystem::path& folder, const Working& working, RenameJournal& journal);

// Moves, trashes and writes the template files and moves their listings.
SavedTemplates saveTemplates(const TemplatePlan& plan, const TemplateDocuments& documents, const TemplateState& state,
                             const Trash& trash, RenameJournal& journal);

// Copies into the project the library poses that any template uses; the names copied.
std::vector<std::string> copyLibraryPoses(const TemplateDocuments& documents, const TemplateFiles& placed,
                                          const TemplateState& state, const std::filesystem::path& library,
                                          RenameJournal& journal);

}  // namespace ProjectSave

}  // namespace veltrix::ui
