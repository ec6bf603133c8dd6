#include "VeltrixKit/Records/RunManifest.h"

#include "VeltrixKit/Core/FreshUUID.h"
#include "VeltrixKit/Core/JsonCoding.h"
#include "VeltrixKit/Core/ManifestDates.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Records/QuickManifestReader.h"
#include "VeltrixKit/Records/RecordFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <string>
#include <system_error>
#include <unordered_map>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

// A journal line: one line of JSON, never a line feed inside.
constexpr json::WriteOptions journalWriteOptions{false, true, false, false};

QByteArray encodedWith(const RunManifest& manifest, const json::WriteOptions& options) {
    // Written as it goes: a node per member of thousands of records costs
    // more than the text. The keys in order, as encode(manifest) has them.
    json::TextWriter out(options);
    out.beginObject();
    out.key("cells");
    out.beginArray();
    for (const CellRecord& record : manifest.cells) encode(record, out);
    out.endArray();
    out.set("schemaVersion", manifest.schemaVersion);
    out.set("set", manifest.set);
    out.set("updatedAt", ManifestDates::format(manifest.updatedAt));
    out.endObject();
    return out.bytes();
}

// The rename or removal of an entry is on the disk once its folder is synced.
void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

std::string errnoText(int code) { return std::generic_category().message(code); }

// The journal's saves merged into `manifest` at once, as one merge a line would.
void mergeJournal(RunManifest& manifest, const fs::path& journal) {
    if (!entryExists(journal)) return;
    const QByteArray bytes = readWholeFile(journal);
    std::vector<CellRecord> saved;
    std::optional<QDateTime> last;
    qsizetype start = 0;
    int line = 0;
    // Text after the last line feed is an append a kill cut short: never
    // synced, so never answered as saved.
    for (qsizetype end = bytes.indexOf('\n'); end >= 0; start = end + 1, end = bytes.indexOf('\n', start)) {
        ++line;
        const QByteArray text = bytes.mid(start, end - start);
        if (text.trimmed().isEmpty()) continue;
        RunManifest save;
        try {
            save = RunManifest::decoded(text);
        } catch (const json::DecodingError& error) {
            throw RecordFileError("Could not read " + journal.string() + ", line " + std::to_string(line) + ": " +
                                  error.what());
        }
        for (CellRecord& record : save.cells) saved.push_back(std::move(record));
        last = save.updatedAt;
    }
    if (last) manifest.merge(saved, *last);
}

}  // namespace

fs::path ManifestLock::lockFile(const fs::path& outputRoot, std::string_view set) {
    return outputRoot / ".lumeno" / ("manifest-" + std::string(set) + ".lock");
}

ManifestLock::ManifestLock(const fs::path& outputRoot, std::string_view set) {
    std::error_code ignored;
    fs::create_directories(outputRoot / ".lumeno", ignored);
    // Without a lock file the body still runs; the atomic write keeps the
    // file whole, only concurrent merges may then lose a record.
    descriptor_ = openLockFile(lockFile(outputRoot, set));
    if (descriptor_ >= 0) locked_ = flockRetrying(descriptor_, LOCK_EX) == 0;
}

ManifestLock::~ManifestLock() { unlockAndClose(descriptor_); }

RunManifest RunManifest::make(std::string set, QDateTime updatedAt, std::vector<CellRecord> cells) {
    return RunManifest{currentSchemaVersion, std::move(set), std::move(updatedAt), std::move(cells)};
}

fs::path RunManifest::url(const fs::path& outputRoot, std::string_view set) {
    return outputRoot / std::string(set) / std::string(fileName);
}

fs::path RunManifest::journalOf(const fs::path& file) { return file.parent_path() / std::string(journalName); }

RunManifest RunManifest::load(const fs::path& file, std::string_view set) {
    RunManifest manifest = loadWithoutJournal(file, set);
    mergeJournal(manifest, journalOf(file));
    return manifest;
}

RunManifest RunManifest::loadWithoutJournal(const fs::path& file, std::string_view set) {
    if (!entryExists(file)) return make(std::string(set), ManifestDates::now());
    const QByteArray bytes = readWholeFile(file);
    try {
        return decoded(bytes);
    } catch (const json::NewerSchemaError& error) {
        throw error.inFile(file.string());
    } catch (const json::DecodingError& error) {
        // Text that isn't JSON is placed in the file, as project.json's is.
        throw json::placed(error, file.string(), bytes);
    }
}

namespace {

// `file` moved aside in its folder as "<stem>.unreadable-<uuid><suffix>".
fs::path moveAside(const fs::path& file, const std::string& stem, const std::string& suffix) {
    const fs::path aside = file.parent_path() / (stem + ".unreadable-" + freshUUID() + suffix);
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) throw RecordFileError("Could not move the unreadable " + file.string() + " aside: " + ec.message());
    return aside;
}

// What `load` gives, or none when the file it read does not read.
template <class Load>
auto readable(Load&& load) -> std::optional<decltype(load())> {
    try {
        return load();
    } catch (const json::NewerSchemaError&) {
        throw;  // a newer Veltrix's records, kept as they are
    } catch (const RecordFileError&) {
    } catch (const json::DecodingError&) {}
    return std::nullopt;
}

}  // namespace

