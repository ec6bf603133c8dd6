// A keyed list following new lists of rows: it ends up as asked, a kept
// row's index stays with it, runs leave in one signal, and only rows that
// came, went or moved count as a change of keys.

#include "VeltrixUI/Support/KeyedListModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>

namespace veltrix::ui {
namespace {

// The id is the row's key. Equality covers the text as well, so a row can keep its key and still
// count as changed.
struct Entry {
    int id;
    std::string text;
    bool operator==(const Entry&) const = default;
};

// Opens the base class's follow() and its rows to the tests. data() answers with an empty QVariant
// when entryAt() finds no entry or another role is asked for.
class Keyed : public KeyedListModel<Entry> {
public:
    QVariant data(const QModelIndex& index, int role) const override {
        const Entry* entry = entryAt(index.row());
        return entry && role == Qt::DisplayRole ? QVariant(QString::fromStdString(entry->text)) : QVariant();
    }
    bool take(const std::vector<Entry>& wanted) { return follow(wanted); }
    const std::vector<Entry>& shown() const { return shown_; }
};

// The text is the id in digits, so {1, "one"} in a case below is the same key with new text.
std::vector<Entry> keyed(std::initializer_list<int> ids) {
    std::vector<Entry> entries;
    for (int id : ids) entries.push_back({id, std::to_string(id)});
    return entries;
}

TEST(KeyedListModel, FollowsEachListKeepingIndexesWithTheirKeys) {
    struct Case {
        const char* what;
        std::vector<Entry> from;
        std::vector<Entry> to;
        bool keysChanged;
        // One signal for each unbroken run. Going from 1 2 3 4 5 to 2 4 removes 1, 3 and 5, which
        // are not neighbours, so 3 signals; going to 1 5 removes 2 3 4 together, so 1.
        int removals;  // rowsRemoved signals
    };
    const std::vector<Case> cases = {
        {"first fill", {}, keyed({1, 2, 3}), true, 0},
        {"nothing", keyed({1, 2, 3}), keyed({1, 2, 3}), false, 0},
        {"a run leaves", keyed({1, 2, 3, 4, 5}), keyed({1, 5}), true, 1},
        {"two runs leave", keyed({1, 2, 3, 4, 5}), keyed({2, 4}), true, 3},
        {"all leave", keyed({1, 2, 3}), {}, true, 1},
        {"arrivals in place", keyed({1, 3}), keyed({0, 1, 2, 3, 4}), true, 0},
        {"reordered", keyed({1, 2, 3, 4}), keyed({4, 2, 1, 3}), true, 0},
        {"moved and changed", keyed({1, 2, 3}), {{3, "three"}, {1, "1"}, {2, "2"}}, true, 0},
        {"text only", keyed({1, 2}), {{1, "one"}, {2, "2"}}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Keyed list;
        list.take(c.from);
        // Persistent indexes are taken before the second list, so they show whether the model
        // carries them along when rows move.
        std::vector<std::pair<int, QPersistentModelIndex>> kept;
        for (int row = 0; row < list.rowCount(); ++row)
            kept.push_back({list.shown()[std::size_t(row)].id, list.index(row)});
        // The spies start after the first fill, so they count only what the second list causes.
        QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
        EXPECT_EQ(list.take(c.to), c.keysChanged);
        EXPECT_EQ(list.shown(), c.to);
        EXPECT_EQ(removed.count(), c.removals);
        // A reset would tell views to start over, losing selection and scroll position, so it must
        // not stand in for single changes.
        EXPECT_EQ(reset.count(), 0);
        for (const auto& [id, index] : kept) {
            // For a row that left, indexOf() gives an invalid index and the persistent one must be
            // invalid too, so one comparison covers both outcomes.
            const QModelIndex now = list.indexOf(id);
            EXPECT_EQ(QModelIndex(index), now) << id;
            if (now.isValid()) {
                EXPECT_EQ(now.data().toString().toStdString(), c.to[std::size_t(now.row())].text);
            }
        }
    }
}

TEST(KeyedListModel, AChangedRowSignalsItsDataOnce) {
    Keyed list;
    list.take(keyed({1, 2, 3}));
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    // Only the text of key 2 differs, so the keys count as unchanged and the result is false.
    EXPECT_FALSE(list.take({{1, "1"}, {2, "two"}, {3, "3"}}));
    ASSERT_EQ(changed.count(), 1);
    // The signal's first argument is the top-left index; key 2 sits in row 1.
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 1);
    EXPECT_EQ(list.index(1).data().toString(), "two");
}

}  // namespace
}  // namespace veltrix::ui
