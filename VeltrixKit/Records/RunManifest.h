#pragma once
// The run manifest of one capture set: one record per cell ever captured,
// merged under a per-set file lock and replaced whole on every write. A run
// appends its saves to a journal beside it instead and folds the journal into
// the manifest when it ends, so the file holds every record between runs;
// readers merge a journal left beside it (a run killed, or under way).

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Records/CellRecord.h"

#include <QByteArray>
#include <QDateTime>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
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

// A record, or a journal line, that this build can't read, as it stands in its file.
struct UnreadableRecord {
    std::string file;     // "manifest.json" or "manifest.journal"
    int line = 0;         // the journal's line, 1 on; 0 in the manifest
    std::string id;       // its id where that much reads, else empty
    std::string problem;  // the reader's sentence, placed in the file or line
    QByteArray text;      // the record's JSON; a line that isn't JSON as it stands
    bool wholeLine = false;

    // "the record <id> in manifest.json" or "line 3 of manifest.journal".
    std::string named() const;
    bool operator==(const UnreadableRecord&) const = default;
};

struct ReadableManifest;

// A manifest file's bytes as a run read them, whose first `records` records
// are the manifest's first, so a rewrite can keep those unchanged as they stand.
struct ManifestText {
    QByteArray bytes;
    std::size_t records = 0;
};

struct RunManifest {
    static constexpr std::string_view fileName = "manifest.json";
    // One line a save, each a compact manifest of the save's records.
    static constexpr std::string_view journalName = "manifest.journal";
    static constexpr std::int64_t currentSchemaVersion = 1;

    std::int64_t schemaVersion = currentSchemaVersion;
    std::string set{};
    QDateTime updatedAt{};
    std::vector<CellRecord> cells{};

    static RunManifest make(std::string set, QDateTime updatedAt, std::vector<CellRecord> cells = {});

    // output root / set / "manifest.json"; touches nothing.
    static std::filesystem::path file(const std::filesystem::path& outputRoot, std::string_view set);
    // The journal beside a manifest file; touches nothing.
    static std::filesystem::path journalOf(const std::filesystem::path& file);
    // The manifest with its journal's saves merged in, in their order; a
    // last line cut short by a killed writer is passed over. A missing file
    // gives a new, empty manifest (nothing written). Throws RecordFileError or
    // json::DecodingError for a file that exists but does not read.
    static RunManifest load(const std::filesystem::path& file, std::string_view set);
    // The manifest file alone, without its journal.
    static RunManifest loadWithoutJournal(const std::filesystem::path& file, std::string_view set);
    // As load, but a record or a journal line this build can't read is
    // listed rather than failing the rest. Throws what load throws for a file
    // that doesn't read as a whole (not JSON, a key of the manifest missing,
    // a newer schemaVersion) or a journal that can't be opened.
    static ReadableManifest loadReadable(const std::filesystem::path& file, std::string_view set);

    // What a run gets when it opens its manifest, under the set's lock: a
    // file that doesn't read as a whole is moved aside as
    // "manifest.unreadable-<uuid>.json" and a new manifest started; a journal
    // that can't be opened is moved aside as "manifest.journal.unreadable-<uuid>"
    // and the manifest read alone; a journal left by earlier runs is merged
    // in, and folded when it has outgrown its share. Records and journal
    // lines that don't read are kept aside, the records in
    // "manifest.unreadable-<uuid>.json" and the lines in
    // "manifest.journal.unreadable-<uuid>", and the manifest written without
    // them, so every record that reads stays. Throws RecordFileError when
    // what doesn't read cannot be kept aside.
    static OpenedManifest openForRun(const std::filesystem::path& file, std::string_view set);

    // Replaces records by id in place, appends new ones, then sets updatedAt.
    void merge(const std::vector<CellRecord>& records, const QDateTime& at);
    // Creates the folder and replaces the file atomically. Throws RecordFileError
    // or json::EncodingError; the previous file stays intact.
    void write(const std::filesystem::path& file) const;

    // Under the set's lock: one save of `records` at `at` appended to the
    // journal and on the disk before it returns. Throws RecordFileError; a
    // failed append leaves the journal as it was.
    static void appendToJournal(const std::filesystem::path& file, const std::vector<CellRecord>& records,
                                const QDateTime& at);
    // Under the set's lock: `folded` (what load gives) written whole, then
    // the journal removed; killed between the two, the journal merges again
    // to the same records. Throws RecordFileError or json::EncodingError.
    static void replaceJournal(const std::filesystem::path& file, const RunManifest& folded);
    // The same with the folded manifest's bytes already encoded.
    static void replaceJournal(const std::filesystem::path& file, const QByteArray& folded);
    // Under the set's lock: a journal beside `file` folded into it, as the
    // whole-file writers need before they rewrite it. Answers whether there
    // was one; throws what load and replaceJournal throw.
    static bool foldJournal(const std::filesystem::path& file, std::string_view set);
    // Whether a run should fold the journal beside `file` when it opens the
    // manifest rather than at its end: it holds more than an eighth of the
    // manifest's bytes, there is no manifest yet, or its last line was cut
    // short (the next append would join it).
    static bool journalOutgrown(const std::filesystem::path& file);
    // Told each step of the journal's writing once it is on the disk:
    // "journal appended", "manifest written", "journal removed". Tests stop a
    // process there; none otherwise.
    static inline std::function<void(std::string_view step)> reachedStep{};

    static QByteArray encoded(const RunManifest& manifest);
    // What encoded(manifest) gives, with the records `text` holds and `changed`
    // doesn't name copied from it rather than encoded again: a run's rewrite
    // of a large set costs its changes and a copy. Text in another form is
    // encoded whole.
    static QByteArray encodedKeeping(const RunManifest& manifest, const ManifestText& text,
                                     const std::set<std::string>& changed);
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

// Every record of a manifest and its journal that reads, and those that don't.
struct ReadableManifest {
    RunManifest manifest;
    std::vector<UnreadableRecord> unreadable;
};

struct OpenedManifest {
    RunManifest manifest;
    std::optional<std::filesystem::path> keptAside;         // where an unreadable file went
    std::optional<std::filesystem::path> journalKeptAside;  // where an unreadable journal went
    std::vector<UnreadableRecord> unreadable;               // records and lines kept aside
    std::optional<std::filesystem::path> recordsKeptAside;  // where those records went
    std::optional<std::filesystem::path> linesKeptAside;    // where those lines went
    std::optional<ManifestText> text;                       // the file as read, when it read whole
    std::set<std::string> changed;                          // ids the journal's merge changed since
};

void decode(const json::Value& value, RunManifest& manifest);
json::Node encode(const RunManifest& manifest);

}  // namespace veltrix
