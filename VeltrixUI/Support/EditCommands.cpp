/*
 * Maps key events to edit commands and runs them on a target, accepting the event only when the
 * target could act.
 */
#include "VeltrixUI/Support/EditCommands.h"

#include <QKeyEvent>

namespace veltrix::ui::EditCommands {

std::optional<EditCommand> ofKey(const QKeyEvent& key) {
    if (key.matches(QKeySequence::Cut)) return EditCommand::cut;
    if (key.matches(QKeySequence::Copy)) return EditCommand::copy;
    if (key.matches(QKeySequence::Paste)) return EditCommand::paste;
    // The keypad flag is dropped so the keypad's own Delete counts as plain; Shift or Control
    // still keeps the test below from matching.
    const auto plain = key.modifiers() & ~Qt::KeypadModifier;
    if (key.matches(QKeySequence::Delete) ||
        (plain == Qt::NoModifier && (key.key() == Qt::Key_Delete || key.key() == Qt::Key_Backspace)))
        return EditCommand::remove;
    return std::nullopt;
}

bool takeKey(EditCommandTarget& target, QKeyEvent* key) {
    const auto command = ofKey(*key);
    if (!command || !target.canPerform(*command)) return false;
    target.perform(*command);
    key->accept();
    return true;
}

}  // namespace veltrix::ui::EditCommands
