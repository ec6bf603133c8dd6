/*
 * Presents the log's entries as a two-level item model: lines and capture groups at the top, a
 * group's lines beneath it. show() gives each new entry a stable key and lets reconcile() turn the
 * old rows into the new ones through remove, move and insert notifications, so views can keep
 * their state, which a reset would drop. Groups that stay pass their lines to showLines(), which
 * does the same one level down. Child indexes carry their group's number, and groupRows_ maps it
 * to the current row, so that map must be rebuilt before a top-level change is announced as done.
 */
#include "VeltrixUI/ProjectWindow/RunLogRows.h"

#include "VeltrixUI/ProjectWindow/RunLogLines.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <iterator>
#include <unordered_set>

namespace veltrix::ui {

namespace {

using Entry = RunLog::Entry;
using Group = RunLog::Group;
using Line = RunLog::Line;

// Brings `current` to `wanted` (both keyed, keys unique) by removing runs of
// rows, moving single rows and inserting runs of rows, in that order, each
// through `edit`, which wraps the change it is handed in the model's
// notifications. Rows kept in place are handed their new value by `keep`.
template <class Item, class KeyOf, class Edit, class Keep>
void reconcile(std::vector<Item>& current, std::vector<Item>& wanted, KeyOf keyOf, Edit edit, Keep keep) {
    // Keys are copied out first because items of wanted are moved away below. With current 1, 2,
    // 3, 4 and wanted 4, 2, 5, 6, row 2 and then row 0 are removed, leaving 2, 4; row 1 moves to
    // 0, giving 4, 2; then 5 and 6 go in as rows 2 to 3.
    std::vector<std::int64_t> wantedKeys;
    wantedKeys.reserve(wanted.size());
    for (const Item& item : wanted) wantedKeys.push_back(keyOf(item));
    const std::unordered_set<std::int64_t> wanting(wantedKeys.begin(), wantedKeys.end());

    // Goes from the back, so that removing rows first to last leaves the positions still to be
    // visited as they were.
    for (int last = int(current.size()) - 1; last >= 0;) {
        if (wanting.contains(keyOf(current[last]))) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !wanting.contains(keyOf(current[first - 1]))) --first;
        edit.remove(first, last, [&] { current.erase(current.begin() + first, current.begin() + last + 1); });
        last = first - 1;
    }

