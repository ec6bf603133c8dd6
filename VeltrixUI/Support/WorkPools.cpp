#include "VeltrixUI/Support/WorkPools.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>

#include <sys/resource.h>
#include <unistd.h>

namespace veltrix::ui::WorkPools {

namespace {

constexpr int backgroundNice = 10;

QThreadPool* made(const char* name) {
    auto* pool = new QThreadPool;
    pool->setObjectName(QString::fromLatin1(name));
    pool->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    return pool;
}

struct Pools {
    QThreadPool* tasks = made("tasks");
    QThreadPool* pictures = made("pictures");
    QThreadPool* previews = made("previews");
    Pools() {
        // Work still running when the application goes would use what its end tears down.
        qAddPostRoutine([] { WorkPools::waitForDone(); });
    }
};

// Never destroyed: a pool's end at exit would race the threads it has let go.
Pools& pools() {
    static Pools* shared = new Pools;
    return *shared;
}

}  // namespace

QThreadPool& tasks() { return *pools().tasks; }

QThreadPool& pictures() { return *pools().pictures; }

QThreadPool& previews() { return *pools().previews; }

void waitForDone() {
    pools().tasks->waitForDone();
    pools().pictures->waitForDone();
    pools().previews->waitForDone();
}

void yieldToTheWindow() {
    thread_local bool lowered = false;
    if (lowered) return;
    lowered = true;
    // A thread's nice value is its own on Linux; raising it needs no right.
    const pid_t thread = gettid();
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, id_t(thread));
    if (errno == 0 && now < backgroundNice) setpriority(PRIO_PROCESS, id_t(thread), backgroundNice);
}

}  // namespace veltrix::ui::WorkPools
