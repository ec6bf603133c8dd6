#pragma once
// Snapshot undo: every recorded change registers the whole value as it was
// before, and undo puts it back through the owner's setter, whose own record
// then becomes the redo step. Changes less than 0.6 s apart, or made while a
// mouse button is held, merge into one step by registering nothing; which
// change merges is decided by this recorder's own last edit alone.

#include "VeltrixUI/Support/UndoManager.h"

#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace veltrix::ui {

class UndoRecorder {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using MouseHeld = std::function<bool()>;
    static constexpr std::chrono::milliseconds mergeInterval{600};

    // Without arguments: the steady clock and the application's mouse buttons.
    explicit UndoRecorder(Clock clock = {}, MouseHeld mouseHeld = {});

    UndoManager* manager() const { return manager_; }
    void setManager(UndoManager* manager) { manager_ = manager; }

    // The next recorded change starts a new step, whatever the time and mouse.
    void breakMerge() { lastEdit_.reset(); }
    // Runs `change` without recording it.
    void withoutRecording(const std::function<void()>& change);

protected:
    // Registers the restore `make` gives as an undo step unless the change
    // merges; `make` runs only when the step is registered.
    void record(const std::function<std::function<void()>()>& make, const QString& name);

private:
    QPointer<UndoManager> manager_;
    std::optional<std::chrono::steady_clock::time_point> lastEdit_;
    bool recording_ = true;
    Clock clock_;
    MouseHeld mouseHeld_;
};

template <class Snapshot>
class UndoSnapshots : public UndoRecorder {
public:
    using UndoRecorder::UndoRecorder;

    // `snapshot` is the value before a real change; `restore` assigns it
    // through the owner's setter and must hold the owner weakly.
    void record(Snapshot snapshot, const QString& name, std::function<void(const Snapshot&)> restore) {
        recordMade([&] { return std::move(snapshot); }, name, std::move(restore));
    }
    // The same, making the snapshot only for a step that is registered.
    void recordMade(const std::function<Snapshot()>& make, const QString& name,
                    std::function<void(const Snapshot&)> restore) {
        UndoRecorder::record(
            [&]() -> std::function<void()> {
                return [snapshot = make(), restore = std::move(restore)] { restore(snapshot); };
            },
            name);
    }
};

}  // namespace veltrix::ui
