#pragma once
// Tells its owner, on the main thread, when a run of one set may have begun
// or ended elsewhere: in another process, or through another store of this
// one. The set's lease file coming or going wakes it, and so does the end of
// the process the lease names, which a killed run never tells by its files.

#include <QObject>

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QSocketNotifier;

namespace veltrix::ui {

class ManifestWatcher;

class LeaseWatcher : public QObject {
    Q_OBJECT
public:
    // Looks once at once, and again whenever the lease may have changed;
    // `onChange` runs when the holder read changes.
    LeaseWatcher(std::filesystem::path outputRoot, std::string set, std::function<void()> onChange,
                 QObject* parent = nullptr);
    ~LeaseWatcher() override;

    // The process of the set's run, while the lease names a live one.
    const std::optional<pid_t>& holder() const { return holder_; }
    // Reads the lease again now; the owner's own run may just have let it go.
    void refresh();
    // Moves the file watch when the folders on the lease's path changed.
    void revalidate();

private:
    void watchExit();
    void stopWatchingExit();

    const std::filesystem::path outputRoot_;
    const std::string set_;
    const std::function<void()> onChange_;
    std::unique_ptr<ManifestWatcher> files_;
    std::optional<pid_t> holder_;
    int exitDescriptor_ = -1;
    QSocketNotifier* exited_ = nullptr;
};

}  // namespace veltrix::ui
