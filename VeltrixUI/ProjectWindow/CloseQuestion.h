#pragma once
// What the window asks when it is closed with unsaved changes or a run under
// way, and what each answer does. No question: the window closes at once.

#include "VeltrixUI/Support/AlertContent.h"

#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

struct CloseQuestion {
    enum class Outcome {
        stopRunsAndClose,  // stop every run, drop the changes, close
        close,             // close without saving
        saveThenClose,     // save; close once the question has gone and the save held
        stay,
    };
    struct Button {
        std::string title;
        Outcome outcome = Outcome::stay;
        bool isDefault = false;
        bool operator==(const Button&) const = default;
    };

    std::string question;
    std::vector<Button> buttons;

    // The question as an alert: Cancel stays, Save saves, the rest are
    // destructive; in the same order as `buttons`.
    AlertContent alert() const;

    static std::optional<CloseQuestion> ask(const std::string& folderName, bool runActive, bool unsaved,
                                            const std::vector<std::string>& saveProblems);
    bool operator==(const CloseQuestion&) const = default;
};

}  // namespace veltrix::ui
