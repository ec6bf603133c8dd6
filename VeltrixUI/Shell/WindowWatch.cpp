/*
 * Gathers change signals from the window state, the stores, the editors and the current run into
 * one zero-interval timer, whose timeout runs the refresh callback. The constructor makes the
 * connections that last as long as the watch. Those to the run are made again by `watchRun` at
 * each refresh, because `runs_.run()` may return another run by then, or none.
 */
#include "VeltrixUI/Shell/WindowWatch.h"

#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/ProjectStore/TemplatesStore.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Shell/EditorModels.h"
#include "VeltrixUI/Shell/RunRequests.h"
#include "VeltrixUI/Shell/WindowState.h"

namespace veltrix::ui {

WindowWatch::WindowWatch(WindowState& state, FilesStore& files, TemplatesStore& templates, RunsStore& runStore,
                         EditorModels& editors, RunRequests& runs, std::function<void()> refresh, QObject* parent)
    : QObject(parent), runs_(runs), refresh_(std::move(refresh)) {
    // With interval 0 the timeout comes when control is back in the event loop, and starting a
    // running timer just restarts it: five signals in one turn still give one refresh.
    due_.setSingleShot(true);
    due_.setInterval(0);
    connect(&due_, &QTimer::timeout, this, &WindowWatch::refreshNow);
    const auto later = [this] { due_.start(); };
    for (auto signal : {&FilesEvents::workingChanged, &FilesEvents::savedChanged, &FilesEvents::diskChanged,
                        &FilesEvents::loadErrorChanged, &FilesEvents::sheetChanged, &FilesEvents::folderGoneChanged})
        connect(&files.events(), signal, this, later);
    for (auto signal : {&TemplatesEvents::templateEntriesChanged, &TemplatesEvents::templateDiskChanged})
        connect(&templates.events(), signal, this, later);
    for (auto signal : {&RunsEvents::recorderChanged, &RunsEvents::isAnyRunActiveChanged})
        connect(&runStore.events(), signal, this, later);
    for (auto signal : {&WindowState::routeChanged, &WindowState::pathChanged, &WindowState::inspectorShownChanged,
                        &WindowState::runLogShownChanged})
        connect(&state, signal, this, later);
    for (auto signal : {&EditorEvents::templatesOpenedChanged, &EditorEvents::templateEditorChanged})
        connect(&editors.editorEvents(), signal, this, later);
    // A run that is already there is watched from the start; its signals would otherwise go
    // unheard until some other source caused a refresh.
    watchRun();
}

void WindowWatch::refreshNow() {
    // The due refresh is dropped before the callback runs, so a signal raised inside `refresh_`
    // can start the timer again and is not lost.
    due_.stop();
    watchRun();
    refresh_();
}

void WindowWatch::watchRun() {
    // The old connections go first; without this each refresh would add another set of connections
    // to the same run.
    for (const auto& connection : passing_) disconnect(connection);
    passing_.clear();
    const auto later = [this] { due_.start(); };
    if (RunController* run = runs_.run())
        for (auto signal : {&RunController::phaseChanged, &RunController::preflightChanged,
                            &RunController::isRunningChanged, &RunController::capturedElsewhereChanged})
            passing_.push_back(connect(run, signal, this, later));
}

}  // namespace veltrix::ui
