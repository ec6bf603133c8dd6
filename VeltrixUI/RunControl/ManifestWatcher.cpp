/*
 * Turns file-system events around one manifest into a single delayed call to its owner. One shared
 * QFileSystemWatcher feeds two tables, one of folders and one of files, and each table passes an
 * event on to the manifest watchers subscribed to that path. A told watcher first moves its folder
 * watch if the nearest folder is another one, then looks for its journal file, then restarts a
 * single-shot timer; the owner's callback runs only from that timer. Subscriptions are raw
 * pointers, so a watcher must take itself out of both tables before it dies.
 */
#include "VeltrixUI/RunControl/ManifestWatcher.h"

#include "VeltrixKit/Records/RunManifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace veltrix::ui {

// The manifest watchers of each watched path, folders and files alike.
class WatchSubscribers {
public:
    // `watched` says whether the system already watches `path`; false when it won't.
    bool add(QFileSystemWatcher& system, bool watched, const QString& path, ManifestWatcher* watcher) {
        // A path the system refuses is not recorded, so the caller can try again later.
        if (!watched && !system.addPath(path)) return false;
        std::vector<ManifestWatcher*>& list = byPath_[path];
        // Listed once however often it is added, so watchJournal() may run on every event without
        // doubling the calls.
        if (std::ranges::find(list, watcher) == list.end()) list.push_back(watcher);
        return true;
    }

    void remove(QFileSystemWatcher& system, bool watched, const QString& path, ManifestWatcher* watcher) {
        const auto found = byPath_.find(path);
        if (found == byPath_.end()) return;
        std::erase(found->second, watcher);
        // The system's watch stays while another watcher still wants the path.
        if (!found->second.empty()) return;
        byPath_.erase(found);
        if (watched) system.removePath(path);
    }

    void deliver(const QString& path) {
        const auto found = byPath_.find(path);
        if (found == byPath_.end()) return;
        // Handling an event may move watchers to other paths.
        const std::vector<ManifestWatcher*> told = found->second;
        // The list is looked up afresh before each call and only pointers are compared, so a
        // watcher that left the path during an earlier call is skipped.
        for (ManifestWatcher* watcher : told)
            if (isSubscribed(path, watcher)) watcher->folderChanged();
    }

private:
    bool isSubscribed(const QString& path, ManifestWatcher* watcher) const {
        const auto found = byPath_.find(path);
        return found != byPath_.end() && std::ranges::find(found->second, watcher) != found->second.end();
    }

    std::map<QString, std::vector<ManifestWatcher*>> byPath_;
};

// One file-system watcher for every manifest watcher of the application:
// inotify instances are few. Folders are shared by path; each is watched while
// some manifest watcher wants it.
class FolderEvents {
public:
    static FolderEvents& shared() {
        // Never deleted, so it is still there for the destructor of a manifest watcher that ends
        // late.
        static FolderEvents* events = new FolderEvents;
        return *events;
    }

    bool add(const QString& path, ManifestWatcher* watcher) {
        return folders_.add(system_, isWatching(path), path, watcher);
    }

    void remove(const QString& path, ManifestWatcher* watcher) {
        folders_.remove(system_, isWatching(path), path, watcher);
    }

    // A run's journal grows in place, which its folder's watch never tells:
    // the file is watched itself while it is there.
    void addFile(const QString& path, ManifestWatcher* watcher) {
        // The system is asked, not the table: Qt drops the watch of a deleted file while the table
        // keeps its entry, and this way a file made again at that path is watched anew.
        files_.add(system_, system_.files().contains(path), path, watcher);
    }

    void removeFile(const QString& path, ManifestWatcher* watcher) {
        files_.remove(system_, system_.files().contains(path), path, watcher);
    }

    // False once the folder went away: the system drops a watch whose folder
    // was removed or moved, even when a new folder takes its path (and maybe
    // its inode number).
    bool isWatching(const QString& path) const { return system_.directories().contains(path); }

private:
    FolderEvents() {
        QObject::connect(&system_, &QFileSystemWatcher::directoryChanged, &system_,
                         [this](const QString& path) { folders_.deliver(path); });
        QObject::connect(&system_, &QFileSystemWatcher::fileChanged, &system_,
                         [this](const QString& path) { files_.deliver(path); });
    }

    QFileSystemWatcher system_;
    WatchSubscribers folders_;
    WatchSubscribers files_;
};

