/*
 * Looks a decoded picture or pose up by its file's key and runs the caller's loader only on a
 * miss. A hit moves the key to the front of `uses_`, and a new entry pushes keys off the back
 * until it fits the budget. `found` and `keep` take no lock themselves: call them with `mutex_`
 * held. The loaders run without it.
 */
#include "VeltrixKit/Render/Runner/PictureCache.h"

#include <sys/stat.h>

namespace veltrix {

std::optional<std::string> PictureCache::keyOf(const std::filesystem::path& file) {
    struct stat facts {};
    if (::stat(file.c_str(), &facts) != 0) return std::nullopt;
    return file.string() + "|" + std::to_string(facts.st_size) + "|" + std::to_string(facts.st_mtim.tv_sec) + "." +
           std::to_string(facts.st_mtim.tv_nsec) + "|" + std::to_string(facts.st_ino);
}

const PictureCache::Entry* PictureCache::found(const std::string& key) {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    // Moving the list node leaves iterators valid, so the entry's stored `use` still points at it.
    uses_.splice(uses_.begin(), uses_, it->second.use);
    return &it->second;
}

void PictureCache::keep(const std::string& key, Entry entry) {
    // Turned away before anything is dropped, so one oversized picture can't empty the cache for
    // nothing.
    if (entry.bytes > budget_) return;
    // Two threads that missed together both arrive here. The earlier entry's bytes come off first,
    // or they would count twice.
    if (const auto old = entries_.find(key); old != entries_.end()) {
        bytes_ -= old->second.bytes;
        uses_.erase(old->second.use);
        entries_.erase(old);
    }
    // With a budget of 100, 90 held and 20 coming, the oldest entries go until at most 80 is held.
    while (bytes_ + entry.bytes > budget_ && !uses_.empty()) {
        const auto last = entries_.find(uses_.back());
        bytes_ -= last->second.bytes;
        entries_.erase(last);
        uses_.pop_back();
    }
    uses_.push_front(key);
    entry.use = uses_.begin();
    bytes_ += entry.bytes;
    entries_.emplace(key, std::move(entry));
}

QImage PictureCache::image(const std::filesystem::path& file, const std::function<QImage()>& load,
                           const std::string& extra) {
    auto key = keyOf(file);
    if (!key) return load();
    *key += "|" + extra;
    {
        std::lock_guard lock(mutex_);
        if (const Entry* entry = found(*key)) return entry->image;
    }
    // Decoded outside the lock: two threads may both decode a picture once.
    QImage image = load();
    std::lock_guard lock(mutex_);
    keep(*key, Entry{image, nullptr, static_cast<std::int64_t>(image.sizeInBytes()), {}});
    return image;
}

std::shared_ptr<const Pose> PictureCache::pose(const std::filesystem::path& folder, const std::string& extra,
                                               const std::function<std::shared_ptr<const Pose>()>& load) {
    const auto fileKey = keyOf(folder / "pose.json");
    if (!fileKey) return load();
    const std::string key = *fileKey + "|" + extra;
    {
        std::lock_guard lock(mutex_);
        if (const Entry* entry = found(key)) return entry->pose;
    }
    std::shared_ptr<const Pose> pose = load();
    std::lock_guard lock(mutex_);
    const std::int64_t size =
        pose ? static_cast<std::int64_t>(pose->body.sizeInBytes() + (pose->overlay ? pose->overlay->sizeInBytes() : 0))
             : 0;
    keep(key, Entry{QImage(), pose, size, {}});
    return pose;
}

std::int64_t PictureCache::bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

std::size_t PictureCache::count() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace veltrix
