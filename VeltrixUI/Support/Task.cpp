#include "VeltrixUI/Support/Task.h"

#include <QMetaObject>
#include <QRunnable>
#include <QThreadPool>

#include <atomic>
#include <mutex>
#include <stop_token>

namespace veltrix::ui {

struct TaskSlot::State {
    std::mutex mutex;
    std::stop_source source{std::nostopstate};
    std::uint64_t generation = 0;
    std::atomic<int> running{0};
};

TaskSlot::TaskSlot(QObject* owner) : owner_(owner), state_(std::make_shared<State>()) {}

TaskSlot::~TaskSlot() { cancel(); }

void TaskSlot::cancel() {
    std::lock_guard lock(state_->mutex);
    if (state_->source.stop_possible()) state_->source.request_stop();
    ++state_->generation;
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
    state->running.fetch_add(1);
    QThreadPool::globalInstance()->start(QRunnable::create([state, owner, generation, token, work = std::move(work)] {
        std::function<void()> apply;
        try {
            apply = work(Cancellation(token));
        } catch (...) {
            // A cancelled or failed piece of work applies nothing.
        }
        state->running.fetch_sub(1);
        if (!apply || !owner) return;
        QMetaObject::invokeMethod(
            owner.data(),
            [state, generation, apply = std::move(apply)] {
                {
                    std::lock_guard lock(state->mutex);
                    if (state->generation != generation) return;
                }
                apply();
            },
            Qt::QueuedConnection);
    }));
}

void runDetached(QObject* owner, std::function<std::function<void()>()> work) {
    QPointer<QObject> guard = owner;
    QThreadPool::globalInstance()->start(QRunnable::create([guard, work = std::move(work)] {
        std::function<void()> apply;
        try {
            apply = work();
        } catch (...) {
        }
        if (!apply || !guard) return;
        QMetaObject::invokeMethod(guard.data(), std::move(apply), Qt::QueuedConnection);
    }));
}

}  // namespace veltrix::ui
