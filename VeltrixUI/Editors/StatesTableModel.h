#pragma once
// The states list's table: Name, Saved, From, App, a row per capture state.
// The rows are read again from the state.json files, off the main thread,
// whenever the store's project changes and whenever a copy of the window's
// StatesModel ends, so a state just saved shows once its file is read. A
// state added or removed shows at once; until its first read lands a new row
// has its name alone. Rows keep their identity
// (the name): a refresh inserts, removes and changes rows, never resets the table.

#include "VeltrixUI/Editors/StateRows.h"
#include "VeltrixUI/Support/Task.h"

#include <QAbstractTableModel>

#include <vector>

namespace veltrix::ui {

class FilesStore;
class StatesModel;

class StatesTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { name, saved, from, app, columnCount_ };

    StatesTableModel(FilesStore& files, StatesModel& states, QObject* parent = nullptr);

    const std::vector<StateRow>& rows() const { return rows_; }
    // The row of a state; -1 for none.
    int rowOf(const std::string& name) const;
    // Reads every state.json again off the main thread; what changed is
    // applied when the read lands (`rowsRead`), a newer read replacing an older.
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void rowsRead();

private:
    void apply(std::vector<StateRow> rows);

    FilesStore& files_;
    std::vector<StateRow> rows_;
    TaskSlot reading_{this};
};

}  // namespace veltrix::ui