// journal_ is worked out from the member manifest_, since the parameter has been moved from by
// then; manifest_ must therefore stay declared before journal_.
ManifestWatcher::ManifestWatcher(std::filesystem::path manifest, std::function<void()> onChange,
                                 std::chrono::milliseconds quiet, QObject* parent)
    : QObject(parent),
      manifest_(std::move(manifest)),
      journal_(QFile::decodeName(RunManifest::journalOf(manifest_).native().c_str())),
      onChange_(std::move(onChange)),
      pending_(new QTimer(this)) {
    pending_->setSingleShot(true);
    pending_->setTimerType(Qt::PreciseTimer);
    pending_->setInterval(quiet);
    connect(pending_, &QTimer::timeout, this, [this] {
        // Taken out as it is used, so a noted read can silence one call at most. A file that was
        // missing at the read and is still missing matches too, as both stamps are then the
        // default one.
        const std::optional<Stamp> read = std::exchange(read_, std::nullopt);
        if (read && *read == stampOf(manifest_)) return;
        const std::function<void()> call = onChange_;  // the owner may drop this watcher from the call
        if (call) call();
    });
    // Comes last because a successful attach starts the timer set up above.
    attach();
}

// detach() gives up the folder only, so the journal's subscription is ended separately.
ManifestWatcher::~ManifestWatcher() {
    detach();
    FolderEvents::shared().removeFile(journal_, this);
}

void ManifestWatcher::watchWritesInPlace() {
    // Must run before journal_ changes: later removals use the new path and would leave this
    // watcher listed under the old one.
    FolderEvents::shared().removeFile(journal_, this);
    journal_ = QFile::decodeName(manifest_.native().c_str());
    watchJournal();
}

void ManifestWatcher::watchJournal() {
    if (QFileInfo::exists(journal_)) FolderEvents::shared().addFile(journal_, this);
}

// Climbs from the file's parent until a folder exists: for /out/a/m.json with only /out there, it
// tries /out/a and returns /out. The path is made absolute first, so the climb ends at "/" at the
// latest.
std::optional<ManifestWatcher::Folder> ManifestWatcher::nearestFolder(const std::filesystem::path& manifest) {
    const QString file =
        QDir::cleanPath(QDir::current().absoluteFilePath(QFile::decodeName(manifest.native().c_str())));
    QString candidate = QFileInfo(file).path();
    while (true) {
        struct stat status {};
        if (::stat(QFile::encodeName(candidate).constData(), &status) == 0 && S_ISDIR(status.st_mode))
            return Folder{candidate, static_cast<std::uint64_t>(status.st_ino)};
        if (candidate == QStringLiteral("/")) return std::nullopt;
        candidate = QFileInfo(candidate).path();
    }
}

void ManifestWatcher::revalidate() {
    const std::optional<Folder> nearest = nearestFolder(manifest_);
    if (!nearest) return;
    // A matching path and inode are not enough, as the system may have dropped the watch of a
    // removed folder whose inode number was used again.
    if (attached_ && watched_ == nearest && FolderEvents::shared().isWatching(nearest->path)) return;
    attach();
}

void ManifestWatcher::attach() {
    detach();
    const std::optional<Folder> nearest = nearestFolder(manifest_);
    // On failure attached_ stays false and no call is scheduled; the next revalidate() tries
    // again.
    if (!nearest || !FolderEvents::shared().add(nearest->path, this)) return;
    watched_ = nearest;
    attached_ = true;
    watchJournal();
    changed();
}

void ManifestWatcher::detach() {
    if (!attached_) return;
    FolderEvents::shared().remove(watched_->path, this);
    // watched_ keeps its old value, so it counts only while attached_ is true.
    attached_ = false;
}

// A file replaced by a rename shows as another inode even with equal size and modification time.
// Any failure of stat gives the stamp of a missing file.
ManifestWatcher::Stamp ManifestWatcher::stampOf(const std::filesystem::path& manifest) {
    struct stat status {};
    if (::stat(manifest.c_str(), &status) != 0) return {};
    return {true,
            static_cast<std::uint64_t>(status.st_dev),
            static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::uint64_t>(status.st_size),
            status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec,
            status.st_ctim.tv_sec * 1'000'000'000LL + status.st_ctim.tv_nsec};
}

// Runs for file events as well as folder events. The noted read is dropped first, so the coming
// call goes through even when the manifest itself is unchanged.
void ManifestWatcher::folderChanged() {
    read_.reset();
    revalidate();
    watchJournal();
    changed();
}

// Starting a running timer begins its interval again: with 1000 ms of quiet, events at 0, 400 and
// 900 ms give one call at about 1900 ms.
void ManifestWatcher::changed() { pending_->start(); }

}  // namespace veltrix::ui
