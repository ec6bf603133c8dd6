/*
 * Runs work on a thread pool and posts the closure it returns to the main thread, which calls it
 * if the owner still exists. TaskSlot adds a stop token, which asks old work to end, and a
 * generation number, which discards its result. Both sit in a state that each runnable shares, so
 * they outlive the slot. runDetached and onMainThread take the same way back without the
 * generation check.
 */
#include "VeltrixUI/Support/Task.h"

#include "VeltrixUI/Support/WorkPools.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QRunnable>
#include <QThreadPool>

#include <atomic>
#include <mutex>
#include <stop_token>

namespace veltrix::ui {

namespace {

// The owner may be deleted on the main thread at any moment, so a worker
// never touches it: the call goes to the application object, and the owner
// is looked at only there, on its own thread.
void backOnTheMainThread(const QPointer<QObject>& owner, std::function<void()> apply) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [owner, apply = std::move(apply)] {
            if (owner) apply();
        },
        Qt::QueuedConnection);
}

}  // namespace

struct TaskSlot::State {
    std::mutex mutex;
    // Without a stop state until the first run, so a cancel before it has nothing to signal.
    std::stop_source source{std::nostopstate};
    std::uint64_t generation = 0;
    std::atomic<int> running{0};
};

TaskSlot::TaskSlot(QObject* owner, QThreadPool* pool)
    : owner_(owner), pool_(pool ? pool : &WorkPools::tasks()), state_(std::make_shared<State>()) {}

TaskSlot::~TaskSlot() { cancel(); }

void TaskSlot::cancel() {
    std::lock_guard lock(state_->mutex);
    if (state_->source.stop_possible()) state_->source.request_stop();
    // A result already queued for the main thread is past seeing the token; the new number makes
    // its check fail.
    ++state_->generation;
}

void TaskSlot::interrupt() {
    std::lock_guard lock(state_->mutex);
    if (state_->source.stop_possible()) state_->source.request_stop();
}

bool TaskSlot::isRunning() const { return state_->running.load() > 0; }

void TaskSlot::run(std::function<std::function<void()>(const Cancellation&)> work) {
    std::uint64_t generation = 0;
    std::stop_token token;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->source.stop_possible()) state_->source.request_stop();
        state_->source = std::stop_source();
        generation = ++state_->generation;
        token = state_->source.get_token();
    }
    std::shared_ptr<State> state = state_;
    QPointer<QObject> owner = owner_;
    // Counted from queueing, so superseded work that is still waiting or finishing keeps isRunning
    // true.
    state->running.fetch_add(1);
    pool_->start(QRunnable::create([state, owner, generation, token, work = std::move(work)] {
        std::function<void()> apply;
        try {
            apply = work(Cancellation(token));
        } catch (...) {
            // A cancelled or failed piece of work applies nothing.
        }
        state->running.fetch_sub(1);
        if (!apply) return;
        backOnTheMainThread(owner, [state, generation, apply = std::move(apply)] {
            {
                // Run 1 landing after run 2 has begun finds generation 2 and returns. The lock
                // ends before apply is called, as apply may start or cancel this same slot and the
                // mutex is not recursive.
                std::lock_guard lock(state->mutex);
                if (state->generation != generation) return;
            }
            apply();
        });
    }));
}

void runDetached(QObject* owner, std::function<std::function<void()>()> work) {
    QPointer<QObject> guard = owner;
    WorkPools::tasks().start(QRunnable::create([guard, work = std::move(work)] {
        std::function<void()> apply;
        try {
            apply = work();
        } catch (...) {}
        if (!apply) return;
        backOnTheMainThread(guard, std::move(apply));
    }));
}

void onMainThread(QObject* owner, std::function<void()> call) { backOnTheMainThread(owner, std::move(call)); }

}  // namespace veltrix::ui
