#pragma once
// The devices screen: the project's device slots in a table (Device,
// Simulator, Size, State) over a table model that keeps row identity, one
// selection bound to the route, and the status line under it. A click on
// empty space keeps the row. The simulators are listed once per showing.

#include "VeltrixUI/Exports/DeviceRows.h"

#include <QAbstractTableModel>
#include <QTableView>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;

namespace veltrix::ui {

class DevicesModel;
class FilesStore;
class RunsStore;
class WindowState;

class DevicesTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    // Rows leave, arrive or change in place, by name.
    void setRows(const std::vector<DeviceRow>& rows);
    const std::vector<DeviceRow>& rows() const { return rows_; }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<DeviceRow> rows_;
};

// A click on no row leaves the selection alone.
class DevicesTable : public QTableView {
public:
    using QTableView::QTableView;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class DevicesView : public QWidget {
    Q_OBJECT
public:
    DevicesView(WindowState& model, FilesStore& files, RunsStore& runs, QWidget* parent = nullptr);
    ~DevicesView() override;

    DevicesModel& devices() const { return *devices_; }
    QTableView& table() const { return *table_; }
    QLabel& summary() const { return *summary_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void showSelection();

    WindowState& model_;
    std::unique_ptr<DevicesModel> devices_;
    DevicesTableModel rows_;
    DevicesTable* table_;
    QLabel* summary_;
};

}  // namespace veltrix::ui
