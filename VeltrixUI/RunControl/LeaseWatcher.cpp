#include "VeltrixUI/RunControl/LeaseWatcher.h"

#include "VeltrixKit/Records/RunLease.h"
#include "VeltrixUI/RunControl/ManifestWatcher.h"

#include <QSocketNotifier>

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <utility>

namespace veltrix::ui {

namespace {
// A look reads one small file, so changes need not rest long.
constexpr std::chrono::milliseconds quiet{100};
}  // namespace

LeaseWatcher::LeaseWatcher(std::filesystem::path outputRoot, std::string set, std::function<void()> onChange,
                           QObject* parent)
    : QObject(parent), outputRoot_(std::move(outputRoot)), set_(std::move(set)), onChange_(std::move(onChange)) {
    holder_ = RunLease::holder(set_, outputRoot_);
    watchExit();
    files_ = std::make_unique<ManifestWatcher>(
        RunLease::leaseFile(set_, outputRoot_), [this] { refresh(); }, quiet);
}

LeaseWatcher::~LeaseWatcher() { stopWatchingExit(); }

void LeaseWatcher::refresh() {
    std::optional<pid_t> now = RunLease::holder(set_, outputRoot_);
    if (now == holder_) return;
    holder_ = now;
    watchExit();
    const std::function<void()> call = onChange_;  // the owner may drop this watcher from the call
    if (call) call();
}

void LeaseWatcher::revalidate() {
    if (files_) files_->revalidate();
}

void LeaseWatcher::watchExit() {
    stopWatchingExit();
    // This process's own end is no news to it.
    if (!holder_ || *holder_ == ::getpid()) return;
    exitDescriptor_ = static_cast<int>(::syscall(SYS_pidfd_open, *holder_, 0));
    if (exitDescriptor_ < 0) return;
    exited_ = new QSocketNotifier(exitDescriptor_, QSocketNotifier::Read, this);
    // Readable for good once the process has ended: told once, then let go.
    connect(exited_, &QSocketNotifier::activated, this, [this] {
        stopWatchingExit();
        refresh();
    });
}

void LeaseWatcher::stopWatchingExit() {
    if (exited_) {
        // It may be the one telling now.
        exited_->setEnabled(false);
        std::exchange(exited_, nullptr)->deleteLater();
    }
    if (exitDescriptor_ >= 0) ::close(std::exchange(exitDescriptor_, -1));
}

}  // namespace veltrix::ui
