/*
 * Decides an inspector's sections, notes and button properties from a cell's status, its record
 * and the runs in progress. `InspectorSections::of` settles which slots are filled, and the note
 * functions word what goes into them. The button functions each take the same action and branch on
 * its alternative, so title, symbol, state and help have to be kept in step. Nothing here holds
 * state.
 */
#include "VeltrixUI/CaptureInspection/InspectorRules.h"

#include "VeltrixKit/Core/Overloaded.h"
#include "VeltrixKit/Records/CellRecord.h"
#include "VeltrixUI/RunControl/CellState.h"
#include "VeltrixUI/Support/Formats.h"

namespace veltrix::ui {

using Action = CaptureReport::Action;

InspectorSections InspectorSections::of(CellStatus status, const CellRecord* record, bool hasProblems, bool hasIgnored,
                                        bool partlyChecked) {
    InspectorSections sections;
    // Without a record the defaults stand: no check, no evidence and no footer, whatever the other
    // arguments say.
    if (!record) return sections;
    // Taken from the record's own status, not from `status`, so a record of a failed or skipped
    // capture gets no status-bar note.
    const bool ownCapture =
        record->status == CellRecord::Status::captured || record->status == CellRecord::Status::unsettled;
    // The card wins over the note: a partly checked capture that has even one ignored problem
    // shows the card.
    if (hasProblems || hasIgnored)
        sections.check = Check::preflightCard;
    else if ((!record->accessibilityTree || partlyChecked) && ownCapture)
        sections.check = Check::statusBarNote;
    sections.failureEvidence = status == CellStatus::failed || status == CellStatus::signedOut;
    sections.footer = !record->outputs.empty() || record->failureScreenshot.has_value();
    return sections;
}

const char* InspectorNotes::statusBarNote(const CellRecord& record) {
    // A record that names a tree reaches this note when the set was partly checked, hence the text
    // about a tree that couldn't be read. The returned text is a constant, so the caller frees
    // nothing.
    return record.accessibilityTree ? treeUnreadable : statusBarOnly;
}

std::optional<std::string> InspectorNotes::changedRegion(const CellState& state, const std::string& locale) {
    if (state.status() != CellStatus::unsettled || !state.record || !state.record->settle) return std::nullopt;
    const SettleResult& settle = *state.record->settle;
    // `locale` shapes the seconds alone; 12 screenshots in 30 seconds read "12 screenshots over 30
    // s".
    const std::string span =
        std::to_string(settle.screenshots) + " screenshots over " + Formats::number(settle.seconds, 0, locale) + " s";
    if (settle.changedRegion)
        return "The outlined area kept changing: " + span + ". A typing indicator or a timer is the usual cause.";
    return "Nothing moved in the last screenshots: " + span + ". The screen may just need longer.";
}

std::string ReportButton::title(const Action& action) {
    // Each alternative has its own lambda and there is no catch-all, so a new kind of action won't
    // compile until it gets a title here.
    return std::visit(Overloaded{
                          [](const Action::Capture& capture) { return capture.title; },
                          [](const Action::EditFlow&) { return std::string("Edit Flow\u2026"); },
                          [](const Action::EditProfile&) { return std::string("Edit Profile\u2026"); },
                          [](const Action::ShowState&) { return std::string("Show Capture State"); },
                          [](const Action::ShowChanges&) { return std::string("Show Changes"); },
                          [](const Action::Setup& setup) { return setup.title; },
                          [](const Action::OpenSimulator&) { return std::string("Open Simulator"); },
                          [](const Action::ChooseSimulator&) { return std::string("Choose Another Simulator\u2026"); },
                      },
                      action.value);
}

std::optional<std::string> ReportButton::symbol(const Action& action) {
    // The return types are spelled out because `std::visit` needs one type from every lambda, and
    // a literal and `nullopt` would otherwise differ.
    return std::visit(
        Overloaded{
            [](const Action::Capture&) -> std::optional<std::string> { return "arrow.clockwise"; },
            [](const Action::EditFlow&) -> std::optional<std::string> { return "pencil"; },
            [](const Action::EditProfile&) -> std::optional<std::string> { return "pencil"; },
            [](const Action::ShowState&) -> std::optional<std::string> { return "externaldrive"; },
            [](const Action::ShowChanges&) -> std::optional<std::string> {
                return "arrow.triangle.turn.up.right.diamond";
            },
            [](const Action::Setup&) -> std::optional<std::string> { return "wrench.and.screwdriver"; },
            [](const Action::OpenSimulator&) -> std::optional<std::string> { return "macbook.and.iphone"; },
            [](const Action::ChooseSimulator&) -> std::optional<std::string> { return std::nullopt; },
        },
        action.value);
}

bool ReportButton::isMenu(const Action& action) { return action.as<Action::ChooseSimulator>() != nullptr; }

bool ReportButton::isDisabled(const Action& action, bool anyRunActive, bool recording,
                              const std::optional<std::string>& refused) {
    // It is the presence of `refused` that counts, so even an empty text disables the button.
    return action.as<Action::Capture>() && (anyRunActive || recording || refused);
}

std::optional<std::string> ReportButton::help(const Action& action, bool anyRunActive, bool recording,
                                              const std::optional<std::string>& refused) {
    // Tests the same conditions as `isDisabled`, so an enabled button gets no help from here. With
    // several reasons at once the run is named first, then the recording, then `refused`.
    if (!action.as<Action::Capture>()) return std::nullopt;
    if (anyRunActive) return "A run is in progress";
    if (recording) return "A flow is being recorded";
    return refused;
}

}  // namespace veltrix::ui
