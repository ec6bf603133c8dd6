/*
 * Shows the editor's rows as a Qt list model that holds its own copy of them, shown_. When the
 * editor emits rowsChanged, follow turns the difference between the copy and the editor's rows
 * into single row signals. A drop goes the other way: moveRows changes the copy first and then
 * tells the editor.
 */
#include "VeltrixUI/Editors/FlowStepList.h"

#include <algorithm>

namespace veltrix::ui {

FlowStepList::FlowStepList(FlowEditorModel& editor, QObject* parent) : QAbstractListModel(parent), editor_(editor) {
    shown_ = editor_.rows();
    connect(&editor_, &FlowEditorModel::rowsChanged, this, &FlowStepList::follow);
}

// The list is flat, so a valid parent, which is itself a row, has no children.
int FlowStepList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(shown_.size()); }

QVariant FlowStepList::data(const QModelIndex& index, int role) const {
    const FlowStep* step = stepAt(index.row());
    if (!step) return {};
    if (role == idRole) return shown_[std::size_t(index.row())].id;
    // The row paints itself; the summary is for assistive technology.
    if (role == Qt::AccessibleTextRole) return QString::fromStdString(step->summary());
    return {};
}

Qt::ItemFlags FlowStepList::flags(const QModelIndex& index) const {
    // The invalid index stands for the space outside the rows. Only it accepts drops, so a drop
    // lands between rows and never on one.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QModelIndex FlowStepList::indexOf(const QUuid& id) const {
    const auto found = std::find_if(shown_.begin(), shown_.end(), [&](const auto& row) { return row.id == id; });
    return found == shown_.end() ? QModelIndex() : index(int(found - shown_.begin()));
}

QUuid FlowStepList::idAt(int row) const { return row >= 0 && row < rowCount() ? shown_[std::size_t(row)].id : QUuid(); }

// The pointer leads into shown_ and holds only until the rows change next.
const FlowStep* FlowStepList::stepAt(int row) const {
    return row >= 0 && row < rowCount() ? &shown_[std::size_t(row)].step : nullptr;
}

bool FlowStepList::moveRows(const QModelIndex& source, int row, int count, const QModelIndex& destination, int child) {
    if (source.isValid() || destination.isValid() || count < 1 || row < 0 || row + count > rowCount()) return false;
    // child counts in the list before the move. For rows 1 and 2, the values 1 to 3 would leave
    // them where they are.
    if (child >= row && child <= row + count) return false;
    if (!beginMoveRows({}, row, row + count - 1, {}, child)) return false;
    const auto begin = shown_.begin();
    if (child < row)
        std::rotate(begin + child, begin + row, begin + row + count);
    else
        std::rotate(begin + row, begin + row + count, begin + child);
    // The copy must be in its new order by now: the editor's rowsChanged runs follow, which would
    // otherwise signal the same move again.
    endMoveRows();
    // The editor moves its ids and steps alike; its next reconcile finds nothing.
    editor_.moveRows(row, row + count - 1, child);
    emit idsChanged();
    return true;
}

void FlowStepList::follow() {
    const std::vector<FlowEditorModel::Row> rows = editor_.rows();
    bool moved = false;
    const auto has = [](const std::vector<FlowEditorModel::Row>& list, const QUuid& id) {
        return std::any_of(list.begin(), list.end(), [&](const auto& r) { return r.id == id; });
    };
    // Rows that are gone leave first, from the back, so that the indexes still to be visited stay
    // valid.
    for (int i = int(shown_.size()) - 1; i >= 0; --i) {
        if (has(rows, shown_[std::size_t(i)].id)) continue;
        beginRemoveRows({}, i, i);
        shown_.erase(shown_.begin() + i);
        endRemoveRows();
        moved = true;
    }
    // Before each turn the rows below i already match the editor's. From A B C to C A B, only C
    // moves, from 2 to 0; A and B then match.
    for (int i = 0; i < int(rows.size()); ++i) {
        const auto& want = rows[std::size_t(i)];
        if (i < int(shown_.size()) && shown_[std::size_t(i)].id == want.id) {
            if (!(shown_[std::size_t(i)].step == want.step)) {
                shown_[std::size_t(i)].step = want.step;
                emit dataChanged(index(i), index(i));
            }
            continue;
        }
        const auto found =
            std::find_if(shown_.begin() + i, shown_.end(), [&](const auto& r) { return r.id == want.id; });
        if (found != shown_.end()) {
            const int from = int(found - shown_.begin());
            beginMoveRows({}, from, from, {}, i);
            // Copied because the erase invalidates the iterator.
            const auto row = *found;
            shown_.erase(found);
            shown_.insert(shown_.begin() + i, row);
            endMoveRows();
            // A step can change along with its place, and is reported once the move has ended and
            // index(i) is the new row.
            if (!(shown_[std::size_t(i)].step == want.step)) {
                shown_[std::size_t(i)].step = want.step;
                emit dataChanged(index(i), index(i));
            }
        } else {
            beginInsertRows({}, i, i);
            shown_.insert(shown_.begin() + i, want);
            endInsertRows();
        }
        moved = true;
    }
    if (moved) emit idsChanged();
}

}  // namespace veltrix::ui
