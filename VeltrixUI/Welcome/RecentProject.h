#pragma once
// The summary of one project folder for the welcome window's recent list:
// whether its project.json reads, up to four capture thumbnails, how many
// sets have captures and how the captures stand. Read from the disk alone:
// nothing is written or locked, nothing thrown, and whatever cannot be read
// is left out. Safe on any thread.

#include "VeltrixKit/Records/RunManifest.h"

#include <QDateTime>

#include <filesystem>
#include <optional>
#include <vector>

namespace veltrix {
struct CaptureSet;
}

namespace veltrix::ui {

struct RecentProject {
    struct Standing {
        // captured: every counted record captured; failed: some not.
        enum class Kind { captured, failed, notCaptured };
        Kind kind = Kind::notCaptured;
        int count = 0;
        QDateTime date;  // the newest manifest's updatedAt

        static Standing captured(int count, QDateTime date) { return {Kind::captured, count, std::move(date)}; }
        static Standing failed(int count, QDateTime date) { return {Kind::failed, count, std::move(date)}; }
        static Standing notCaptured() { return {}; }
        bool operator==(const Standing&) const = default;
    };

    static constexpr int mostThumbnails = 4;

    std::filesystem::path url;
    bool exists = false;
    std::vector<std::filesystem::path> thumbnails;
    Standing standing;
    int capturedSetCount = 0;

    // The summary a row shows until its folder is read, and the one of a folder that is gone.
    static RecentProject placeholder(const std::filesystem::path& url) { return {url, true, {}, {}, 0}; }
    static RecentProject missing(const std::filesystem::path& url) { return {url, false, {}, {}, 0}; }

    static RecentProject read(const std::filesystem::path& folder);
    static Standing standingOf(const RunManifest& manifest);
    // The pictures of the set's first variant that has captures, lowest
    // positions first. A stored path that leads out of the output folder
    // (a "..", an absolute path, a symbolic link) is no picture.
    static std::vector<std::filesystem::path> thumbnailsOf(const RunManifest& manifest, const CaptureSet* set,
                                                           const std::filesystem::path& root);

    bool operator==(const RecentProject&) const = default;
};

}  // namespace veltrix::ui
