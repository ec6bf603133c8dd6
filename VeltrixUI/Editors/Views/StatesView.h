#pragma once
// The detail page of the capture states: a table of every state of the
// working project with when, from which simulator and from which app build it
// was saved, or "No Capture States". Its one selection is the window's
// route: selecting a row routes to that state; a route to another state
// moves the selection; clearing the selection leaves the route alone.

#include <QWidget>

class QStackedLayout;
class QTableView;

namespace veltrix::ui {

class EditorModels;
class FilesStore;
class StatesTableModel;
class WindowState;

class StatesView : public QWidget {
    Q_OBJECT
public:
    StatesView(WindowState& state, FilesStore& files, EditorModels& editors, QWidget* parent = nullptr);

    StatesTableModel& rows() const { return *rows_; }
    QTableView* table() const { return table_; }

private:
    void follow();
    void selected();

    WindowState& state_;
    StatesTableModel* rows_;
    QStackedLayout* stack_;
    QWidget* empty_;
    QTableView* table_;
    bool following_ = false;
};

}  // namespace veltrix::ui
