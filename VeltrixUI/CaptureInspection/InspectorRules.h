#pragma once
// What the capture inspector shows for one capture, as plain rules: which
// sections, the notes, and its action buttons' titles, symbols, states and
// help. The views lay out what these say.

#include "VeltrixUI/CaptureInspection/CaptureReport.h"
#include "VeltrixUI/Values/CellStatus.h"

#include <optional>
#include <string>

namespace veltrix {
struct CellRecord;
}

namespace veltrix::ui {

struct CellState;

struct InspectorSections {
    // The slot under the status: the preflight card, the note that only the
    // status bar was checked, or nothing.
    enum class Check { none, preflightCard, statusBarNote };

    Check check = Check::none;
    bool failureEvidence = false;
    bool footer = false;

    // `record` none: no capture record. `partlyChecked`: the set's last check
    // could read none of the capture's text.
    static InspectorSections of(CellStatus status, const CellRecord* record, bool hasProblems, bool hasIgnored,
                                bool partlyChecked = false);
    bool operator==(const InspectorSections&) const = default;
};

namespace InspectorNotes {
inline constexpr const char* statusBarOnly =
    "Only its status bar was checked: no accessibility tree was saved with it. Capture it again to check its text.";
inline constexpr const char* treeUnreadable =
    "Only its status bar was checked: its saved accessibility tree couldn't be read. Capture it again to check its "
    "text.";
// The status-bar note for the record: whether a tree was saved with it.
const char* statusBarNote(const CellRecord& record);
// An unsettled capture's note on what kept changing; none otherwise.
// `locale` as Formats takes it.
std::optional<std::string> changedRegion(const CellState& state, const std::string& locale = {});
}  // namespace InspectorNotes

namespace ReportButton {
std::string title(const CaptureReport::Action& action);
// None for the simulator menu, which is no button.
std::optional<std::string> symbol(const CaptureReport::Action& action);
bool isMenu(const CaptureReport::Action& action);
// Only capturing waits for runs and recordings, and for what keeps the set
// from running here (`refused`: why).
bool isDisabled(const CaptureReport::Action& action, bool anyRunActive, bool recording,
                const std::optional<std::string>& refused = std::nullopt);
std::optional<std::string> help(const CaptureReport::Action& action, bool anyRunActive, bool recording,
                                const std::optional<std::string>& refused = std::nullopt);
}  // namespace ReportButton

}  // namespace veltrix::ui
