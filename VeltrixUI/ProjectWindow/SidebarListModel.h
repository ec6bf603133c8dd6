#pragma once
// The sidebar as an item model: the seven sections at the top, their rows
// below. A new list of rows is applied as removals, moves, insertions and
// changes of single rows, never a reset, so selection, the open rename
// editor and scrolling stay with their rows.

#include "VeltrixUI/ProjectWindow/SidebarRows.h"

#include <QAbstractItemModel>

#include <QPointer>

#include <set>
#include <vector>

namespace veltrix::ui {

class ProjectStore;
class RunController;
class WindowState;

class SidebarListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,  // the row's key, as text
    };

    explicit SidebarListModel(QObject* parent = nullptr);

    // Keeps the rows current with the window's state, its store and the sets'
    // run controllers, which it makes as their rows appear.
    void follow(WindowState& state, ProjectStore& store);
    void refresh();

    // `unchanged`: sections whose rows already show what they would get.
    void apply(std::vector<SidebarSectionRows> sections, const std::set<SidebarSection>& unchanged = {});
    const std::vector<SidebarSectionRows>& sections() const { return sections_; }

    // The header's index of a section, and the row an index stands for.
    QModelIndex sectionIndex(SidebarSection section) const;
    const SidebarSectionRows* section(const QModelIndex& index) const;
    const SidebarRow* row(const QModelIndex& index) const;
    // The row that shows this route; invalid when none does.
    QModelIndex indexOf(const ContentRoute& route) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // Around every apply: the rows that move or go may move the view's
    // current row, which is not a choice of the user's.
    void applying();
    void applied();

private:
    void applyRows(int section, std::vector<SidebarRow> rows);

    SetBadge badge(const std::string& set);

    std::vector<SidebarSectionRows> sections_;
    QPointer<WindowState> state_;
    ProjectStore* store_ = nullptr;
    std::set<const RunController*> watched_;
};

}  // namespace veltrix::ui
