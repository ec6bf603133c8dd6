#pragma once
// The run manifest of one capture set: one record per cell ever captured,
// merged under a per-set file lock and replaced whole on every write.

#include "VeltrixKit/Records/CellRecord.h"

#include <QByteArray>
#include <QDateTime>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrix {

// Holds the set's manifest lock for its lifetime. When the lock file cannot
// be opened or locked, the holder goes on without exclusion.
class ManifestLock {
public:
    ManifestLock(const std::filesystem::path& outputRoot, std::string_view set);
    ~ManifestLock();
    ManifestLock(const ManifestLock&) = delete;
    ManifestLock& operator=(const ManifestLock&) = delete;

    bool isLocked() const { return locked_; }
    // output root / ".lumeno" / "manifest-<set>.lock"
    static std::filesystem::path lockFile(const std::filesystem::path& outputRoot, std::string_view set);

private:
    int descriptor_ = -1;
    bool locked_ = false;
};

struct OpenedManifest;

struct RunManifest {
    static constexpr std::string_view fileName = "manifest.json";
    static constexpr std::int64_t currentSchemaVersion = 1;

    std::int64_t schemaVersion = currentSchemaVersion;
    std::string set{};
    QDateTime updatedAt{};
    std::vector<CellRecord> cells{};

    static RunManifest make(std::string set, QDateTime updatedAt, std::vector<CellRecord> cells = {});

    // output root / set / "manifest.json"; touches nothing.
    static std::filesystem::path url(const std::filesystem::path& outputRoot, std::string_view set);
    // A missing file gives a new, empty manifest (nothing written). Throws
    // RecordFileError or json::DecodingError for a file that exists but does
    // not read.
    static RunManifest load(const std::filesystem::path& file, std::string_view set);

    // What a run gets when it opens its manifest: an unreadable file is moved
    // aside as "manifest.unreadable-<uuid>.json" and a new manifest started.
    // Throws RecordFileError when the unreadable file cannot be moved aside.
    static OpenedManifest openForRun(const std::filesystem::path& file, std::string_view set);

    // Replaces records by id in place, appends new ones, then sets updatedAt.
    void merge(const std::vector<CellRecord>& records, const QDateTime& at);
    // Creates the folder and replaces the file atomically. Throws RecordFileError
    // or json::EncodingError; the previous file stays intact.
    void write(const std::filesystem::path& file) const;

    static QByteArray encoded(const RunManifest& manifest);
    static RunManifest decoded(const QByteArray& bytes);  // throws json::DecodingError

    // Runs `body` once under the set's manifest lock and passes on its value
    // or its error. Never nest two calls for one set (or names equal ignoring case).
    template <class Body>
    static decltype(auto) exclusively(const std::filesystem::path& outputRoot, std::string_view set, Body&& body) {
        ManifestLock lock(outputRoot, set);
        return std::forward<Body>(body)();
    }

    bool operator==(const RunManifest&) const = default;
};

struct OpenedManifest {
    RunManifest manifest;
    std::optional<std::filesystem::path> keptAside;  // where an unreadable file went
};

void decode(const json::Value& value, RunManifest& manifest);
json::Node encode(const RunManifest& manifest);

}  // namespace veltrix
