#pragma once
// Work off the main thread whose result lands back on it. A slot runs one
// piece of work at a time: starting again cancels the previous token and
// raises the generation, so only the newest result is applied, and only
// while the owner lives. Results are applied on the main thread, where every
// owner lives.

#include "VeltrixKit/Core/Cancellation.h"

#include <QPointer>

class QThreadPool;

#include <functional>
#include <memory>
#include <utility>

namespace veltrix::ui {

class TaskSlot {
public:
    // Work runs on `pool`, the task pool (WorkPools::tasks) when none is given.
    explicit TaskSlot(QObject* owner, QThreadPool* pool = nullptr);
    ~TaskSlot();
    TaskSlot(const TaskSlot&) = delete;
    TaskSlot& operator=(const TaskSlot&) = delete;

    // `work` runs on the slot's pool; `apply` on the main thread.
    template <class Work, class Apply>
    void start(Work work, Apply apply) {
        run([work = std::move(work), apply = std::move(apply)](const Cancellation& cancellation) mutable {
            auto result = work(cancellation);
            return std::function<void()>(
                [apply = std::move(apply), result = std::move(result)]() mutable { apply(std::move(result)); });
        });
    }

    // Cancels the running work and drops its result.
    void cancel();
    // Cancels the running work's token only: what it returns still lands,
    // unless newer work starts first.
    void interrupt();
    bool isRunning() const;

private:
    struct State;
    void run(std::function<std::function<void()>(const Cancellation&)> work);

    QPointer<QObject> owner_;
    QThreadPool* pool_;
    std::shared_ptr<State> state_;
};

// Runs `work` on the task pool (WorkPools::tasks) and `apply` on the main thread while
// `owner` lives; for work that nothing supersedes.
void runDetached(QObject* owner, std::function<std::function<void()>()> work);
// Calls `call` on the main thread, from any thread, while `owner` lives.
void onMainThread(QObject* owner, std::function<void()> call);

}  // namespace veltrix::ui
