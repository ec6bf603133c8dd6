/*
 * Turns the project, the templates and the export folders into the sidebar's sections and rows, as
 * plain values. build walks the sections in their fixed order and makes each one's rows by its own
 * rule, while shows answers from names alone whether existing rows still fit. A caller can put the
 * sections that shows accepts into leftOut, and build then skips their rows. The order and the
 * names that build produces for the project's own items are what shows compares, so the two must
 * change together.
 */
#include "VeltrixUI/ProjectWindow/SidebarRows.h"

#include "VeltrixKit/Project/Project.h"
#include "VeltrixUI/ProjectStore/Working.h"
#include "VeltrixUI/RunControl/RunStanding.h"
#include "VeltrixUI/Support/Palette.h"

#include <algorithm>

namespace veltrix::ui {

// The first case that fits wins. A running set gives {true, none, 0} even if its standing has 3
// exceptions; a set at rest without a worst status gives the empty badge; otherwise the worst
// status goes with the number of exceptions.
SetBadge SetBadge::of(bool isRunning, const RunStanding& standing) {
    if (isRunning) return {true, std::nullopt, 0};
    const auto worst = standing.counts.worst();
    if (!worst) return {};
    return {false, worst, standing.exceptions()};
}

QString SetBadge::toolTip() const { return worst ? StatusSpec::of(*worst).label : QString(); }

// A running badge has no worst status, so it gives empty text here too.
QString SetBadge::accessibleText() const {
    if (!worst) return {};
    return QString::number(exceptions) + " to look at, worst is " + StatusSpec::of(*worst).label;
}

namespace SidebarRows {
namespace {

// The length is passed along because a string_view need not end in a null character.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Puts the kind in front of the id, so a set called Home gets the key "set:Home".
std::string keyOf(std::string_view kind, const std::string& id) { return std::string(kind) + ":" + id; }

// Rows of the project's own names, which std::map keeps in character-code order.
template <class Map>
void namedRows(std::vector<SidebarRow>& rows, const Map& names, EditableKind kind, SidebarSection section,
               const std::optional<ContentRoute>& renaming) {
    for (const auto& entry : names) {
        const std::string& name = entry.first;
        ContentRoute route = EditableKinds::route(kind, name);
        // With no rename open the optional is empty and equals no route, so this is false for
        // every row. It has to be worked out before the route is moved into the row.
        const bool editing = renaming == route;
        // Braced initialisers are evaluated left to right, so the key reads route.kind before the
        // route is moved from two entries further on.
        rows.push_back({keyOf(ContentRoute::key(route.kind), name),
                        SidebarRow::Look::item,
                        std::move(route),
                        kind,
                        name,
                        symbol(section),
                        editing,
                        {}});
    }
}

}  // namespace

QString symbol(SidebarSection section) {
    switch (section) {
    case SidebarSection::sets: return QStringLiteral("square.grid.3x3");
    case SidebarSection::templates: return QStringLiteral("rectangle.on.rectangle");
    case SidebarSection::exports: return QStringLiteral("square.and.arrow.up");
    case SidebarSection::devices: return QStringLiteral("iphone.gen3");
    case SidebarSection::profiles: return QStringLiteral("slider.horizontal.3");
    case SidebarSection::states: return QStringLiteral("externaldrive");
    case SidebarSection::flows: return QStringLiteral("arrow.triangle.turn.up.right.diamond");
    }
    // Reached only by a value outside the enumeration, as each named section returns above.
    return {};
}

QString addTitle(EditableKind kind) {
    const bool asks = kind == EditableKind::set || kind == EditableKind::templateFile;  // these open a sheet
    return "New " + word(kind) + (asks ? QStringLiteral("\u2026") : QString());
}

QString title(SidebarSection section) { return text(SidebarSections::rawValue(section)); }
QString word(EditableKind kind) { return text(EditableKinds::word(kind)); }
QString messageWord(EditableKind kind) { return text(EditableKinds::messageWord(kind)); }

// Sources that are null are passed over, so with nothing loaded the sections still come back with
// their titles and add kinds; their rows are empty, except for the placeholder under exports.
std::vector<SidebarSectionRows> build(const SidebarSource& source) {
    std::vector<SidebarSectionRows> out;
    const Project* project = source.project;
    for (SidebarSection section : SidebarSections::allCases) {
        SidebarSectionRows rows{section, title(section), EditableKinds::of(section), {}};
        auto& list = rows.rows;
        // A section left out is still added with its header and no rows, so the result has one
        // entry per section at its usual position. The empty rows here don't mean that the section
        // has no items.
        if (source.leftOut.contains(section)) {
            out.push_back(std::move(rows));
            continue;
        }
        switch (section) {
        case SidebarSection::sets:
            if (project)
                for (const auto& [name, set] : project->sets) {
                    ContentRoute route = ContentRoute::set(name);
                    const bool editing = source.renaming == route;
                    // While its name is edited, a set row takes the look of a plain item and keeps
                    // an empty badge. Its key stays the same, so it is still the same row to the
                    // list.
                    SidebarRow row{keyOf("set", name),
                                   editing ? SidebarRow::Look::item : SidebarRow::Look::set,
                                   std::move(route),
                                   EditableKind::set,
                                   name,
                                   symbol(section),
                                   editing,
                                   {}};
                    // Asked for every set row, so each set's results load and stay watched.
                    if (source.badge) {
                        // The call is made even for the row in rename; only its result is dropped.
                        const SetBadge badge = source.badge(name);
                        if (!editing) row.badge = badge;
                    }
                    list.push_back(std::move(row));
                }
            break;
        case SidebarSection::templates:
            if (source.templates)
                for (const TemplateEntry& entry : *source.templates) {
                    ContentRoute route = ContentRoute::templateNamed(entry.name);
                    const bool editing = source.renaming == route;
                    // Keyed by the entry's id and not by its name, so a template keeps its key
                    // when its name changes. Rows of the other sections have their name in the
                    // key, and a new name there makes a new key.
                    list.push_back({keyOf("template", entry.id.toString(QUuid::WithoutBraces).toStdString()),
                                    SidebarRow::Look::item,
                                    std::move(route),
                                    EditableKind::templateFile,
                                    entry.name,
                                    symbol(section),
                                    editing,
                                    {}});
                }
            break;
        case SidebarSection::exports:
            // A missing list and an empty one both give the placeholder. Its key has no colon, so
            // it can't equal that of a folder, which starts with "export:".
            if (!source.exportFolders || source.exportFolders->empty())
                list.push_back({"placeholder",
                                SidebarRow::Look::placeholder,
                                std::nullopt,
                                std::nullopt,
                                noExports.toStdString(),
                                symbol(section),
                                false,
                                {}});
            if (source.exportFolders)
                for (const std::string& name : *source.exportFolders)
                    list.push_back({keyOf("export", name),
                                    SidebarRow::Look::label,
                                    ContentRoute::exportNamed(name),
                                    std::nullopt,
                                    name,
                                    symbol(section),
                                    false,
                                    {}});
            break;
        case SidebarSection::devices:
            // Device rows have a route but no kind, and never open a name field.
            if (project)
                for (const auto& entry : project->devices)
                    list.push_back({keyOf("devices", entry.first),
                                    SidebarRow::Look::label,
                                    ContentRoute::devices(entry.first),
                                    std::nullopt,
                                    entry.first,
                                    symbol(section),
                                    false,
                                    {}});
            break;
        case SidebarSection::profiles:
            // Profiles, states and flows share one builder, which keeps the map's order; shows
            // relies on that order.
            if (project) namedRows(list, project->profiles, EditableKind::profile, section, source.renaming);
            break;
        case SidebarSection::states:
            if (project) namedRows(list, project->states, EditableKind::state, section, source.renaming);
            break;
        case SidebarSection::flows:
            if (project) namedRows(list, project->flows, EditableKind::flow, section, source.renaming);
            break;
        }
        out.push_back(std::move(rows));
    }
    return out;
}

namespace {

template <class Map>
bool namesShown(const std::vector<SidebarRow>& rows, const Map& names) {
    // The sizes must be compared first: this form of std::equal reads as many names as there are
    // rows. With 3 rows and 2 names it would run past the map's end, and with 2 rows and 3 names
    // it could miss the last one.
    return rows.size() == names.size() &&
           std::equal(rows.begin(), rows.end(), names.begin(),
                      [](const SidebarRow& row, const auto& entry) { return row.name == entry.first; });
}

}  // namespace

bool shows(const std::vector<SidebarRow>& rows, SidebarSection section, const SidebarSource& source) {
    const Project* project = source.project;
    // A rename open in this section means that build would mark a row as editing, so matching
    // names are not enough. Without a project there are no names to compare with.
    if (!project || (source.renaming && SidebarSections::of(*source.renaming) == section)) return false;
    // The opposite case: the rename is over in the source, but a row still has its field open. Its
    // name may match, yet build would make it without the field.
    if (std::any_of(rows.begin(), rows.end(), [](const SidebarRow& row) { return row.renaming; })) return false;
    switch (section) {
    case SidebarSection::devices: return namesShown(rows, project->devices);
    case SidebarSection::profiles: return namesShown(rows, project->profiles);
    case SidebarSection::states: return namesShown(rows, project->states);
    case SidebarSection::flows: return namesShown(rows, project->flows);
    case SidebarSection::sets:
    case SidebarSection::templates:
    case SidebarSection::exports: return false;
    }
    return false;
}

}  // namespace SidebarRows
}  // namespace veltrix::ui
