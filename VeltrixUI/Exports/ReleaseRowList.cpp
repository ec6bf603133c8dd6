#include "VeltrixUI/Exports/ReleaseRowList.h"

#include <algorithm>
#include <unordered_set>

namespace veltrix::ui {

ReleaseRowList::ReleaseRowList(ReleaseReviewModel& model, QObject* parent) : QAbstractListModel(parent), model_(model) {
    connect(&model, &ReleaseReviewModel::rowsChanged, this, &ReleaseRowList::follow);
    follow();
}

int ReleaseRowList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(shown_.size()); }

QVariant ReleaseRowList::data(const QModelIndex& index, int role) const {
    const auto* row = rowAt(index.row());
    if (!row || index.parent().isValid()) return {};
    const auto& shown = shown_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(row->frame);
    case Qt::AccessibleTextRole:
        return QString::fromStdString(row->frame + ", " + row->detail + ", " + row->label +
                                      (row->reviewed ? ", Reviewed" : ""));
    case rowRole: return QVariant::fromValue(*row);
    case idRole: return QString::fromStdString(shown.id);
    default: return {};
    }
}

QModelIndex ReleaseRowList::indexOf(const std::string& id) const {
    const auto found = std::find_if(shown_.begin(), shown_.end(), [&](const Shown& s) { return s.id == id; });
    return found == shown_.end() ? QModelIndex() : index(int(found - shown_.begin()));
}

const ReleaseReviewTexts::Row* ReleaseRowList::rowAt(int row) const {
    return row >= 0 && row < int(shown_.size()) ? &shown_[std::size_t(row)].row : nullptr;
}

void ReleaseRowList::removeRange(int first, int last) {
    beginRemoveRows({}, first, last);
    shown_.erase(shown_.begin() + first, shown_.begin() + last + 1);
    endRemoveRows();
}

void ReleaseRowList::follow() {
    const auto& rows = model_.rows();
    std::unordered_set<std::string> wanted;
    for (const auto& row : rows) wanted.insert(row.id());
    // Gone captures leave in runs, so emptying the list while a refresh runs is one signal.
    for (int i = int(shown_.size()) - 1; i >= 0;) {
        if (wanted.count(shown_[std::size_t(i)].id)) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !wanted.count(shown_[std::size_t(first - 1)].id)) --first;
        removeRange(first, i);
        i = first - 1;
    }
    if (shown_.empty() && !rows.empty()) {
        beginInsertRows({}, 0, int(rows.size()) - 1);
        for (const auto& row : rows) shown_.push_back({row.id(), ReleaseReviewTexts::row(row)});
        endInsertRows();
        return;
    }
    for (int i = 0; i < int(rows.size()); ++i) {
        const auto& want = rows[std::size_t(i)];
        Shown next{want.id(), ReleaseReviewTexts::row(want)};
        if (i < int(shown_.size()) && shown_[std::size_t(i)].id == next.id) {
            if (!(shown_[std::size_t(i)].row == next.row)) {
                shown_[std::size_t(i)].row = next.row;
                emit dataChanged(index(i), index(i));
            }
            continue;
        }
        const auto found =
            std::find_if(shown_.begin() + i, shown_.end(), [&](const Shown& s) { return s.id == next.id; });
        if (found != shown_.end()) {
            const int from = int(found - shown_.begin());
            beginMoveRows({}, from, from, {}, i);
            shown_.erase(found);
            shown_.insert(shown_.begin() + i, next);
            endMoveRows();
            emit dataChanged(index(i), index(i));
        } else {
            beginInsertRows({}, i, i);
            shown_.insert(shown_.begin() + i, next);
            endInsertRows();
        }
    }
}

}  // namespace veltrix::ui
