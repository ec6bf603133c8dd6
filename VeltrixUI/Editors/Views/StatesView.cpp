/*
 * Keeps the table's selection and the window's route in step, in both directions. A row the user
 * selects goes through selected to setRoute; a change of route or rows goes through follow to the
 * selection. following_ is set while follow works, so that its own changes are not taken for the
 * user's. follow also switches the stack between the table and the empty page.
 */
#include "VeltrixUI/Editors/Views/StatesView.h"

#include "VeltrixUI/Editors/StatesTableModel.h"
#include "VeltrixUI/Shell/EditorModels.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Support/Views/EmptyState.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStackedLayout>
#include <QTableView>

namespace veltrix::ui {

StatesView::StatesView(WindowState& state, FilesStore& files, EditorModels& editors, QWidget* parent)
    : QWidget(parent),
      state_(state),
      rows_(new StatesTableModel(files, editors.states(), this)),
      stack_(new QStackedLayout(this)),
      table_(new QTableView) {
    setObjectName("statesView");
    auto* empty = new EmptyState("externaldrive", "No Capture States");
    empty->setDescription(
        "A capture state is a copy of the app's own files on a simulator, restored before frames that name one.");
    empty_ = empty;
    table_->setObjectName("statesTable");
    table_->setModel(rows_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the next view; the arrows move between rows.
    table_->setTabKeyNavigation(false);
    table_->setSortingEnabled(false);
    table_->setContextMenuPolicy(Qt::NoContextMenu);
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(true);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setHighlightSections(false);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setColumnWidth(StatesTableModel::name, 160);
    table_->setColumnWidth(StatesTableModel::saved, 190);
    table_->setColumnWidth(StatesTableModel::from, 260);
    stack_->addWidget(empty_);
    stack_->addWidget(table_);

    // The selection model exists only once setModel has been called, so this must come after it.
    // Another setModel would bring a new selection model without this connection.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &StatesView::selected);
    connect(&state_, &WindowState::routeChanged, this, &StatesView::follow);
    // The route may name a state before its row exists; follow then selects the row when it is
    // inserted. The same signals switch to the empty page and back.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(rows_, signal, this, &StatesView::follow);
    follow();
}

// Shows the route in the table. A route of another kind or without a name gives row -1, which
// clears the selection.
void StatesView::follow() {
    stack_->setCurrentWidget(rows_->rowCount() == 0 ? empty_ : static_cast<QWidget*>(table_));
    const auto& route = state_.route();
    const int row = isKind(route, ContentRoute::Kind::state) && !route->name.empty() ? rows_->rowOf(route->name) : -1;
    // clearSelection and setCurrentIndex emit selectionChanged before they return, so selected
    // runs inside this span and must do nothing. Otherwise following a route could set the route
    // again.
    following_ = true;
    if (row < 0) {
        table_->clearSelection();
    } else if (!table_->selectionModel()->isRowSelected(row, {})) {
        // The current index moves along with the selection, so the arrow keys go on from this row.
        // A row that is already selected is left untouched.
        table_->selectionModel()->setCurrentIndex(rows_->index(row, 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    following_ = false;
}

// Routes to the state the user selected. The route change calls follow, which finds the row
// already selected and leaves it, so the round ends there.
void StatesView::selected() {
    if (following_) return;
    const QModelIndexList chosen = table_->selectionModel()->selectedRows();
    // Clearing the selection keeps the route's state.
    if (chosen.isEmpty()) return;
    const auto& rows = rows_->rows();
    const auto index = static_cast<std::size_t>(chosen.front().row());
    // The name is taken from the model's rows by position, and a position past their end is
    // ignored.
    if (index < rows.size()) state_.setRoute(ContentRoute::state(rows[index].name));
}

}  // namespace veltrix::ui
