#pragma once
// The run log list's item model: one top-level row per entry of the log as
// shown (a line, or a capture's group with its lines as children), keyed by
// the entries' identities. Each new list is reached by removing, moving and
// inserting rows, never by a reset, so the view's selection, open groups and
// scroll position follow the rows.

#include "VeltrixUI/RunControl/RunLog.h"

#include <QAbstractItemModel>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veltrix::ui {

class RunLogRows : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit RunLogRows(QObject* parent = nullptr);
    ~RunLogRows() override;

    // Brings the rows to these entries.
    void show(std::vector<RunLog::Entry> entries);

    // "line <id>" or "capture <cellID>"; empty for an invalid index.
    std::string rowID(const QModelIndex& index) const;
    QModelIndex indexOf(const std::string& rowID) const;
    const RunLog::Line* line(const QModelIndex& index) const;
    const RunLog::Group* group(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // The text as plain words (time, then the text or title), for tooltips and assistive technology.
    QVariant data(const QModelIndex& index, int role) const override;

private:
    // A group's rows are keyed by the number it was given when it first
    // showed; its lines by their identity.
    using Key = std::int64_t;
    struct Row {
        RunLog::Entry entry;
        Key key;  // negative for a group
    };
    Key keyOf(const RunLog::Entry& entry, std::map<std::string, int>& seen);
    void reindex();
    void showLines(int row, std::vector<RunLog::Line> lines);
    const RunLog::Group* groupAt(int row) const;

    std::vector<Row> rows_;
    std::map<std::pair<std::string, int>, Key> groupKeys_;  // (cell, occurrence) → key
    Key nextGroupKey_ = 1;
    std::map<Key, int> groupRows_;  // a group's key → its top-level row
};

}  // namespace veltrix::ui
