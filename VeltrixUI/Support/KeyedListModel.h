#pragma once
// A list model over rows that carry a key (`Entry::id`) and follow each new
// list with remove, move, insert and data-changed signals, never a reset, so
// a view's selection, focus and scrolling stay with a key. Gone rows leave in
// runs, and an empty list fills in one insertion, so clearing and refilling
// while a reload runs is one signal each.

#include <QAbstractListModel>

#include <algorithm>
#include <set>
#include <vector>

namespace veltrix::ui {

template <class Entry>
class KeyedListModel : public QAbstractListModel {
public:
    using Key = decltype(Entry::id);

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(shown_.size()); }

    QModelIndex indexOf(const Key& id) const {
        const auto found = std::find_if(shown_.begin(), shown_.end(), [&](const Entry& e) { return e.id == id; });
        return found == shown_.end() ? QModelIndex() : index(int(found - shown_.begin()));
    }

protected:
    const Entry* entryAt(int row) const {
        return row >= 0 && row < int(shown_.size()) ? &shown_[std::size_t(row)] : nullptr;
    }

    // True when rows came, went or moved (not when only their contents changed).
    bool follow(const std::vector<Entry>& wanted) {
        std::set<Key> keys;
        for (const auto& entry : wanted) keys.insert(entry.id);
        bool moved = false;
        for (int i = int(shown_.size()) - 1; i >= 0;) {
            if (keys.count(shown_[std::size_t(i)].id)) {
                --i;
                continue;
            }
            int first = i;
            while (first > 0 && !keys.count(shown_[std::size_t(first - 1)].id)) --first;
            beginRemoveRows({}, first, i);
            shown_.erase(shown_.begin() + first, shown_.begin() + i + 1);
            endRemoveRows();
            moved = true;
            i = first - 1;
        }
        if (shown_.empty() && !wanted.empty()) {
            beginInsertRows({}, 0, int(wanted.size()) - 1);
            shown_ = wanted;
            endInsertRows();
            return true;
        }
        for (int i = 0; i < int(wanted.size()); ++i) {
            const Entry& want = wanted[std::size_t(i)];
            if (i < int(shown_.size()) && shown_[std::size_t(i)].id == want.id) {
                update(i, want);
                continue;
            }
            moved = true;
            const auto found =
                std::find_if(shown_.begin() + i, shown_.end(), [&](const Entry& e) { return e.id == want.id; });
            if (found == shown_.end()) {
                beginInsertRows({}, i, i);
                shown_.insert(shown_.begin() + i, want);
                endInsertRows();
                continue;
            }
            const int from = int(found - shown_.begin());
            beginMoveRows({}, from, from, {}, i);
            Entry entry = std::move(*found);
            shown_.erase(found);
            shown_.insert(shown_.begin() + i, std::move(entry));
            endMoveRows();
            update(i, want);
        }
        return moved;
    }

    std::vector<Entry> shown_;

private:
    void update(int row, const Entry& want) {
        if (shown_[std::size_t(row)] == want) return;
        shown_[std::size_t(row)] = want;
        emit dataChanged(index(row), index(row));
    }
};

}  // namespace veltrix::ui
