#pragma once
// An alert as a value: its lines, its buttons and what each button is, so
// that one rule decides what Return and Escape press and which symbol the
// alert shows. Views open it with AlertBox.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

struct AlertContent {
    enum class Role {
        plain,        // does what the alert offers
        cancel,       // leaves everything as it was; Escape presses the first
        destructive,  // throws work away or stops it: never pressed by Return
    };
    enum class Kind { warning, information };
    struct Button {
        std::string title;
        Role role = Role::plain;
        bool isDefault = false;  // Return presses it, unless it is destructive
        bool operator==(const Button&) const = default;
    };

    std::string title;    // the bold first line; empty: the message takes its place
    std::string message;  // the text below it
    std::vector<Button> buttons;
    Kind kind = Kind::warning;

    // A title, a message and one "OK".
    static AlertContent notice(std::string title, std::string message, Kind kind = Kind::warning);

    // What Return presses: the button marked default unless it is
    // destructive, else the first Cancel, else a lone button that is not
    // destructive; nothing otherwise.
    std::optional<std::size_t> returnButton() const;
    // What Escape and closing the alert press: the first Cancel, else a lone button.
    std::optional<std::size_t> escapeButton() const;
    // The one symbol an alert of this kind shows (a SymbolIcons name).
    const char* symbol() const;

    bool operator==(const AlertContent&) const = default;
};

}  // namespace veltrix::ui
