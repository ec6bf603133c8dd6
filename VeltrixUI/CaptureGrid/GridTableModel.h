#pragma once
// The grid's cells as a table for the item view: rows are frames, columns
// variants, one index per slot (an empty slot has no cell). It resets only
// when the coordinator's structure changes; a cell's box change tells only
// that cell's index. Texts for tooltips and accessibility come from the
// tile's look, which the view hands in since it knows the tile's facts.

#include "VeltrixUI/CaptureGrid/MatrixLayout.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace veltrix {
struct Cell;
}

namespace veltrix::ui {

class CaptureGridCoordinator;
class CellBox;
struct TileLook;

class GridTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { CellIDRole = Qt::UserRole + 1 };
    using Look = std::function<std::optional<TileLook>(const QModelIndex&)>;

    explicit GridTableModel(CaptureGridCoordinator& coordinator, QObject* parent = nullptr);
    ~GridTableModel() override;

    void setLook(Look look) { look_ = std::move(look); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const Cell* cell(const QModelIndex& index) const;
    // The cell's live box, made when missing; none without a grid, model or cell.
    CellBox* box(const QModelIndex& index) const;
    QModelIndex index(MatrixLayout::TilePath path) const { return QAbstractTableModel::index(path.row, path.column); }
    using QAbstractTableModel::index;

signals:
    // One cell's box changed; its index's data changed too.
    void boxChanged(const QModelIndex& index);

private:
    void rebuild();

    CaptureGridCoordinator& coordinator_;
    Look look_;
    // Owns the box connections of the current table; replaced on every rebuild.
    std::unique_ptr<QObject> watching_;
};

}  // namespace veltrix::ui
