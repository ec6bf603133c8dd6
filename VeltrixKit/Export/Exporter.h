#pragma once
// An export of one project in one layout: the listing of a set's plain or
// framed images, their freshness and App Store checks, and the writer that
// stages, swaps and marks an export folder so an interrupted export is put
// right by the next one.

#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Core/PathChecks.h"
#include "VeltrixKit/Export/ExportLayout.h"
#include "VeltrixKit/Project/Appearance.h"
#include "VeltrixKit/Project/ProjectBundle.h"

#include <QByteArray>
#include <QDateTime>

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

struct PreflightProblem;

// Its path checks (Exporter::staysInside) are the ones rendering shares.
struct Exporter : PathChecks {
    using Copy = std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;
    using Move = std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;
    using RemoveJournal = std::function<void(const std::filesystem::path& journal)>;

    static constexpr std::string_view markerFileName = ".lumeno-export.json";
    static constexpr std::string_view stagingPrefix = ".lumeno-export-";
    static constexpr int maximumPerSet = 10;

    struct Item {
        std::filesystem::path source{};
        std::string locale{};
        std::string device{};
        int position = 1;
        std::string frame{};
        std::optional<QDateTime> made = std::nullopt;
        std::optional<std::string> copperleafDevice = std::nullopt;
        // The SHA-256 the picture's record holds, of the file as the engine
        // wrote it; the checks take a file with those bytes as whole.
        std::optional<std::string> sha256 = std::nullopt;

        // "<locale>/<copperleafDevice>/<frame>-NN.png" or "<locale>/<device>-NN-<frame>.png".
        std::string relativePath() const;
        bool operator==(const Item&) const = default;
    };

    struct Summary {
        std::vector<std::string> written{};  // ascending text order
        std::vector<std::string> removed{};  // in the earlier marker's order
        // Paths of the earlier export where something that isn't a file (a
        // folder) lies now: left in place, in the earlier marker's order.
        std::vector<std::string> kept{};
        bool operator==(const Summary&) const = default;
    };

    // What the last completed export wrote.
    struct Marker {
        std::vector<std::string> files{};
        std::optional<std::string> id = std::nullopt;
        QByteArray encoded() const;
        // Nothing for bytes that aren't a marker.
        static std::optional<Marker> decoded(const QByteArray& bytes);
        bool operator==(const Marker&) const = default;
    };

    // The swap in progress.
    struct Journal {
        std::string id{};
        std::vector<std::string> files{};
        QByteArray encoded() const;
        static std::optional<Journal> decoded(const QByteArray& bytes);
        bool operator==(const Journal&) const = default;
    };

    class RenderIncomplete : public std::exception {
    public:
        explicit RenderIncomplete(std::vector<std::string> missing);
        const std::vector<std::string>& missing() const { return missing_; }
        const char* what() const noexcept override { return description_.c_str(); }

    private:
        std::vector<std::string> missing_;
        std::string description_;
    };

    class ListingChanged : public std::exception {
    public:
        static constexpr std::string_view sentence =
            "The listing changed while it was being exported, so nothing was written.";
        explicit ListingChanged(std::vector<std::string> reasons = {});
        const std::vector<std::string>& reasons() const { return reasons_; }
        const char* what() const noexcept override { return description_.c_str(); }

    private:
        std::vector<std::string> reasons_;
        std::string description_;
    };

    ProjectBundle bundle;
    ExportLayout layout = ExportLayout::upload;
    bool checksPreflight = true;
    // Replaceable so a caller (a test) can stand a failure in; each throws
    // the file system's error.
    Copy copy = copyFile;
    Move move = moveItem;
    RemoveJournal removeJournal = removeFile;
    Cancellation cancellation{};
    // Called with "journal" and "marker" before those writes; a test stands a failure in there.
    std::function<void(std::string_view)> checkpoint{};

    Exporter(ProjectBundle bundle, ExportLayout layout);

    // The images the set would export now, or every reason it can't.
    std::vector<Item> items(const std::string& set, const std::optional<std::filesystem::path>& templateURL,
                            std::optional<Appearance> appearance) const;

    // Whether the framed set is older than its template or its captures; never fails.
    bool isRenderOutOfDate(const std::string& set, const std::filesystem::path& templateURL,
                           std::optional<Appearance> appearance) const;
    std::vector<PreflightProblem> preflightProblems(const std::string& set,
                                                    const std::optional<std::filesystem::path>& templateURL,
                                                    std::optional<Appearance> appearance) const;
    // The listing again, refused when the render is stale or (if checked) preflight objects.
    std::vector<Item> currentItems(const std::string& set, const std::optional<std::filesystem::path>& templateURL,
                                   std::optional<Appearance> appearance) const;

    // App Store checks; empty when the listing may be written. Every picture
    // must read whole: one whose bytes match its record's digest was written
    // whole by the engine, any other is decoded.
    static std::vector<std::string> problems(const std::vector<Item>& items, const Cancellation& cancellation = {});

    // Marker and journal entries of the layouts' shape only.
    static bool isUsablePath(std::string_view relative);
    static bool isStagingName(std::string_view name);

    // Writes the items into the destination; `revalidate` lists them again.
    Summary exportItems(const std::vector<Item>& items, const std::filesystem::path& destination,
                        const std::function<std::vector<Item>()>& revalidate) const;
    // The swap: journal, set aside, place, marker. Answers the removed paths;
    // `keptInPlace` gets the paths where something other than a file was left.
    std::vector<std::string> commit(const std::vector<std::string>& written, const std::vector<std::string>& previous,
                                    const std::filesystem::path& destination, const std::filesystem::path& staging,
                                    const std::filesystem::path& markerURL, bool& keepsStaging,
                                    std::vector<std::string>& keptInPlace) const;

    // Completes or undoes what earlier exports left in the destination.
    void recoverInterruptedSwaps(const std::filesystem::path& destination, const std::filesystem::path& markerURL) const;
    // Answers the paths that could not be put back.
    std::vector<std::string> putBack(const std::vector<std::string>& paths, const std::filesystem::path& previousFolder,
                                     const std::filesystem::path& destination) const;
    static void removeEmptyFolders(const std::vector<std::string>& paths, const std::filesystem::path& folder);

    // The default operations. The copy writes bytes (never a link) and opens
    // its source without following one; the move never replaces its target.
    static void copyFile(const std::filesystem::path& from, const std::filesystem::path& to);
    static void moveItem(const std::filesystem::path& from, const std::filesystem::path& to);
    static void removeFile(const std::filesystem::path& file);
};

}  // namespace veltrix
