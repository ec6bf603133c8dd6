#pragma once
// The Edit menu's Cut, Copy, Paste and Delete reach the focused view through
// one interface: the menu asks it what it can do now, enables only that, and
// has it act. A view's own keys go the same way, so the menu and the keys
// never disagree. Text fields keep their own commands.

#include <optional>

class QKeyEvent;

namespace veltrix::ui {

enum class EditCommand { cut, copy, paste, remove };

class EditCommandTarget {
public:
    virtual ~EditCommandTarget() = default;
    virtual bool canPerform(EditCommand command) = 0;
    // Does nothing when the command cannot be carried out by then.
    virtual void perform(EditCommand command) = 0;
};

namespace EditCommands {
// The command a key stands for: the platform's cut, copy, paste and delete
// keys, and Backspace as delete.
std::optional<EditCommand> ofKey(const QKeyEvent& key);
// Carries out the key's command when the target can; true when it did.
bool takeKey(EditCommandTarget& target, QKeyEvent* key);
}  // namespace EditCommands

}  // namespace veltrix::ui
