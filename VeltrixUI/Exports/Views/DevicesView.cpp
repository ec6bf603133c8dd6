/*
 * Shows the project's devices in a table with a summary line below, and keeps the selected row and
 * the window's route in step. Changes in the files or the simulators lead to `refresh`, which
 * updates the rows, then the summary, then the selection. A click goes the other way, through the
 * selection handler to `DevicesModel::choose`. Rows are matched by device name throughout.
 */
#include "VeltrixUI/Exports/Views/DevicesView.h"

#include "VeltrixUI/Exports/DevicesModel.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/Views/Divider.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrix::ui {

// Changes the rows in place instead of resetting the model, so the view keeps its selection and
// scroll position. Names must be unique and both lists in the same order.
void DevicesTableModel::setRows(const std::vector<DeviceRow>& rows) {
    const auto has = [](const std::vector<DeviceRow>& list, const std::string& name) {
        return std::any_of(list.begin(), list.end(), [&](const DeviceRow& row) { return row.name == name; });
    };
    // Runs from the end, so that removing a row doesn't shift those still to be checked.
    for (int i = int(rows_.size()) - 1; i >= 0; --i) {
        if (has(rows, rows_[size_t(i)].name)) continue;
        beginRemoveRows({}, i, i);
        rows_.erase(rows_.begin() + i);
        endRemoveRows();
    }
    // Both lists are in name order: arrivals go in their places.
    for (size_t i = 0; i < rows.size(); ++i) {
        // What remains in `rows_` also occurs in `rows`, in the same order, so a different name at
        // `i` means an arrival. From A, C to A, B, C: A matches, B is inserted at 1, and C then
        // matches at 2.
        if (i < rows_.size() && rows_[i].name == rows[i].name) {
            if (rows_[i] != rows[i]) {
                rows_[i] = rows[i];
                emit dataChanged(index(int(i), 0), index(int(i), 3));
            }
            continue;
        }
        beginInsertRows({}, int(i), int(i));
        rows_.insert(rows_.begin() + long(i), rows[i]);
        endInsertRows();
    }
}

QVariant DevicesTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size()) || role != Qt::DisplayRole) return {};
    const DeviceRow& row = rows_[size_t(index.row())];
    // The order is that of the columns and must agree with the titles in `headerData` and with the
    // stretched column 1.
    const std::string* texts[] = {&row.name, &row.simulator, &row.size, &row.state};
    return QString::fromStdString(*texts[index.column()]);
}

QVariant DevicesTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 3) return {};
    static const char* titles[] = {"Device", "Simulator", "Size", "State"};
    return QString(titles[section]);
}

void DevicesTable::mousePressEvent(QMouseEvent* event) {
    // A press on the empty area stops here, as the base class would clear the selection.
    if (!indexAt(event->position().toPoint()).isValid()) return event->accept();
    QTableView::mousePressEvent(event);
}

DevicesView::DevicesView(WindowState& model, FilesStore& files, RunsStore& runs, QWidget* parent)
    : QWidget(parent), model_(model), devices_(std::make_unique<DevicesModel>(model, files, runs)) {
    setObjectName("devicesView");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    table_ = new DevicesTable;
    table_->setObjectName("devicesTable");
    table_->setModel(&rows_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->hide();
    // The simulator's name takes the width the others leave.
    for (int column = 0; column < 4; ++column)
        table_->horizontalHeader()->setSectionResizeMode(
            column, column == 1 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table_->setFrameShape(QFrame::NoFrame);
    column->addWidget(table_, 1);
    column->addWidget(new Divider);
    summary_ = new QLabel;
    summary_->setObjectName("devicesSummary");
    summary_->setFixedHeight(28);
    summary_->setContentsMargins(16, 0, 16, 0);
    QPalette secondary = summary_->palette();
    secondary.setColor(QPalette::WindowText, color(PaletteColor::secondary));
    summary_->setPalette(secondary);
    column->addWidget(summary_);

    // Connected after `setModel`, which gives the table a new selection model; a connection to an
    // earlier one would be lost.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const auto picked = table_->selectionModel()->selectedRows();
        // Clearing the selection does nothing: the route's row comes back.
        if (picked.isEmpty()) return showSelection();
        const std::string name = rows_.rows()[size_t(picked.front().row())].name;
        // When `showSelection` selects the route's own row, this handler runs as well. The
        // comparison keeps it from choosing the same device again.
        if (devices_->selection() != name) devices_->choose(name);
    });
    connect(&files.events(), &FilesEvents::workingChanged, this, &DevicesView::refresh);
    connect(devices_.get(), &DevicesModel::simulatorsChanged, this, &DevicesView::refresh);
    connect(&model_, &WindowState::routeChanged, this, &DevicesView::showSelection);
    refresh();
}

DevicesView::~DevicesView() { devices_->cancel(); }

void DevicesView::refresh() {
    // The rows come first, because `showSelection` looks for the device among them.
    rows_.setRows(devices_->rows());
    summary_->setText(QString::fromStdString(devices_->summary()));
    showSelection();
}

// Carries the route's device over to the table. With no device, or one that has no row, the table
// shows no selection.
void DevicesView::showSelection() {
    const auto selected = devices_->selection();
    const auto& rows = rows_.rows();
    const auto found =
        std::find_if(rows.begin(), rows.end(), [&](const DeviceRow& row) { return selected && row.name == *selected; });
    QItemSelectionModel* selection = table_->selectionModel();
    if (found == rows.end()) {
        if (selection->hasSelection()) {
            // Blocked so that the handler above doesn't answer this clearing. The table itself
            // hears nothing either, hence the repaint by hand.
            const QSignalBlocker quiet(selection);
            selection->clearSelection();
            table_->viewport()->update();
        }
        return;
    }
    const QModelIndex index = rows_.index(int(found - rows.begin()), 0);
    // Leaves a row that is already selected alone, so a refresh doesn't move the current cell.
    if (selection->isRowSelected(index.row(), {})) return;
    selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Moves the keyboard's starting point to the row too; `NoUpdate` leaves the selection just
    // made as it is.
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

// Loading is tied to visibility: it is asked for at each showing and cancelled on hiding, as well
// as when the view is destroyed.
void DevicesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    devices_->load();
}

void DevicesView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    devices_->cancel();
}

}  // namespace veltrix::ui
