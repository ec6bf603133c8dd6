#pragma once
// Tells its owner, on the main thread, that something changed around one
// set's run manifest, a quiet interval after the last change. The watch sits
// on the nearest folder of the manifest's path that exists, never on the file,
// so a set that has never run is watched through its output root; a run's
// journal beside the manifest, which grows in place, is watched while it is there.

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

class QTimer;

namespace veltrix::ui {

class ManifestWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds standardQuiet{1000};

    // The manifest file as one stat(2) sees it; `exists` false when it isn't there.
    struct Stamp {
        bool exists = false;
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t modified = 0, changed = 0;  // nanoseconds
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampOf(const std::filesystem::path& manifest);

    // Attaches at once; a successful attach also schedules one call. `quiet`
    // is how long changes must rest before `onChange` runs.
    ManifestWatcher(std::filesystem::path manifest, std::function<void()> onChange,
                    std::chrono::milliseconds quiet = standardQuiet, QObject* parent = nullptr);
    ~ManifestWatcher() override;

    // Moves the watch when the nearest existing folder is now another path or
    // another folder at the same path; else leaves it.
    void revalidate();
    // The owner read the manifest when it was `read`: the call an attach
    // schedules is dropped while the file is still so. A folder event still calls.
    void readAt(const Stamp& read) { read_ = read; }
    // The watched file itself is what grows or is written over in place (a
    // project.json an editor saves), not a run's journal beside it.
    void watchWritesInPlace();

private:
    friend class WatchSubscribers;
    struct Folder {
        QString path;
        std::uint64_t inode = 0;
        bool operator==(const Folder&) const = default;
    };

    // The nearest existing folder on the manifest's path, above the manifest.
    static std::optional<Folder> nearestFolder(const std::filesystem::path& manifest);
    void attach();
    void detach();
    void folderChanged();
    void watchJournal();
    void changed();

    const std::filesystem::path manifest_;
    QString journal_;  // the file watched for writes in place, while it is there
    const std::function<void()> onChange_;
    bool attached_ = false;
    std::optional<Folder> watched_;
    std::optional<Stamp> read_;
    QTimer* pending_;
};

}  // namespace veltrix::ui
