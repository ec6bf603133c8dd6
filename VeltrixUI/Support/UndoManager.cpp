/*
 * Keeps two stacks of named groups and moves work between them by replaying the newest group of
 * one and collecting what its actions register as a group for the other. registerUndo therefore
 * has three destinations, tried in order: the group being replayed, the open group, or a new step
 * of its own. New work outside a replay clears the redo stack.
 */
#include "VeltrixUI/Support/UndoManager.h"

namespace veltrix::ui {

UndoManager::UndoManager(QObject* parent) : QObject(parent) {}

void UndoManager::registerUndo(Action action) {
    if (replaying_) {
        replaying_->actions.push_back(std::move(action));
        return;
    }
    if (level_ > 0) {
        open_.actions.push_back(std::move(action));
        return;
    }
    // Not {action}: a braced list copies, and an action can hold a whole project.
    Group step;
    step.actions.push_back(std::move(action));
    undo_.push_back(std::move(step));
    redo_.clear();
    emit changed();
}

void UndoManager::beginGroup() {
    if (level_++ == 0) open_ = {};
}

void UndoManager::endGroup() {
    // Nested groups fold into the outermost one, and an end without a begin is ignored.
    if (level_ == 0 || --level_ > 0) return;
    // An empty group adds no step and leaves redo as it was.
    if (open_.actions.empty()) return;
    undo_.push_back(std::move(open_));
    open_ = {};
    redo_.clear();
    emit changed();
}

void UndoManager::setActionName(const QString& name) {
    if (replaying_) {
        replaying_->name = name;
    } else if (level_ > 0) {
        open_.name = name;
    } else if (!undo_.empty()) {
        undo_.back().name = name;
        emit changed();
    }
}

QString UndoManager::undoActionName() const { return undo_.empty() ? QString() : undo_.back().name; }
QString UndoManager::redoActionName() const { return redo_.empty() ? QString() : redo_.back().name; }

void UndoManager::replay(std::vector<Group>& from, std::vector<Group>& to, bool& flag) {
    if (from.empty() || replaying_) return;
    Group step = std::move(from.back());
    from.pop_back();
    Group opposite{step.name, {}};
    flag = true;
    replaying_ = &opposite;
    // Newest first: actions A, B run as B, A and register b, a, which the opposite replay runs as
    // a, b.
    for (auto it = step.actions.rbegin(); it != step.actions.rend(); ++it) (*it)();
    replaying_ = nullptr;
    flag = false;
    if (!opposite.actions.empty()) to.push_back(std::move(opposite));
    emit changed();
}

void UndoManager::undo() { replay(undo_, redo_, undoing_); }
void UndoManager::redo() { replay(redo_, undo_, redoing_); }

void UndoManager::removeAll() {
    undo_.clear();
    redo_.clear();
    open_ = {};
    level_ = 0;
    emit changed();
}

}  // namespace veltrix::ui
