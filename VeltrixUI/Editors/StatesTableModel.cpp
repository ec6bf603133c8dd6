/*
 * Keeps a name-ordered list of rows in step with the project's states and tells attached views
 * about each difference. Each refresh() goes through apply() twice: at once with the names and the
 * cells already known, then with the rows read from disk. Store changes and the end of a copy both
 * lead to refresh(), and rows_ is changed only in apply().
 */
#include "VeltrixUI/Editors/StatesTableModel.h"

#include "VeltrixUI/Editors/StatesModel.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"

#include <algorithm>

namespace veltrix::ui {

StatesTableModel::StatesTableModel(FilesStore& files, StatesModel& states, QObject* parent)
    : QAbstractTableModel(parent), files_(files) {
    connect(&files_.events(), &FilesEvents::workingChanged, this, &StatesTableModel::refresh);
    connect(&files_.events(), &FilesEvents::savedChanged, this, &StatesTableModel::refresh);
    // Only the change to false triggers a read, as a copy that is just starting has nothing new to
    // show. Capturing the model by reference holds because the lambda runs only when that same
    // model emits.
    connect(&states, &StatesModel::workingChanged, this, [this, &states] {
        if (!states.working()) refresh();
    });
    refresh();
}

int StatesTableModel::rowOf(const std::string& name) const {
    const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const StateRow& row) { return row.name == name; });
    return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

void StatesTableModel::refresh() {
    std::vector<StateRows::Folder> folders = StateRows::folders(files_.bundle());
    // The states come and go at once; what their files hold follows with the read.
    std::vector<StateRow> named = StateRows::unread(folders);
    // Known rows bring their old cells along, so apply() finds them equal and they do not go blank
    // while the files are read.
    for (StateRow& row : named)
        if (const int at = rowOf(row.name); at >= 0) row = rows_[static_cast<std::size_t>(at)];
    apply(std::move(named));
    // The worker owns its folder list and touches no member of the table. The list is moved away
    // here, so the names have to be taken from it beforehand.
    reading_.start([folders = std::move(folders)](const Cancellation&) { return StateRows::read(folders); },
                   [this](std::vector<StateRow> rows) {
                       apply(std::move(rows));
                       emit rowsRead();
                   });
}

void StatesTableModel::apply(std::vector<StateRow> rows) {
    // Both lists are in name order: one walk removes, inserts and changes.
    std::size_t at = 0;
    for (const StateRow& wanted : rows) {
        // Relies on both lists being sorted by the same comparison with no name twice. With rows
        // A, C and wanted B, C: A is removed at 0, B is inserted at 0, and C is matched at 1. The
        // position stays put on a removal because the next row slides into it.
        while (at < rows_.size() && rows_[at].name < wanted.name) {
            const int row = static_cast<int>(at);
            beginRemoveRows({}, row, row);
            rows_.erase(rows_.begin() + row);
            endRemoveRows();
        }
        const int row = static_cast<int>(at);
        if (at < rows_.size() && rows_[at].name == wanted.name) {
            // An unchanged row emits nothing, so a refresh that finds no difference leaves the
            // views alone.
            if (rows_[at] != wanted) {
                rows_[at] = wanted;
                emit dataChanged(index(row, 0), index(row, columnCount_ - 1));
            }
        } else {
            beginInsertRows({}, row, row);
            rows_.insert(rows_.begin() + row, wanted);
            endInsertRows();
        }
        ++at;
    }
    // What is left sorts after the last wanted name; with nothing wanted, that is the whole table.
    // The test keeps beginRemoveRows() from being given a last row below its first.
    if (at < rows_.size()) {
        beginRemoveRows({}, static_cast<int>(at), static_cast<int>(rows_.size()) - 1);
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(at), rows_.end());
        endRemoveRows();
    }
}

int StatesTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int StatesTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnCount_; }

QVariant StatesTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const StateRow& row = rows_[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
    case name: return QString::fromStdString(row.name);
    case saved: return QString::fromStdString(row.saved);
    case from: return QString::fromStdString(row.from);
    case app: return QString::fromStdString(row.app);
    default: return {};
    }
}

QVariant StatesTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The order has to match the Column enum, which data() also switches on. A column added there
    // without a title here would leave a null pointer at the end of the array.
    static const char* const titles[columnCount_] = {"Name", "Saved", "From", "App"};
    return section >= 0 && section < columnCount_ ? QString(titles[section]) : QVariant();
}

}  // namespace veltrix::ui
