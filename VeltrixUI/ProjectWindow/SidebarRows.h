#pragma once
// What the sidebar lists: its seven sections in order, each with its rows.
// Plain values built afresh from the store and the window model; every row
// has a key that stays while the row stands for the same item, so the list
// can move, insert and remove rows instead of starting over.

#include "VeltrixUI/RunControl/CellState.h"
#include "VeltrixUI/Values/EditableKind.h"
#include "VeltrixUI/Values/WindowRouting.h"

#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace veltrix {
struct Project;
}

namespace veltrix::ui {

struct RunStanding;
struct TemplateEntry;

// What a set row shows after its name: a spinner while it runs, else the
// worst status among its captures with the number to look at.
struct SetBadge {
    bool running = false;
    std::optional<CellState::Status> worst{};
    int exceptions = 0;

    // A running set shows only the spinner, so its counts are left out.
    static SetBadge of(bool isRunning, const RunStanding& standing);
    bool isEmpty() const { return !running && !worst; }
    // The status label; empty without a status.
    QString toolTip() const;
    // "3 to look at, worst is Failed"; empty without a status.
    QString accessibleText() const;
    bool operator==(const SetBadge&) const = default;
};

struct SidebarRow {
    enum class Look {
        set,          // a capture set, with its badge
        item,         // an editable item
        label,        // a plain row: an export folder or a device slot
        placeholder,  // "No exports yet": not selectable
    };

    std::string key;  // the row's identity within its section
    Look look = Look::label;
    std::optional<ContentRoute> route{};  // none for the placeholder
    std::optional<EditableKind> kind{};   // set and item rows
    std::string name;
    QString symbol;
    bool renaming = false;  // its inline name field is open
    SetBadge badge{};

    bool operator==(const SidebarRow&) const = default;
};

struct SidebarSectionRows {
    SidebarSection section = SidebarSection::sets;
    QString title;
    std::optional<EditableKind> addKind{};  // what the header's "+" adds
    std::vector<SidebarRow> rows;

    bool operator==(const SidebarSectionRows&) const = default;
};

// What the rows are built from.
struct SidebarSource {
    const Project* project = nullptr;  // none while nothing is loaded
    const std::vector<TemplateEntry>* templates = nullptr;
    const std::vector<std::string>* exportFolders = nullptr;
    std::optional<ContentRoute> renaming{};
    // Asked once per set row.
    std::function<SetBadge(const std::string& set)> badge;
    // Sections left without rows: the caller's rows already show them.
    std::set<SidebarSection> leftOut{};
};

namespace SidebarRows {

inline const QString noExports = QStringLiteral("No exports yet");

// The seven sections in the sidebar's order.
std::vector<SidebarSectionRows> build(const SidebarSource& source);
// Whether `rows` are what build() makes of the section, found without
// building it: for the sections of the project's own names (devices,
// profiles, states, flows) the names in order, none in rename. False for
// the other sections, whose rows carry more than names.
bool shows(const std::vector<SidebarRow>& rows, SidebarSection section, const SidebarSource& source);
QString symbol(SidebarSection section);
QString title(SidebarSection section);
// "Set", "Capture State": the word of buttons and undo names.
QString word(EditableKind kind);
// "set", "capture state": the word inside sentences.
QString messageWord(EditableKind kind);
// "New Set…", "New Template…", "New Flow", "New Profile", "New Capture State".
QString addTitle(EditableKind kind);

}  // namespace SidebarRows

}  // namespace veltrix::ui