    std::unordered_set<std::int64_t> present;
    present.reserve(current.size());
    for (const Item& item : current) present.insert(keyOf(item));
    // Before each pass the rows ahead of "at" already have wanted's keys in wanted's order, and
    // every current key is in wanted.
    for (std::size_t at = 0; at < wanted.size();) {
        if (at < current.size() && keyOf(current[at]) == wantedKeys[at]) {
            keep(at, std::move(wanted[at]));
            ++at;
            continue;
        }
        if (present.contains(wantedKeys[at])) {
            // The key is present, differs from the one at "at" and, being unique, can't be in the
            // finished part, so the search ends at a later row.
            std::size_t from = at + 1;
            while (keyOf(current[from]) != wantedKeys[at]) ++from;
            // "at" isn't advanced: the next pass finds the moved row in place and hands it to
            // keep.
            edit.move(int(from), int(at),
                      [&] { std::rotate(current.begin() + at, current.begin() + from, current.begin() + from + 1); });
            continue;
        }
        std::size_t end = at;
        while (end < wanted.size() && !present.contains(wantedKeys[end])) ++end;
        edit.insert(int(at), int(end) - 1, [&] {
            current.insert(current.begin() + at, std::make_move_iterator(wanted.begin() + at),
                           std::make_move_iterator(wanted.begin() + end));
        });
        for (std::size_t i = at; i < end; ++i) present.insert(wantedKeys[i]);
        at = end;
    }
}

// Leaves out the lines, as showLines() announces changes to them itself.
bool sameHeader(const Group& a, const Group& b) {
    return a.cellID == b.cellID && a.title == b.title && a.started == b.started && a.status == b.status &&
           a.didNotFinish == b.didNotFinish && a.hasPreflight == b.hasPreflight;
}

QString plain(const QDateTime& time, std::string_view text) {
    return QString::fromStdString(RunLog::timeFormat(time)) + "  " +
           QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

RunLogRows::RunLogRows(QObject* parent) : QAbstractItemModel(parent) {}

RunLogRows::~RunLogRows() = default;

// Lines use their own id, which must not be negative, and groups a negated number, so the sign
// tells the two apart in reindex(). groupKeys_ remembers the number by cell and occurrence: cell A
// twice in one list looks up (A, 0) and (A, 1), and finds the same keys at the next show(), even
// after a filter left the group out in between.
RunLogRows::Key RunLogRows::keyOf(const Entry& entry, std::map<std::string, int>& seen) {
    if (const auto* line = std::get_if<Line>(&entry.value)) return line->id;
    const std::string& cell = std::get<Group>(entry.value).cellID;
    // The same capture twice in one log is two rows.
    const auto [key, added] = groupKeys_.try_emplace({cell, seen[cell]++}, nextGroupKey_);
    if (added) ++nextGroupKey_;
    return -key->second;
}

void RunLogRows::reindex() {
    groupRows_.clear();
    for (std::size_t row = 0; row < rows_.size(); ++row)
        if (rows_[row].key < 0) groupRows_[-rows_[row].key] = int(row);
}

const RunLog::Group* RunLogRows::groupAt(int row) const {
    return row >= 0 && std::size_t(row) < rows_.size() ? std::get_if<Group>(&rows_[std::size_t(row)].entry.value)
                                                       : nullptr;
}

void RunLogRows::show(std::vector<Entry> entries) {
    std::map<std::string, int> seen;
    std::vector<Row> wanted;
    wanted.reserve(entries.size());
    for (Entry& entry : entries) {
        const Key key = keyOf(entry, seen);
        wanted.push_back({std::move(entry), key});
    }
    // Top-level changes move groups, so their rows are looked up again after each.
    struct Edit {
        RunLogRows* rows;
        void remove(int first, int last, const std::function<void()>& change) {
            rows->beginRemoveRows({}, first, last);
            change();
            // Must come before endRemoveRows(), since whoever hears of the removal may ask for
            // parent() at once, which reads groupRows_.
            rows->reindex();
            rows->endRemoveRows();
        }
        void move(int from, int to, const std::function<void()>& change) {
            // reconcile() only moves rows up (from > to), so the destination Qt wants is the same
            // as the final row; a move down would need one more.
            rows->beginMoveRows({}, from, from, {}, to);
            change();
            rows->reindex();
            rows->endMoveRows();
        }
        void insert(int first, int last, const std::function<void()>& change) {
            rows->beginInsertRows({}, first, last);
            change();
            rows->reindex();
            rows->endInsertRows();
        }
    };
    reconcile(
        rows_, wanted, [](const Row& row) { return row.key; }, Edit{this},
        [&](std::size_t at, Row&& row) {
            auto* group = std::get_if<Group>(&row.entry.value);
            // A line that stays is left as it is, so its id must go on standing for the same
            // content; only a group can need an update.
            if (!group) return;
            showLines(int(at), std::move(group->lines));
            Group& shown = std::get<Group>(rows_[at].entry.value);
            if (sameHeader(shown, *group)) return;
            // showLines() has already brought the shown lines up to date, so they are carried over
            // before the group is replaced as a whole; without this it would lose its children
            // with no notification.
            group->lines = std::move(shown.lines);
            shown = std::move(*group);
            const QModelIndex changed = index(int(at), 0);
            emit dataChanged(changed, changed);
        });
}

void RunLogRows::showLines(int row, std::vector<Line> lines) {
    std::vector<Line>& shown = std::get<Group>(rows_[std::size_t(row)].entry.value).lines;
    // The shown lines are changed in place; the model reads them as they are.
    struct Edit {
        RunLogRows* rows;
        QModelIndex parent;
        void remove(int first, int last, const std::function<void()>& change) {
            rows->beginRemoveRows(parent, first, last);
            change();
            rows->endRemoveRows();
        }
        void move(int from, int to, const std::function<void()>& change) {
            rows->beginMoveRows(parent, from, from, parent, to);
            change();
            rows->endMoveRows();
        }
        void insert(int first, int last, const std::function<void()>& change) {
            rows->beginInsertRows(parent, first, last);
            change();
            rows->endInsertRows();
        }
    };
    reconcile(
        shown, lines, [](const Line& line) { return line.id; }, Edit{this, index(row, 0)}, [](std::size_t, Line&&) {});
}

std::string RunLogRows::rowID(const QModelIndex& index) const {
    if (const Line* found = line(index)) return RunLogLines::rowID(*found);
    if (const Group* found = group(index)) return RunLogLines::rowID(*found);
    return {};
}

QModelIndex RunLogRows::indexOf(const std::string& rowID) const {
    if (const auto cell = RunLogLines::cellOfRow(rowID)) {
        // The rows of a capture listed twice share one id; the first of them is returned.
        for (std::size_t row = 0; row < rows_.size(); ++row)
            if (const Group* group = groupAt(int(row)); group && group->cellID == *cell) return index(int(row), 0);
        return {};
    }
    if (!rowID.starts_with(RunLogLines::linePrefix)) return {};
    std::int64_t id = 0;
    const char* digits = rowID.data() + RunLogLines::linePrefix.size();
    if (std::from_chars(digits, rowID.data() + rowID.size(), id).ec != std::errc()) return {};
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        if (const auto* line = std::get_if<Line>(&rows_[row].entry.value)) {
            if (line->id == id) return index(int(row), 0);
            continue;
        }
        const auto& lines = std::get<Group>(rows_[row].entry.value).lines;
        // Needs the ids within a group to ascend. Among 3, 7, 9 a search for 7 gives position 1;
        // one for 5 also stops at 7, which the id check below turns down.
        const auto found = std::lower_bound(lines.begin(), lines.end(), id,
                                            [](const Line& line, std::int64_t wanted) { return line.id < wanted; });
        if (found != lines.end() && found->id == id) return index(int(found - lines.begin()), 0, index(int(row), 0));
    }
    return {};
}

const RunLog::Line* RunLogRows::line(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return nullptr;
    // 0 marks a top-level row, so no group's number may be 0.
    if (index.internalId() == 0) return std::get_if<Line>(&rows_[std::size_t(index.row())].entry.value);
    const auto parent = groupRows_.find(Key(index.internalId()));
    if (parent == groupRows_.end()) return nullptr;
    const auto& lines = std::get<Group>(rows_[std::size_t(parent->second)].entry.value).lines;
    return std::size_t(index.row()) < lines.size() ? &lines[std::size_t(index.row())] : nullptr;
}

const RunLog::Group* RunLogRows::group(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this || index.internalId() != 0) return nullptr;
    return groupAt(index.row());
}

