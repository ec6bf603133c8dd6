#pragma once
// The run log pane's state and rules, without widgets: the filter, the
// search, the open-group choices, the selection and the search field's focus
// requests that the pane keeps while the window lives; which run's log it
// shows (the window's `logRun`); the entries the list shows, worked out at
// most once per pass of the event loop and never inside a run's drain; its
// empty states, the proposed file name and writing the saved log.

#include "VeltrixUI/ProjectWindow/RunLogLines.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/RunControl/RunLog.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

class RunsStore;
class FilesStore;
class EditorModels;
class RunRequests;
class WindowMessages;
class WindowState;

class RunLogPaneModel : public QObject {
    Q_OBJECT
public:
    struct EmptyState {
        QString title;
        QString detail;
        bool operator==(const EmptyState&) const = default;
    };

    RunLogPaneModel(WindowState& state, FilesStore& files, RunsStore& runStore, RunRequests& runs,
                    EditorModels& editors, WindowMessages& messages, QObject* parent = nullptr);
    ~RunLogPaneModel() override;

    WindowState& state() const { return state_; }

    RunLog::Filter filter() const { return filter_; }
    void setFilter(RunLog::Filter filter);
    const std::string& search() const { return search_; }
    void setSearch(std::string search);
    // A search of spaces counts.
    bool searching() const { return !search_.empty(); }
    const RunLogLines::Chosen& chosen() const { return chosen_; }
    // A disclosure click: the group stays so until the next run starts.
    void choose(const std::string& cellID, bool open);
    const RunLogLines::RowIDs& selection() const { return selection_; }
    void setSelection(RunLogLines::RowIDs selection);
    // Each increase asks the search field to take the keyboard focus.
    int searchFocus() const { return searchFocus_; }
    void requestSearchFocus();

    // The run whose log shows; none for a route without one.
    RunController* run() const { return run_; }
    // What the list shows: the log's entries through the filter and the search.
    const std::vector<RunLog::Entry>& entries() const { return entries_; }
    bool isOpen(const RunLog::Group& group) const { return RunLogLines::expanded(group, searching(), chosen_); }
    std::optional<std::string> lastRow() const { return RunLogLines::lastRow(entries_, searching(), chosen_); }
    // The list, rather than the empty state: a log with a line or a problem.
    bool showsList() const;
    EmptyState emptyState() const;
    // What the list says while nothing passes the filter and the search.
    QString emptyListText() const;
    // "<set or flow> run log.txt", else "Veltrix run log.txt".
    QString proposedName() const;
    // The whole log as plain text, whatever is shown.
    std::string logText() const;
    // Writes the text to the file whole or not at all; a failure shows in the
    // window's alert with the file and why. True when written.
    bool save(const QString& path, const std::string& text);

    // Works out what shows now, when anything changed since the last time;
    // otherwise that happens once the event loop comes round.
    void refresh();

signals:
    void filterChanged();
    void searchChanged();
    void chosenChanged();
    void selectionChanged();
    void searchFocusChanged();
    // Another run's log, or none: the list starts afresh.
    void runChanged();
    // For tests: a run of the shown set started, and the open groups and the
    // selection were cleared.
    void startedAfresh();
    // The entries, the empty state or the list's visibility may read differently.
    void entriesChanged();

private:
    void follow(RunController* run);
    void due();
    void startAfresh();

    WindowState& state_;
    RunRequests& runs_;
    EditorModels& editors_;
    WindowMessages& messages_;
    RunLog::Filter filter_ = RunLog::Filter::all;
    std::string search_;
    RunLogLines::Chosen chosen_;
    RunLogLines::RowIDs selection_;
    int searchFocus_ = 0;

    QPointer<RunController> run_;
    bool wasRunning_ = false;
    std::vector<QMetaObject::Connection> following_;
    std::vector<RunLog::Entry> entries_;
    RunLog::SearchKeys searchKeys_;
    bool dirty_ = true;
    QTimer later_;
};

}  // namespace veltrix::ui
