#pragma once
// Pictures and poses decoded by one listing render, kept for the next one
// within a byte budget. A file is keyed by its path, size, modification time
// and inode, so a capture taken again or a picture replaced is read afresh.
// Safe to use from several drawing threads at once.

#include "VeltrixKit/Render/Poses/Pose.h"

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace veltrix {

class PictureCache {
public:
    explicit PictureCache(std::int64_t budgetBytes = 512LL * 1024 * 1024) : budget_(budgetBytes) {}

    // The file's key; none when it cannot be looked at (it is then never kept).
    static std::optional<std::string> keyOf(const std::filesystem::path& file);

    // `extra` tells apart two pictures made from one file (drawn at another scale).
    QImage image(const std::filesystem::path& file, const std::function<QImage()>& load, const std::string& extra = "");
    // `extra` tells apart two poses made from one folder (mirrored, scaled).
    std::shared_ptr<const Pose> pose(const std::filesystem::path& folder, const std::string& extra,
                                     const std::function<std::shared_ptr<const Pose>()>& load);

    std::int64_t bytes() const;
    std::size_t count() const;

private:
    struct Entry {
        QImage image;
        std::shared_ptr<const Pose> pose;
        std::int64_t bytes = 0;
        std::list<std::string>::iterator use;
    };
    void keep(const std::string& key, Entry entry);
    const Entry* found(const std::string& key);

    mutable std::mutex mutex_;
    std::int64_t budget_;
    std::int64_t bytes_ = 0;
    std::map<std::string, Entry> entries_;
    std::list<std::string> uses_;  // most recent first
};

}  // namespace veltrix
