/*
 * Chooses what to ask before a project window closes and turns the answer buttons into an alert.
 * ask tests an active run first, then changes that can't be saved, then changes that can, and
 * returns nullopt when there is neither a run nor a change. alert derives each button's role from
 * its outcome alone.
 */
#include "VeltrixUI/ProjectWindow/CloseQuestion.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixUI/Support/Bidi.h"

namespace veltrix::ui {

std::optional<CloseQuestion> CloseQuestion::ask(const std::string& folderName, bool runActive, bool unsaved,
                                                const std::vector<std::string>& saveProblems) {
    const Button cancel{"Cancel", Outcome::stay};
    // saveProblems plays no part while a run is active, because neither of the run questions
    // offers Save.
    if (runActive && unsaved)
        return CloseQuestion{"A run is in progress, and you have unsaved changes. Stop the run and lose them?",
                             {{"Stop Run, Discard Changes and Close", Outcome::stopRunsAndClose}, cancel}};
    if (runActive)
        return CloseQuestion{"A run is in progress. Stop it and close?",
                             {{"Stop Run and Close", Outcome::stopRunsAndClose}, cancel}};
    if (!unsaved) return std::nullopt;
    if (!saveProblems.empty()) {
        // Save is left out when it could not succeed, and no button is the default.
        return CloseQuestion{
            "Your changes to " + Bidi::isolated(folderName) + " can't be saved: " + text::joined(saveProblems, " "),
            {{"Don't Save", Outcome::close}, cancel}};
    }
    return CloseQuestion{"Save your changes to " + Bidi::isolated(folderName) + "?",
                         {{"Save", Outcome::saveThenClose, true}, {"Don't Save", Outcome::close}, cancel}};
}

AlertContent CloseQuestion::alert() const {
    AlertContent alertContent{{}, question, {}};
    for (const Button& button : buttons) {
        // Destructive is the remainder: an outcome added without a case here would be shown as
        // destructive.
        const AlertContent::Role role = button.outcome == Outcome::stay            ? AlertContent::Role::cancel
                                        : button.outcome == Outcome::saveThenClose ? AlertContent::Role::plain
                                                                                   : AlertContent::Role::destructive;
        alertContent.buttons.push_back({button.title, role, button.isDefault});
    }
    return alertContent;
}

}  // namespace veltrix::ui
