#pragma once
// The step list's table over one flow editor, keyed by row id: every change
// of the rows becomes remove, move and insert signals (never a reset), so a
// list's selection, focus and scrolling follow the step. A drop within the
// list moves rows through moveRows, ids and steps together.

#include "VeltrixUI/Editors/FlowEditorModel.h"

#include <QAbstractListModel>

#include <vector>

namespace veltrix::ui {

class FlowStepList : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int stepRole = Qt::UserRole + 1;
    static constexpr int idRole = Qt::UserRole + 2;

    explicit FlowStepList(FlowEditorModel& editor, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    bool moveRows(const QModelIndex& source, int row, int count, const QModelIndex& destination, int child) override;

    QModelIndex indexOf(const QUuid& id) const;
    QUuid idAt(int row) const;
    const FlowStep* stepAt(int row) const;

signals:
    // The list of row ids changed (rows added, removed or moved).
    void idsChanged();

private:
    void follow();

    FlowEditorModel& editor_;
    std::vector<FlowEditorModel::Row> shown_;
};

}  // namespace veltrix::ui
