#pragma once
// The release references of one project, in its "releases" folder: saving a
// set's complete captures, listing and loading references, comparing them
// with the current captures, and review decisions that hold only for the
// exact state inspected. Every operation runs under the store lock and never
// waits for a lock; every refusal is a ReleaseReviewError sentence, or the
// capture lock's CaptureLockError.

#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Export/Releases/ReleaseReference.h"
#include "VeltrixKit/Project/ProjectBundle.h"

#include <QByteArray>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

// A refusal of the release work, as one finished sentence.
class ReleaseReviewError : public std::runtime_error {
public:
    explicit ReleaseReviewError(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

// Holds releases/.lock exclusively for its lifetime; refuses a linked
// releases folder and a lock held elsewhere at once.
class ReleaseStoreLock {
public:
    explicit ReleaseStoreLock(const std::filesystem::path& directory);
    ~ReleaseStoreLock();
    ReleaseStoreLock(const ReleaseStoreLock&) = delete;
    ReleaseStoreLock& operator=(const ReleaseStoreLock&) = delete;

private:
    int descriptor_ = -1;
};

// A reference's name as it is saved: white space of every kind, no-break
// spaces too, trimmed from both ends.
std::string trimmedReleaseName(const std::string& given);

struct ReleaseReferenceStore {
    struct Reviews {
        struct Decision {
            std::string token{};
            QDateTime date{};
            bool operator==(const Decision&) const = default;
        };
        std::int64_t schemaVersion = 1;
        std::string referenceID{};
        std::map<std::string, Decision> entries{};
        bool operator==(const Reviews&) const = default;
    };

    ProjectBundle bundle;
    Cancellation cancellation{};

    explicit ReleaseReferenceStore(ProjectBundle bundle);

    std::filesystem::path directory() const;
    static bool validID(std::string_view text);

    ReleaseReference save(const std::string& set, const std::string& name) const;
    // Newest first; nothing created when there is no releases folder.
    std::vector<ReleaseReference> references(const std::optional<std::string>& set) const;
    std::vector<ReleaseComparison> compare(const std::string& id, const std::optional<std::string>& toSet) const;
    void setReviewed(bool reviewed, const std::string& referenceID, const std::string& keyID, const std::string& token,
                     const std::optional<std::string>& set) const;

    // The store's own operations, shared by saving and comparing.
    ReleaseReference load(const std::string& id, bool checksImages) const;
    std::vector<ReleaseComparison> comparison(const std::string& id, const std::optional<std::string>& toSet) const;
    // One row's current capture: its image and change, or the problem that
    // leaves it unavailable. Answers what the row's token weighs of it.
    std::string weighCurrent(ReleaseComparison& row, const CellRecord* record, const ReleaseCaptureKey& key,
                             const ReleaseReference::Entry* saved) const;
    Reviews reviews(const std::string& id) const;
    template <class Body>
    decltype(auto) locked(Body&& body) const;
    static void rejectLink(const std::filesystem::path& url);
    // How the folder a file is looked up below is taken.
    enum class Base {
        noLink,   // the releases folder and a reference's own: a link there is refused
        mayLink,  // the output folder, which every command follows as it stands
    };
    // `relative` below `base` when it is a regular file reached through no
    // link below `base`. Throws ReleaseReviewError.
    static std::filesystem::path regularFileBelow(const std::filesystem::path& base, std::string_view relative,
                                                  Base kind = Base::noLink);
    std::map<std::string, CellRecord> currentRecords(const std::string& set) const;
    struct Capture {
        std::filesystem::path file;
        QByteArray bytes;
    };
    // The record's screenshot, read once and decoded whole to check it. Called
    // from the store's worker threads; virtual so a test can act as a row is read.
    virtual Capture image(const CellRecord& record) const;
    static QByteArray encode(const json::Node& node);
    static std::string digest(const QByteArray& bytes);
};

template <class Body>
decltype(auto) ReleaseReferenceStore::locked(Body&& body) const {
    const ReleaseStoreLock held(directory());
    return std::forward<Body>(body)();
}

}  // namespace veltrix
