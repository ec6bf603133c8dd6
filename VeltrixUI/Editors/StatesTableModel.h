#pragma once
// The states list's table: Name, Saved, From, App, a row per capture state.
// The rows are read again from the state.json files whenever the store's
// project changes and whenever a copy of the window's StatesModel ends, so a
// state just saved shows at once. Rows keep their identity (the name): a
// refresh inserts, removes and changes rows, never resets the table.

#include "VeltrixUI/Editors/StateRows.h"

#include <QAbstractTableModel>

#include <vector>

namespace veltrix::ui {

class ProjectStore;
class StatesModel;

class StatesTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { name, saved, from, app, columnCount_ };

    StatesTableModel(ProjectStore& store, StatesModel& states, QObject* parent = nullptr);

    const std::vector<StateRow>& rows() const { return rows_; }
    // The row of a state; -1 for none.
    int rowOf(const std::string& name) const;
    // Reads every state.json again and applies what changed.
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void apply(std::vector<StateRow> rows);

    ProjectStore& store_;
    std::vector<StateRow> rows_;
};

}  // namespace veltrix::ui
