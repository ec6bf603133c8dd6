#pragma once
// Turns dropped zips, pose folders, device-frame pictures and frame folders
// into poses. A scan stages every find as a complete pose folder in a private
// temporary folder and returns candidates; installing moves one into a poses
// folder through hidden entries finished by one rename, so a pose name only
// ever names a complete pose. Leftovers of interrupted installs carry their
// process's identifier and are put right by whoever next reads the folder.

#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Core/ProcessFolder.h"
#include "VeltrixKit/Render/Import/FrameDetector.h"

#include <QByteArray>
#include <QImage>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrix {

struct Pose;

struct PoseCandidate {
    enum class Kind { bundle, frame, frameRepo };

    std::string id;
    std::filesystem::path source;
    std::string label;
    std::string name;
    Kind kind = Kind::bundle;
    std::optional<FrameDetection> detection;
    std::filesystem::path staged;
    std::optional<std::filesystem::path> preview;
    // The same picture at most `PoseImporter::rowPreviewSide` a side, so a
    // list of many rows decodes a few pixels each instead of the whole preview.
    std::optional<std::filesystem::path> rowPreview;

    bool isConfident() const { return !detection || detection->isConfident(); }
};

struct PoseSkip {
    std::string item;
    std::string reason;
    bool operator==(const PoseSkip&) const = default;
};

// One scan's private folder; removed with everything in it when the last
// holder lets go.
class PoseStaging {
public:
    // Throws std::filesystem::filesystem_error when the folder can't be made.
    static std::shared_ptr<PoseStaging> make();
    ~PoseStaging();
    PoseStaging(const PoseStaging&) = delete;
    PoseStaging& operator=(const PoseStaging&) = delete;

    const std::filesystem::path& folder() const { return folder_.path(); }
    // Counts `bytes` against the budget in one hold of the lock; false (and
    // nothing counted) when they don't fit.
    bool reserve(std::int64_t bytes, std::int64_t budget);
    std::int64_t unpacked() const;

private:
    explicit PoseStaging(ProcessFolder folder) : folder_(std::move(folder)) {}
    ProcessFolder folder_;
    mutable std::mutex mutex_;
    std::int64_t unpacked_ = 0;
};

struct PoseScan {
    std::vector<PoseCandidate> candidates;
    std::vector<PoseSkip> skipped;
    std::shared_ptr<PoseStaging> staging;
};

struct PoseImporter {
    class ImportError : public std::exception {
    public:
        enum class Kind { exists, invalid, unsure };
        static ImportError exists(std::string name) {
            return {Kind::exists, "There's already a pose called " + name + "."};
        }
        static ImportError invalid(std::string message) { return {Kind::invalid, std::move(message)}; }
        static ImportError unsure(const std::string& label, const std::vector<std::string>& doubts);

        Kind kind() const { return kind_; }
        const std::string& description() const { return text_; }
        const char* what() const noexcept override { return text_.c_str(); }
        bool operator==(const ImportError& other) const { return kind_ == other.kind_ && text_ == other.text_; }

    private:
        ImportError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
        Kind kind_;
        std::string text_;
    };

    struct Job {
        PoseCandidate::Kind kind = PoseCandidate::Kind::bundle;
        std::filesystem::path source;
        std::filesystem::path location;
        std::string label;
        std::string name;
        bool operator==(const Job&) const = default;
    };

    struct Entries {
        std::vector<std::string> wanted;
        std::int64_t size = 0;  // of the whole zip, as its headers declare
    };

    static constexpr int maximumCandidates = 300;
    static constexpr std::int64_t maximumSize = 209715200;
    static constexpr int maximumSide = 8192;
    static constexpr int previewSide = 1200;
    static constexpr int rowPreviewSide = 300;
    static constexpr std::int64_t smallFileLimit = 4194304;
    static constexpr int maximumZipEntries = 512;
    static constexpr double leftoverAge = 300;
    static constexpr double pixelBudget = 100000000;
    static constexpr std::array<std::string_view, 6> archiveFiles{"pose.json",     "body.png",  "overlay.png",
                                                                  "template.json", "frame.png", "mask.png"};

    using Move = std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;
    using Discard = std::function<void(const std::filesystem::path&)>;

