/*
 * Keeps what the run log pane shows in step with the window's route, its run and the user's filter
 * and search. Signals and setters call due(), which marks the state dirty and starts a timer;
 * refresh() then picks the run, clears choices and selection when the run is another one or has
 * started again, and filters its log into entries_. The texts and the file name are worked out on
 * request from the current state. save() stands apart: it writes the text it is given and reports
 * a failure through the window's messages.
 */
#include "VeltrixUI/ProjectWindow/RunLogPaneModel.h"

#include "VeltrixUI/Editors/FlowEditorModel.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/Shell/EditorModels.h"
#include "VeltrixUI/Shell/RunRequests.h"
#include "VeltrixUI/Shell/WindowMessages.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Support/Observed.h"
#include "VeltrixUI/Support/PlainProblem.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>

namespace veltrix::ui {

RunLogPaneModel::RunLogPaneModel(WindowState& state, FilesStore& files, RunsStore& runStore, RunRequests& runs,
                                 EditorModels& editors, WindowMessages& messages, QObject* parent)
    : QObject(parent), state_(state), runs_(runs), editors_(editors), messages_(messages) {
    // A burst of changes ends in one refresh: starting the timer again while it waits replaces the
    // earlier timeout, and with interval 0 it fires when control is back in the event loop.
    later_.setSingleShot(true);
    later_.setInterval(0);
    connect(&later_, &QTimer::timeout, this, &RunLogPaneModel::refresh);
    // Which log shows follows the route and, for a flow, the project's frames.
    connect(&state_, &WindowState::routeChanged, this, &RunLogPaneModel::due);
    connect(&files.events(), &FilesEvents::workingChanged, this, &RunLogPaneModel::due);
    // A test of the flow shows its own log.
    connect(&runStore.events(), &RunsEvents::isAnyRunActiveChanged, this, &RunLogPaneModel::due);
    // The first log shown is no change: nothing starts afresh.
    follow(runs_.logRun());
    // run_ and wasRunning_ are set before refresh(), so it sees neither another run nor a new
    // start, yet it still fills entries_ because dirty_ begins as true.
    run_ = runs_.logRun();
    wasRunning_ = run_ && run_->isRunning();
    refresh();
}

RunLogPaneModel::~RunLogPaneModel() = default;

void RunLogPaneModel::follow(RunController* run) {
    // The old run's connections go first; otherwise a run no longer shown would go on marking the
    // pane dirty.
    for (const auto& connection : following_) disconnect(connection);
    following_.clear();
    if (!run) return;
    // A drain tells once; the entries are worked out after it, not inside it.
    following_.push_back(connect(run, &RunController::runLogChanged, this, &RunLogPaneModel::due));
    following_.push_back(connect(run, &RunController::isRunningChanged, this, &RunLogPaneModel::due));
}

void RunLogPaneModel::due() {
    dirty_ = true;
    later_.start();
}

void RunLogPaneModel::setFilter(RunLog::Filter filter) {
    if (assign(this, filter_, filter, &RunLogPaneModel::filterChanged)) due();
}

void RunLogPaneModel::setSearch(std::string search) {
    if (assign(this, search_, std::move(search), &RunLogPaneModel::searchChanged)) due();
}

void RunLogPaneModel::choose(const std::string& cellID, bool open) {
    const auto found = chosen_.find(cellID);
    if (found != chosen_.end() && found->second == open) return;
    // A first choice is stored even when it equals the state the rules give, which pins the group
    // from then on.
    chosen_[cellID] = open;
    emit chosenChanged();
}

void RunLogPaneModel::setSelection(RunLogLines::RowIDs selection) {
    assign(this, selection_, std::move(selection), &RunLogPaneModel::selectionChanged);
}

void RunLogPaneModel::requestSearchFocus() {
    ++searchFocus_;
    emit searchFocusChanged();
}

void RunLogPaneModel::startAfresh() {
    if (!chosen_.empty()) {
        chosen_.clear();
        emit chosenChanged();
    }
    setSelection({});
}

void RunLogPaneModel::refresh() {
    // A direct call does the work of the pending timeout, so that one is cancelled.
    later_.stop();
    if (!dirty_) return;
    dirty_ = false;
    RunController* shown = runs_.logRun();
    if (shown != run_.data()) {
        follow(shown);
        run_ = shown;
        wasRunning_ = shown && shown->isRunning();
        startAfresh();
        emit runChanged();
    } else if (const bool running = run_ && run_->isRunning(); running != wasRunning_) {
        // Only the step from stopped to running clears the choices and the selection; when a run
        // ends they stay.
        wasRunning_ = running;
        if (running) {
            startAfresh();
            emit startedAfresh();
        }
    }
    entries_ = run_ ? run_->runLog().filtered(filter_, search_, searchKeys_) : std::vector<RunLog::Entry>{};
    // Sent even if the entries come out the same, since a new route can change the empty state
    // without changing them.
    emit entriesChanged();
}

bool RunLogPaneModel::showsList() const {
    if (!run_) return false;
    const RunLog& log = run_->runLog();
    return !log.logSlots().empty() || !log.preflight().empty();
}

RunLogPaneModel::EmptyState RunLogPaneModel::emptyState() const {
    const auto& route = state_.route();
    if (route && route->kind == ContentRoute::Kind::flow && !editors_.flowModel(route->name).testCell())
        return {"No frame uses this flow", "A test's log appears here once a frame uses it."};
    return {"No run yet", "What each capture did appears here as it runs."};
}

QString RunLogPaneModel::emptyListText() const {
    if (searching()) return "No lines match \u201C" + QString::fromStdString(search_) + "\u201D";
    return "No " + QString::fromUtf8(rawValue(filter_).data()).toLower() + " in this run";
}

QString RunLogPaneModel::proposedName() const {
    const auto& route = state_.route();
    const bool named = route && (route->kind == ContentRoute::Kind::set || route->kind == ContentRoute::Kind::flow);
    return (named ? QString::fromStdString(route->name) : QString("Veltrix")) + " run log.txt";
}

std::string RunLogPaneModel::logText() const { return run_ ? RunLogLines::copyAllText(run_->runLog()) : std::string(); }

bool RunLogPaneModel::save(const QString& path, const std::string& text) {
    QSaveFile file(path);
    // Cleared so that a value left by earlier work isn't taken for the reason this write failed.
    errno = 0;
    // Unbuffered, so a short write shows: buffered, a full disk's short write
    // was committed as if the whole text had gone out.
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    // Counts the bytes gone out: 10 bytes written as 6 and 4 take it from 0 to 6 to 10. A result
    // of 0 or -1 ends the loop as a failure; an empty text skips the loop and commits an empty
    // file.
    qint64 done = 0;
    while (written && done < qint64(text.size())) {
        const qint64 wrote = file.write(text.data() + done, qint64(text.size()) - done);
        if (wrote <= 0) written = false;
        done += std::max<qint64>(wrote, 0);
    }
    // Kept before commit() and the string work below can change errno; the later read is a
    // fallback for when this is 0.
    const int error = errno;
    // Not committed, the file that was there stays as it was.
    if (written) written = file.commit();
    if (written) return true;
    const QFileInfo info(path);
    const QString why = file.errorString().isEmpty() ? QString("The file couldn't be written") : file.errorString();
    messages_.setLogSaveError(
        "\u201C" + info.fileName().toStdString() + "\u201D couldn't be saved in \u201C" +
        info.absolutePath().toStdString() + "\u201D. " +
        writeReason(error ? error : errno, info.absolutePath().toStdString(), "that folder", why.toStdString()));
    return false;
}

}  // namespace veltrix::ui
