/*
 * Turns changes into undo steps and merges quick series: the first change registers its old value
 * and those that follow register nothing, so one undo goes back to before the series.
 */
#include "VeltrixUI/ProjectStore/UndoSnapshots.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>

namespace veltrix::ui {

UndoRecorder::UndoRecorder(Clock clock, MouseHeld mouseHeld)
    : clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      mouseHeld_(mouseHeld ? std::move(mouseHeld)
                           : MouseHeld([] { return QGuiApplication::mouseButtons() != Qt::NoButton; })) {}

void UndoRecorder::withoutRecording(const std::function<void()>& change) {
    const bool was = recording_;
    recording_ = false;
    change();
    recording_ = was;
}

void UndoRecorder::record(const std::function<std::function<void()>()>& make, const QString& name) {
    if (!recording_) return;
    UndoManager* manager = manager_;
    if (!manager) return;
    const bool replaying = manager->isUndoing() || manager->isRedoing();
    const auto now = clock_();
    bool merges = false;
    if (lastEdit_) merges = mouseHeld_() || now - *lastEdit_ < mergeInterval;
    // A replayed change is registered whatever the timing, since it is the opposite step, and the
    // next edit then starts afresh.
    if (replaying) {
        lastEdit_.reset();
    } else {
        // Merged edits move the time too: edits at 0, 500 and 1000 ms make one step.
        lastEdit_ = now;
        if (merges) return;
    }
    manager->registerUndo([restore = make()] {
        QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() != app->thread()) return;
        restore();
    });
    if (!replaying) manager->setActionName(name);
}

}  // namespace veltrix::ui