OpenedManifest RunManifest::openForRun(const fs::path& file, std::string_view set) {
    OpenedManifest opened;
    std::optional<RunManifest> alone = readable([&] { return loadWithoutJournal(file, set); });
    if (!alone) opened.keptAside = moveAside(file, file.stem().string(), ".json");
    opened.manifest = alone ? std::move(*alone) : make(std::string(set), ManifestDates::now());
    // A journal earlier runs left goes in now; this run appends to it.
    const fs::path journal = journalOf(file);
    if (!entryExists(journal)) return opened;
    if (!readable([&] {
            mergeJournal(opened.manifest, journal);
            return true;
        })) {
        opened.journalKeptAside = moveAside(journal, std::string(journalName), "");
        return opened;
    }
    if (journalOutgrown(file)) replaceJournal(file, opened.manifest);
    return opened;
}

void RunManifest::merge(const std::vector<CellRecord>& records, const QDateTime& at) {
    // By id, the first record holding it, as a search from the front finds;
    // records appended here are found by the later ones.
    std::unordered_map<std::string, std::size_t> positions;
    if (!records.empty()) {
        positions.reserve(cells.size() + records.size());
        for (std::size_t i = 0; i < cells.size(); ++i) positions.emplace(cells[i].id, i);
    }
    for (const CellRecord& record : records) {
        const auto [found, added] = positions.emplace(record.id, cells.size());
        if (added)
            cells.push_back(record);
        else
            cells[found->second] = record;
    }
    updatedAt = at;
}

void RunManifest::write(const fs::path& file) const { writeAtomically(file, encoded(*this)); }

QByteArray RunManifest::encoded(const RunManifest& manifest) { return encodedWith(manifest, recordWriteOptions); }

void RunManifest::appendToJournal(const fs::path& file, const std::vector<CellRecord>& records, const QDateTime& at) {
    const fs::path journal = journalOf(file);
    const auto failed = [&](int code) {
        return RecordFileError("Could not write " + journal.string() + ": " + errnoText(code));
    };
    std::error_code ec;
    fs::create_directories(journal.parent_path(), ec);
    if (ec)
        throw RecordFileError("Could not create the folder " + journal.parent_path().string() + ": " + ec.message());
    QByteArray line = encodedWith(make(file.parent_path().filename().string(), at, records), journalWriteOptions);
    line.append('\n');
    // Never through a link, and a FIFO left in its place cannot block the open.
    const int fd = ::open(journal.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) throw failed(errno);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int code = S_ISREG(status.st_mode) ? errno : EINVAL;
        ::close(fd);
        throw failed(code);
    }
    const off_t before = status.st_size;
    const char* data = line.constData();
    qsizetype left = line.size();
    int code = 0;
    while (left > 0) {
        const ssize_t wrote = ::write(fd, data, static_cast<std::size_t>(left));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            code = wrote < 0 ? errno : ENOSPC;
            break;
        }
        data += wrote;
        left -= wrote;
    }
    if (code == 0 && ::fdatasync(fd) != 0) code = errno;
    if (code != 0) {
        // A part of a line would join the next append's line.
        (void)::ftruncate(fd, before);
        ::close(fd);
        throw failed(code);
    }
    ::close(fd);
    if (before == 0) syncFolder(journal.parent_path());
    if (reachedStep) reachedStep("journal appended");
}

void RunManifest::replaceJournal(const fs::path& file, const RunManifest& folded) {
    folded.write(file);
    syncFolder(file.parent_path());
    if (reachedStep) reachedStep("manifest written");
    const fs::path journal = journalOf(file);
    std::error_code ec;
    if (!fs::remove(journal, ec) && ec && ec != std::errc::no_such_file_or_directory)
        throw RecordFileError("Could not remove " + journal.string() + ": " + ec.message());
    if (reachedStep) reachedStep("journal removed");
}

bool RunManifest::foldJournal(const fs::path& file, std::string_view set) {
    if (!entryExists(journalOf(file))) return false;
    replaceJournal(file, load(file, set));
    return true;
}

bool RunManifest::journalOutgrown(const fs::path& file) {
    struct stat manifestStatus {};
    if (::stat(file.c_str(), &manifestStatus) != 0) return true;
    const int fd = ::open(journalOf(file).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return errno != ENOENT;
    struct stat status {};
    char last = '\n';
    const bool read = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                      (status.st_size == 0 || ::pread(fd, &last, 1, status.st_size - 1) == 1);
    ::close(fd);
    return !read || last != '\n' || status.st_size > manifestStatus.st_size / 8;
}

RunManifest RunManifest::decoded(const QByteArray& bytes) {
    // The quick reader takes the writer's own form; whatever it leaves, the
    // general reader reads or refuses with its sentence.
    if (std::optional<RunManifest> quick = quickManifest(bytes)) {
        json::NewerSchemaError::check(quick->schemaVersion, currentSchemaVersion);
        return std::move(*quick);
    }
    RunManifest manifest;
    decode(json::Value::parse(bytes), manifest);
    return manifest;
}

void decode(const json::Value& value, RunManifest& manifest) {
    manifest.schemaVersion = value.required("schemaVersion").integer();
    json::NewerSchemaError::check(manifest.schemaVersion, RunManifest::currentSchemaVersion);
    manifest.set = value.required("set").string();
    manifest.updatedAt = ManifestDates::decodeDate(value.required("updatedAt"));
    manifest.cells = json::decodeArray<CellRecord>(value.required("cells"));
}

json::Node encode(const RunManifest& manifest) {
    json::Node node = json::Node::object();
    json::Node cells = json::Node::array();
    for (const CellRecord& record : manifest.cells) cells.push(encode(record));
    node.set("cells", std::move(cells));
    node.set("schemaVersion", manifest.schemaVersion);
    node.set("set", manifest.set);
    node.set("updatedAt", ManifestDates::encodeDate(manifest.updatedAt));
    return node;
}

}  // namespace veltrix
