/*
 * Works out which button a key presses, as an index into `buttons`, and which symbol fits the
 * alert's kind. No index means the key has no button to press.
 */
#include "VeltrixUI/Support/AlertContent.h"

#include <algorithm>

namespace veltrix::ui {

AlertContent AlertContent::notice(std::string title, std::string message, Kind kind) {
    return {std::move(title), std::move(message), {{"OK", Role::plain, true}}, kind};
}

// With a destructive "Delete" marked default at 0 and "Cancel" at 1, the mark is passed over and
// the result is 1.
std::optional<std::size_t> AlertContent::returnButton() const {
    const auto marked = std::find_if(buttons.begin(), buttons.end(), [](const Button& button) {
        return button.isDefault && button.role != Role::destructive;
    });
    if (marked != buttons.end()) return static_cast<std::size_t>(marked - buttons.begin());
    const auto cancel =
        std::find_if(buttons.begin(), buttons.end(), [](const Button& button) { return button.role == Role::cancel; });
    if (cancel != buttons.end()) return static_cast<std::size_t>(cancel - buttons.begin());
    // A lone destructive button gets no Return key, though `escapeButton` does return 0 for it.
    if (buttons.size() == 1 && buttons.front().role != Role::destructive) return 0;
    return std::nullopt;
}

std::optional<std::size_t> AlertContent::escapeButton() const {
    const auto cancel =
        std::find_if(buttons.begin(), buttons.end(), [](const Button& button) { return button.role == Role::cancel; });
    if (cancel != buttons.end()) return static_cast<std::size_t>(cancel - buttons.begin());
    if (buttons.size() == 1) return 0;
    // Reached with no buttons, or with several and no Cancel among them.
    return std::nullopt;
}

const char* AlertContent::symbol() const {
    return kind == Kind::information ? "info.circle" : "exclamationmark.triangle";
}

}  // namespace veltrix::ui
