#pragma once
// The writer of an export folder: it stages a listing's pictures, swaps them
// in and marks the folder, so an interrupted export is put right by the next
// one, and it keeps out of folders it did not write.

#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Export/ExportListing.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

class ExportWriter {
public:
    using Copy = std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;
    using Move = std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;
    using RemoveJournal = std::function<void(const std::filesystem::path& journal)>;

    struct Summary {
        std::vector<std::string> written{};  // ascending text order
        std::vector<std::string> removed{};  // in the earlier marker's order
        // Paths of the earlier export where something that isn't a file (a
        // folder) lies now: left in place, in the earlier marker's order.
        std::vector<std::string> kept{};
        bool operator==(const Summary&) const = default;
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

    // Replaceable so a caller (a test) can stand a failure in; each throws
    // the file system's error.
    Copy copy = copyFile;
    Move move = moveItem;
    RemoveJournal removeJournal = removeFile;
    // Called with "journal" and "marker" before those writes, and with
    // "recovered" once earlier exports' leftovers are put right; a test
    // stands a failure in there.
    std::function<void(std::string_view)> checkpoint{};

    // Writes the items into the destination after the App Store checks;
    // `revalidate` lists them again, before anything is touched and once
    // they are staged, and a different listing writes nothing.
    Summary write(const std::vector<ExportItem>& items, const std::filesystem::path& destination,
                  const std::function<std::vector<ExportItem>()>& revalidate,
                  const Cancellation& cancellation = {}) const;

    // What an export cut off by a kill or a quit left in the destination, put
    // right as the next export there would: its staging undone or finished
    // and removed, and the folder itself when that export made it and left
    // nothing in it. Leaves a folder an export holds alone. Answers whether
    // there was anything to put right; never throws.
    bool recoverCutOff(const std::filesystem::path& destination) const;

    // The default operations. The copy writes bytes (never a link) and opens
    // its source without following one; the move never replaces its target.
    static void copyFile(const std::filesystem::path& from, const std::filesystem::path& to);
    static void moveItem(const std::filesystem::path& from, const std::filesystem::path& to);

private:
    // The swap: journal, set aside, place, marker. Answers the removed paths;
    // `keptInPlace` gets the paths where something other than a file was left.
    std::vector<std::string> commit(const std::vector<std::string>& written, const std::vector<std::string>& previous,
                                    const std::filesystem::path& destination, const std::filesystem::path& staging,
                                    const std::filesystem::path& markerFile, bool& keepsStaging,
                                    std::vector<std::string>& keptInPlace) const;
    // The files the folder's last export wrote, as its marker lists them; a
    // folder holding anything without a marker is the user's, and refused.
    static std::vector<std::string> previousExport(const std::filesystem::path& destination,
                                                   const std::filesystem::path& markerFile);
    // Refuses, before anything is staged, a path the export writes or removes
    // that passes through a link, and a picture's place held by something not a file.
    static void refuseUnplaceable(const std::filesystem::path& destination, const std::vector<std::string>& written,
                                  const std::vector<std::string>& previous);
    // Completes or undoes what earlier exports left in the destination.
    void recoverInterruptedSwaps(const std::filesystem::path& destination,
                                 const std::filesystem::path& markerFile) const;
    // Answers the paths that could not be put back.
    std::vector<std::string> putBack(const std::vector<std::string>& paths, const std::filesystem::path& previousFolder,
                                     const std::filesystem::path& destination) const;
    static void removeEmptyFolders(const std::vector<std::string>& paths, const std::filesystem::path& folder);

    // Looks at the folder; none throws.
    // Relative paths of the regular files below the folder; links not followed.
    static std::vector<std::string> files(const std::filesystem::path& under);
    // Anything other than folders and ".DS_Store" files; true when unreadable.
    static bool holdsAnything(const std::filesystem::path& folder);

    static void removeFile(const std::filesystem::path& file);
};

}  // namespace veltrix
