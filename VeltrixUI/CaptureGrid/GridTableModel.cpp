/*
 * Presents the coordinator's grid to Qt's item views and forwards state changes of single cells.
 * Construction and each structure change run a rebuild, which connects to the box of every filled
 * slot. A box's change then comes back as dataChanged and boxChanged for that slot. Queries keep
 * no copy of the cells: they go to the coordinator each time, and texts come from the look
 * callback, so without one only the cell ID is answered.
 */
#include "VeltrixUI/CaptureGrid/GridTableModel.h"

#include "VeltrixUI/CaptureGrid/CaptureGridCoordinator.h"
#include "VeltrixUI/CaptureGrid/TileLook.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/RunControl/CellBox.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Shell/WindowState.h"

namespace veltrix::ui {

GridTableModel::GridTableModel(CaptureGridCoordinator& coordinator, QObject* parent)
    : QAbstractTableModel(parent), coordinator_(coordinator) {
    connect(&coordinator_, &CaptureGridCoordinator::structureChanged, this, [this] {
        beginResetModel();
        // Runs between the begin and end calls, so that views ask for data again only once the new
        // boxes are connected.
        rebuild();
        endResetModel();
    });
    rebuild();
}

GridTableModel::~GridTableModel() = default;

void GridTableModel::rebuild() {
    // The old object is the context of all earlier connections, so destroying it here disconnects
    // them. Without this, boxes that live on would keep reporting rows and columns of the previous
    // table.
    watching_ = std::make_unique<QObject>();
    for (int row = 0; row < coordinator_.rowCount(); ++row) {
        for (int column = 0; column < coordinator_.columnCount(); ++column) {
            CellBox* watched = box(QAbstractTableModel::index(row, column));
            if (!watched) continue;
            // By place, not by persistent index: the reset this runs in ends every persistent index.
            connect(watched, &CellBox::stateChanged, watching_.get(), [this, row, column] {
                const QModelIndex at = QAbstractTableModel::index(row, column);
                emit dataChanged(at, at);
                emit boxChanged(at);
            });
        }
    }
}

// A table's items have no children, so a valid parent has no rows, and no columns below.
int GridTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : coordinator_.rowCount(); }

int GridTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : coordinator_.columnCount();
}

const Cell* GridTableModel::cell(const QModelIndex& index) const {
    if (!index.isValid()) return nullptr;
    return coordinator_.cellAt({index.row(), index.column()});
}

CellBox* GridTableModel::box(const QModelIndex& index) const {
    const Cell* found = cell(index);
    const auto& grid = coordinator_.grid();
    // All three are checked before the run store is reached, so an empty slot or an absent grid
    // gives no box.
    if (!found || !grid || !grid->state) return nullptr;
    return &grid->runStore->runController(grid->setName).box(found->id());
}

Qt::ItemFlags GridTableModel::flags(const QModelIndex& index) const {
    // An empty slot gets no flags at all, so it can be neither selected nor dragged.
    if (!cell(index)) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QVariant GridTableModel::data(const QModelIndex& index, int role) const {
    const Cell* found = cell(index);
    if (!found) return {};
    // Answered before the look is asked for, since the ID needs none.
    if (role == CellIDRole) return QString::fromStdString(found->id());
    // Other roles leave here, which spares building a look for each of the many roles a view asks
    // about while painting.
    if (role != Qt::ToolTipRole && role != Qt::AccessibleTextRole && role != Qt::AccessibleDescriptionRole &&
        role != Qt::DisplayRole)
        return {};
    const auto look = look_ ? look_(index) : std::nullopt;
    if (!look) return {};
    switch (role) {
    case Qt::ToolTipRole: return look->helpText.isEmpty() ? QVariant() : QVariant(look->helpText);
    case Qt::AccessibleDescriptionRole: return look->accessibilityStatus;
    // Display and accessible text share the label.
    default: return look->accessibilityLabel;
    }
}

}  // namespace veltrix::ui