QModelIndex RunLogRows::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    if (!parent.isValid()) return std::size_t(row) < rows_.size() ? createIndex(row, 0, quintptr(0)) : QModelIndex();
    const Group* owner = group(parent);
    if (!owner || std::size_t(row) >= owner->lines.size()) return {};
    return createIndex(row, 0, quintptr(-rows_[std::size_t(parent.row())].key));
}

QModelIndex RunLogRows::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0) return {};
    const auto parent = groupRows_.find(Key(child.internalId()));
    return parent == groupRows_.end() ? QModelIndex() : createIndex(parent->second, 0, quintptr(0));
}

int RunLogRows::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return int(rows_.size());
    const Group* owner = group(parent);
    // Lines have no children: group() gives null for them, at either level.
    return owner ? int(owner->lines.size()) : 0;
}

int RunLogRows::columnCount(const QModelIndex&) const { return 1; }

QVariant RunLogRows::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole) return {};
    if (const Line* found = line(index)) {
        if (role == Qt::ToolTipRole) return QString::fromUtf8(found->text.data(), qsizetype(found->text.size()));
        QString text = plain(found->time, found->text.view());
        // The label puts the mark into words, for the display and the accessible text alike; the
        // tooltip above has the bare text without time or mark.
        if (const auto glyph = RunLogLines::glyph(found->mark)) text = glyph->label + ": " + text;
        return text;
    }
    if (const Group* found = group(index)) {
        if (role == Qt::ToolTipRole) return QString::fromStdString(found->title);
        QString text = plain(found->started, found->title);
        if (const auto glyph = RunLogLines::statusGlyph(found->status)) text += " · " + glyph->label;
        if (found->didNotFinish) text += " · Didn't finish";
        return text;
    }
    return {};
}

}  // namespace veltrix::ui
