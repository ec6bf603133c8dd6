#pragma once
// The project window's run log pane: a bar with the filter and the search
// field, then the list of the shown run's log by capture, or its empty
// state. The list follows the newest line while it is at its end, keeps its
// selection in step with the capture the window shows, and copies and saves
// from its menu. The pane's state lives in its `RunLogPaneModel`.

#include "VeltrixUI/ProjectWindow/RunLogPaneModel.h"
#include "VeltrixUI/Support/EditCommands.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

#include <optional>
#include <set>
#include <string>

class QButtonGroup;
class QComboBox;
class QLabel;
class QMenu;
class QStackedWidget;

namespace veltrix::ui {

class RunsStore;
class FilesStore;
class CaptureShowing;
class ContentSearchField;
class RunLogRows;

class RunLogList : public QTreeView, public EditCommandTarget {
    Q_OBJECT
public:
    // Within this many points of the end counts as at the end.
    static constexpr int endSlack = 24;

    // `captures`: the window's, whose current capture the list follows and shows.
    RunLogList(RunLogPaneModel& pane, CaptureShowing& captures, std::function<void()> save, QWidget* parent = nullptr);

    RunLogRows& rows() const { return *rows_; }
    bool isAtEnd() const { return isAtEnd_; }
    // Brings the rows to the pane's entries, opens and closes the groups by
    // their rule and follows the end.
    void showEntries();
    // A fresh list: the view states start over (the list was out of sight).
    void startOver();
    // The window's current capture changed: its header is selected and shown.
    void followCurrentCell();
    // The context menu's items for a click at that row (none: empty space).
    QMenu* menuFor(const std::optional<std::string>& clickedRow);

    // Edit ▸ Copy while the list has the focus: the selected rows, nothing without any.
    void copy();
    bool canPerform(EditCommand command) override;
    void perform(EditCommand command) override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void selectionMade();
    void showSelection();
    void applyOpenStates();
    void scrollToLast();
    void measureEnd();
    void watchSpinners();

    RunLogPaneModel& pane_;
    CaptureShowing& captures_;
    std::function<void()> save_;
    RunLogRows* rows_;
    bool applying_ = false;
    // What the list keeps of its own while it shows.
    std::optional<RunLogLines::RowIDs> selectedByGrid_;
    bool isAtEnd_ = true;
    std::optional<std::string> echo_;
    std::optional<std::string> lastRow_;
    std::optional<std::string> currentCell_;
    QElapsedTimer clock_;
    QTimer spinnerTick_;
};

class RunLogPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 30;

    RunLogPane(WindowState& state, FilesStore& files, RunsStore& runStore, CaptureShowing& captures, RunRequests& runs,
               EditorModels& editors, WindowMessages& messages, QWidget* parent = nullptr);
    ~RunLogPane() override;

    RunLogPaneModel& model() const { return *model_; }
    RunLogList* list() const { return list_; }
    ContentSearchField* searchField() const { return search_; }
    // Whether the filter shows as a pop-up (the pane is narrow).
    bool filterIsPopUp() const;
    // The save panel while it is up.
    QFileDialog* savePanel() const { return panel_; }
    // "Save Log…": the whole log as it is now, to a file the user picks.
    void saveLog();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showModel();
    void arrangeBar();

    QPointer<RunLogPaneModel> model_;
    QWidget* bar_;
    QWidget* segments_;
    QButtonGroup* filterButtons_;
    QComboBox* filterPopUp_;
    ContentSearchField* search_;
    QStackedWidget* stack_;
    RunLogList* list_;
    QLabel* noLines_;
    QPointer<QFileDialog> panel_;
};

}  // namespace veltrix::ui