    std::filesystem::path destination;
    std::int64_t unpackBudget = 1073741824;
    Move move = renameEntry;
    Discard discard = moveToTrash;
    Cancellation cancellation;

    explicit PoseImporter(std::filesystem::path destination) : destination(std::move(destination)) {}

    // Scanning. Throws Cancelled, and when the staging folder can't be made.
    PoseScan scan(const std::vector<std::filesystem::path>& items, bool previews) const;
    void collect(const std::filesystem::path& item, std::vector<Job>& jobs, std::vector<PoseSkip>& skipped,
                 const std::shared_ptr<PoseStaging>& staging) const;
    std::pair<PoseCandidate, std::shared_ptr<PoseStaging>> single(const std::filesystem::path& item) const;
    std::string proposedName(const std::filesystem::path& item) const;
    std::string importPose(const std::filesystem::path& item, const std::optional<std::string>& name, bool replace,
                           bool acceptDoubts) const;
    // Workers for `processors` active processors: 1, half of them, at most 4.
    static int workers(int processors);
    static int activeProcessors();

    // Installing into `destination`.
    std::string install(const PoseCandidate& candidate, const std::optional<std::string>& name,
                        const std::optional<Points>& corners, bool replace) const;

    // Reading sources.
    static void walk(const std::filesystem::path& folder, const std::filesystem::path& source, int depth,
                     std::vector<Job>& jobs, std::vector<PoseSkip>& skipped,
                     std::vector<std::filesystem::path>& archives, bool firstOnly = false);
    static bool mayHoldPoses(const std::filesystem::path& item);
    static std::filesystem::path checkedPicture(const std::filesystem::path& picture, const std::string& label);
    static FrameDetection stageRepo(const std::filesystem::path& folder, const std::string& label,
                                    const std::filesystem::path& into);
    static PoseCandidate stage(const Job& job, const PoseStaging& staging, bool previews);
    static std::string cleanedName(std::string_view name);
    static std::string slug(std::string_view text);
    static std::string repoName(const std::filesystem::path& folder);
    // A picture's proposed name: the slug of its stem, a leading "apple-" dropped once the slug is long enough.
    static std::string pictureName(const std::filesystem::path& file);
    static std::vector<std::filesystem::path> ancestors(const std::filesystem::path& folder,
                                                        const std::filesystem::path& below);
    static bool isValidName(std::string_view name);

    // Staging pose folders.
    static QByteArray smallFile(const std::filesystem::path& file, const std::string& label);
    static void stageBundle(const std::filesystem::path& folder, const std::string& label,
                            const std::filesystem::path& into);
    static void checkedNumbers(const Pose& pose, const std::string& label);
    static std::string checkedName(std::string_view name);
    static QImage testCard(const Pose& pose);
    static std::optional<QImage> previewPicture(const std::filesystem::path& staged,
                                                const std::optional<FrameDetection>& detection,
                                                const std::optional<Points>& corners, double maximumSide);

    // Zips.
    void collectZip(const std::filesystem::path& zip, std::vector<Job>& jobs, PoseStaging& staging) const;
    Entries wantedEntries(const std::filesystem::path& zip) const;
    static std::vector<std::filesystem::path> poseFolders(const std::filesystem::path& unpacked);

    // Leftovers of interrupted installs.
    static std::string leftoverTag();
    static std::optional<bool> ownerIsRunning(std::string_view entryName);
    // The pose an aside entry ".replaced.<name>.<tag>" holds, or none.
    static std::optional<std::string> replacedPoseName(std::string_view entryName);
    static void recoverInterrupted(const std::filesystem::path& folder, double olderThan = leftoverAge,
                                   const Discard& discard = moveToTrash);

    // The default file operations: a rename, and the user's Trash (a
    // replaced pose under its own name).
    static void renameEntry(const std::filesystem::path& from, const std::filesystem::path& to);
    static void moveToTrash(const std::filesystem::path& entry);
};

namespace poseimport {

// How the import's steps refuse a pose: the sentence says why.
[[noreturn]] inline void refuse(const std::string& message) { throw PoseImporter::ImportError::invalid(message); }

}  // namespace poseimport

}  // namespace veltrix
