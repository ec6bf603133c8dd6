/*
 * Answers the run log list's questions with free functions that keep no state and work from what
 * they are handed. Row ids tie them together: rowID() builds them with a prefix per kind,
 * cellOfRow() takes a group's id apart again, and the menu and copy functions take them as sets.
 * Whether a group is open is decided in expanded(), which lastRow() relies on too.
 */
#include "VeltrixUI/ProjectWindow/RunLogLines.h"

#include "VeltrixUI/RunControl/RunEnding.h"

namespace veltrix::ui::RunLogLines {

std::string rowID(const RunLog::Line& line) { return linePrefix + std::to_string(line.id); }
std::string rowID(const RunLog::Group& group) { return capturePrefix + group.cellID; }

std::optional<std::string> cellOfRow(const std::string& rowID) {
    if (!rowID.starts_with(capturePrefix)) return std::nullopt;
    return rowID.substr(capturePrefix.size());
}

bool expanded(const RunLog::Group& group, bool searching, const Chosen& chosen) {
    if (searching) return true;
    // A stored choice counts even when it is false, so a group the user closed stays closed
    // although it has a problem status.
    if (const auto choice = chosen.find(group.cellID); choice != chosen.end()) return choice->second;
    return group.hasPreflight || !group.status || RunEnding::problemStatuses().contains(*group.status);
}

std::optional<std::string> lastRow(const std::vector<RunLog::Entry>& entries, bool searching, const Chosen& chosen) {
    if (entries.empty()) return std::nullopt;
    if (const auto* group = std::get_if<RunLog::Group>(&entries.back().value)) {
        // An open group without lines shows just its header, so the header's id is the answer; the
        // test also keeps back() off an empty list.
        if (expanded(*group, searching, chosen) && !group->lines.empty()) return rowID(group->lines.back());
        return rowID(*group);
    }
    return rowID(std::get<RunLog::Line>(entries.back().value));
}

// Entries are searched in their own order, so rows from two captures give the one that comes first
// there, whatever the order in ids. Lines outside a group belong to no capture and are passed
// over.
std::optional<std::string> groupHolding(const std::vector<RunLog::Entry>& entries, const RowIDs& ids) {
    if (ids.empty()) return std::nullopt;
    for (const RunLog::Entry& entry : entries) {
        const auto* group = std::get_if<RunLog::Group>(&entry.value);
        if (!group) continue;
        if (ids.contains(rowID(*group))) return group->cellID;
        for (const RunLog::Line& line : group->lines)
            if (ids.contains(rowID(line))) return group->cellID;
    }
    return std::nullopt;
}

RowIDs menuTarget(const std::optional<std::string>& clicked, const RowIDs& selection) {
    if (!clicked) return {};
    if (selection.contains(*clicked)) return selection;
    return {*clicked};
}

std::vector<MenuItem> menuItems(const std::vector<RunLog::Entry>& entries, const RowIDs& target) {
    using Kind = MenuItem::Kind;
    std::vector<MenuItem> items{{Kind::copy, "Copy", !target.empty()}, {Kind::copyAll, "Copy All"}};
    if (groupHolding(entries, target)) items.push_back({Kind::showCapture, "Show Capture", true, true});
    items.push_back({Kind::saveLog, "Save Log\u2026", true, true});
    return items;
}

std::string copyText(const std::vector<RunLog::Entry>& entries, const RowIDs& rows) {
    return RunLog::text(entries, rows);
}

std::string copyAllText(const RunLog& log) { return RunLog::text(log.entries(), std::nullopt); }

std::optional<Glyph> glyph(const std::optional<RunLog::Mark>& mark) {
    if (!mark) return std::nullopt;
    using Mark = RunLog::Mark;
    switch (*mark) {
    case Mark::failed: return Glyph{"xmark.octagon.fill", PaletteColor::statusFailed, "Failed"};
    case Mark::warning: return Glyph{"exclamationmark.triangle", PaletteColor::statusUnsettled, "Warning"};
    case Mark::unsettled: return Glyph{"waveform.path.ecg", PaletteColor::statusUnsettled, "Never Settled"};
    case Mark::signedOut: return Glyph{"person.crop.circle.badge.xmark", PaletteColor::statusSkipped, "Signed Out"};
    }
    return std::nullopt;
}

std::optional<Glyph> statusGlyph(const std::optional<CellState::Status>& status) {
    // A capture without a status gets no glyph, though expanded() opens its group by default.
    if (!status || !RunEnding::problemStatuses().contains(*status)) return std::nullopt;
    const StatusSpec spec = StatusSpec::of(*status);
    return Glyph{spec.symbol, spec.ink, spec.label};
}

}  // namespace veltrix::ui::RunLogLines
