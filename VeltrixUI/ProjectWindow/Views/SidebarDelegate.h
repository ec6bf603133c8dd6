#pragma once
// How a sidebar row looks: its symbol and name, a set's run badge or
// spinner, the placeholder in the secondary colour; and the inline name
// field of a row in rename.

#include "VeltrixUI/ProjectWindow/SidebarRenameState.h"

#include <QLineEdit>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>

namespace veltrix::ui {

class ItemCommands;
class SidebarListModel;
class WindowState;

// The inline name field: Return commits, Escape cancels, losing the focus
// commits; a field taken away without any of them does nothing.
class SidebarRenameField : public QLineEdit {
public:
    SidebarRenameField(std::string name, SidebarRenameState::Actions actions, QWidget* parent);

    SidebarRenameState& state() { return state_; }
    // The row's rename ended elsewhere: the field goes without acting.
    void leave() { state_.leave(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    SidebarRenameState state_;
};

class SidebarDelegate : public QStyledItemDelegate {
public:
    SidebarDelegate(WindowState& state, ItemCommands& items, const SidebarListModel& rows, std::function<void()> done,
                    QObject* parent);

    // Turns of the running sets' spinners.
    void setSpinnerPhase(int phase) { phase_ = phase; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    // The field handles its own keys and focus.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    WindowState& state_;
    ItemCommands& items_;
    const SidebarListModel& rows_;
    std::function<void()> done_;
    int phase_ = 0;
};

}  // namespace veltrix::ui
