#pragma once
// The run log list's rules, as functions of what it shows: the rows'
// identities ("capture <cellID>", "line <id>"), whether a capture's group is
// open, the last row, the capture a set of rows belongs to, the context
// menu's target and items, and the glyph that marks a line.

#include "VeltrixUI/RunControl/RunLog.h"
#include "VeltrixUI/Support/Palette.h"

#include <QString>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace veltrix::ui::RunLogLines {

// The user's own open or closed choice per capture group, by cell identifier.
using Chosen = std::map<std::string, bool>;
using RowIDs = std::set<std::string>;

inline const std::string capturePrefix = "capture ";
inline const std::string linePrefix = "line ";

std::string rowID(const RunLog::Line& line);
std::string rowID(const RunLog::Group& group);
// The cell identifier of a group header's row; none for a line's.
std::optional<std::string> cellOfRow(const std::string& rowID);

// Open while searching; else the user's choice; else while the capture goes
// on, has preflight problems or ended with a problem status.
bool expanded(const RunLog::Group& group, bool searching, const Chosen& chosen);
// The last row as shown: an open group's last line, else the last entry.
std::optional<std::string> lastRow(const std::vector<RunLog::Entry>& entries, bool searching, const Chosen& chosen);
// The first group whose header or one of whose lines is among the rows.
std::optional<std::string> groupHolding(const std::vector<RunLog::Entry>& entries, const RowIDs& ids);

// The rows a context menu acts on: the clicked row, or the whole selection
// when the clicked row is in it; none for a click on empty space.
RowIDs menuTarget(const std::optional<std::string>& clicked, const RowIDs& selection);

struct MenuItem {
    enum class Kind { copy, copyAll, showCapture, saveLog };
    Kind kind;
    QString title;
    bool enabled = true;
    bool separatorBefore = false;
    bool operator==(const MenuItem&) const = default;
};
std::vector<MenuItem> menuItems(const std::vector<RunLog::Entry>& entries, const RowIDs& target);

// Copy: the shown entries limited to the rows. Copy All: the whole log,
// whatever is shown.
std::string copyText(const std::vector<RunLog::Entry>& entries, const RowIDs& rows);
std::string copyAllText(const RunLog& log);

// The coloured symbol of a line's mark, or of a group's problem status.
struct Glyph {
    QString symbol;
    PaletteColor ink;
    QString label;
    bool operator==(const Glyph&) const = default;
};
std::optional<Glyph> glyph(const std::optional<RunLog::Mark>& mark);
// Only for the problem statuses (failed, signed out, never settled).
std::optional<Glyph> statusGlyph(const std::optional<CellState::Status>& status);

}  // namespace veltrix::ui::RunLogLines
