#include "VeltrixKit/Records/RunManifest.h"

#include "VeltrixKit/Core/ForEachIndex.h"
#include "VeltrixKit/Core/FreshUUID.h"
#include "VeltrixKit/Core/JsonCoding.h"
#include "VeltrixKit/Core/ManifestDates.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Records/QuickManifestReader.h"
#include "VeltrixKit/Records/RecordFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <set>
#include <string>
#include <system_error>
#include <unordered_map>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

// A journal line: one line of JSON, never a line feed inside.
constexpr json::WriteOptions journalWriteOptions{false, true, false, false};

// Records a share of the encoding takes: a large set's are encoded on every
// core, since every run writes the whole file once.
constexpr std::size_t recordsAShare = 1024;

// The document's text before its records, with `records` (a stand-in for
// them) written in their place, and what follows; all as one writer lays
// them out, so shares written apart join to its very bytes.
QByteArray writtenAround(const RunManifest& manifest, const json::WriteOptions& options,
                         const std::function<void(json::TextWriter&)>& records) {
    json::TextWriter out(options);
    out.beginObject();
    out.key("cells");
    out.beginArray();
    records(out);
    out.endArray();
    out.set("schemaVersion", manifest.schemaVersion);
    out.set("set", manifest.set);
    out.set("updatedAt", ManifestDates::format(manifest.updatedAt));
    out.endObject();
    return out.bytes();
}

// The text of records [from, to) as the array's items, from the first item's
// line break on; the writer's opening is left off.
QByteArray itemsText(const RunManifest& manifest, const json::WriteOptions& options, std::size_t from, std::size_t to) {
    json::TextWriter out(options);
    out.beginObject();
    out.key("cells");
    out.beginArray();
    const std::size_t opening = static_cast<std::size_t>(out.bytes().size() - (options.trailingNewline ? 1 : 0));
    for (std::size_t i = from; i < to; ++i) encode(manifest.cells[i], out);
    QByteArray text = out.bytes();
    if (options.trailingNewline) text.chop(1);
    return text.mid(static_cast<qsizetype>(opening));
}

QByteArray encodedWith(const RunManifest& manifest, const json::WriteOptions& options) {
    // Written as it goes: a node per member of thousands of records costs
    // more than the text. The keys in order, as encode(manifest) has them.
    const std::size_t count = manifest.cells.size();
    if (count < 2 * recordsAShare)
        return writtenAround(manifest, options, [&](json::TextWriter& out) {
            for (const CellRecord& record : manifest.cells) encode(record, out);
        });
    // One item stands in for the records: what comes before and after it is
    // the document's frame.
    const QByteArray framed = writtenAround(manifest, options, [](json::TextWriter& out) { out.value(0); });
    const qsizetype placeholder = framed.indexOf('0', framed.indexOf('['));
    const qsizetype opening = framed.lastIndexOf('[', placeholder) + 1;
    const std::size_t shares = (count + recordsAShare - 1) / recordsAShare;
    std::vector<QByteArray> texts(shares);
    forEachIndex(
        shares, Cancellation{},
        [&](std::size_t share) {
            texts[share] =
                itemsText(manifest, options, share * recordsAShare, std::min(count, (share + 1) * recordsAShare));
        },
        2);
    qsizetype size = framed.size();
    for (const QByteArray& text : texts) size += text.size() + 1;
    QByteArray out;
    out.reserve(size);
    out.append(framed.constData(), opening);
    for (std::size_t share = 0; share < shares; ++share) {
        if (share > 0) out.append(',');
        out.append(texts[share]);
    }
    out.append(framed.constData() + placeholder + 1, framed.size() - placeholder - 1);
    return out;
}

// The rename or removal of an entry is on the disk once its folder is synced.
void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

std::string errnoText(int code) { return std::generic_category().message(code); }

// Where a record's text stops reading, by the decoder's own sentence.
std::string problemOf(const json::DecodingError& error) { return error.what(); }

// The record's id where that much of it reads.
std::string idOf(const json::Value& item) {
    try {
        if (item.isObject())
            if (std::optional<json::Value> id = item.optional("id"); id && id->isString()) return id->string();
    } catch (const json::DecodingError&) {}
    return {};
}

QByteArray compactText(const json::Value& item) {
    const QJsonValue raw = item.raw();
    if (raw.isObject()) return QJsonDocument(raw.toObject()).toJson(QJsonDocument::Compact);
    if (raw.isArray()) return QJsonDocument(raw.toArray()).toJson(QJsonDocument::Compact);
    // A lone scalar, written as the member of an array would hold it.
    QByteArray text = QJsonDocument(QJsonArray{raw}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

// A manifest read record by record: each record that decodes is kept, each
// other listed in `unreadable`. Throws DecodingError when the bytes don't
// read as a manifest at all.
RunManifest decodedKeeping(const QByteArray& bytes, std::vector<UnreadableRecord>& unreadable,
                           const std::string& fileName, int line) {
    const json::Value value = json::Value::parse(bytes);
    RunManifest manifest;
    manifest.schemaVersion = value.required("schemaVersion").integer();
    json::NewerSchemaError::check(manifest.schemaVersion, RunManifest::currentSchemaVersion);
    manifest.set = value.required("set").string();
    manifest.updatedAt = ManifestDates::decodeDate(value.required("updatedAt"));
    for (const json::Value& item : value.required("cells").array()) {
        CellRecord record;
        try {
            decode(item, record);
        } catch (const json::DecodingError& error) {
            unreadable.push_back({fileName, line, idOf(item), problemOf(error), compactText(item), false});
            continue;
        }
        manifest.cells.push_back(std::move(record));
    }
    return manifest;
}

// The journal's saves merged into `manifest` at once, as one merge a line
// would. Without `unreadable`, a line that doesn't read fails the read;
// with it, what doesn't read is listed and the rest merged.
void mergeJournal(RunManifest& manifest, const fs::path& journal, std::vector<UnreadableRecord>* unreadable = nullptr,
                  std::set<std::string>* merged = nullptr) {
    if (!entryExists(journal)) return;
    const QByteArray bytes = readWholeFile(journal);
    const std::string name(RunManifest::journalName);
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
        } catch (const json::NewerSchemaError& error) {
            // A newer Veltrix's records are refused as its manifest.json would be, never set aside.
            if (unreadable) throw error.inFile(journal.string());
            throw RecordFileError("Could not read " + journal.string() + ", line " + std::to_string(line) + ": " +
                                  error.what());
        } catch (const json::DecodingError& error) {
            if (!unreadable)
                throw RecordFileError("Could not read " + journal.string() + ", line " + std::to_string(line) + ": " +
                                      error.what());
            try {
                save = decodedKeeping(text, *unreadable, name, line);
            } catch (const json::DecodingError& whole) {
                unreadable->push_back({name, line, {}, problemOf(whole), text, true});
                continue;
            }
        }
        for (CellRecord& record : save.cells) saved.push_back(std::move(record));
        last = save.updatedAt;
    }
    if (merged)
        for (const CellRecord& record : saved) merged->insert(record.id);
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

fs::path RunManifest::file(const fs::path& outputRoot, std::string_view set) {
    return outputRoot / std::string(set) / std::string(fileName);
}

fs::path RunManifest::journalOf(const fs::path& file) { return file.parent_path() / std::string(journalName); }

RunManifest RunManifest::load(const fs::path& file, std::string_view set) {
    RunManifest manifest = loadWithoutJournal(file, set);
    mergeJournal(manifest, journalOf(file));
    return manifest;
}

namespace {

// The file's bytes decoded, its errors placed in the file.
RunManifest decodedFile(const fs::path& file, const QByteArray& bytes) {
    try {
        return RunManifest::decoded(bytes);
    } catch (const json::NewerSchemaError& error) {
        throw error.inFile(file.string());
    } catch (const json::DecodingError& error) {
        // Text that isn't JSON is placed in the file, as project.json's is.
        throw json::placed(error, file.string(), bytes);
    }
}

}  // namespace

RunManifest RunManifest::loadWithoutJournal(const fs::path& file, std::string_view set) {
    if (!entryExists(file)) return make(std::string(set), ManifestDates::now());
    return decodedFile(file, readWholeFile(file));
}

std::string UnreadableRecord::named() const {
    if (wholeLine) return "line " + std::to_string(line) + " of " + file;
    std::string name = id.empty() ? "a record" : "the record " + id;
    return name + " in " + file + (line > 0 ? ", line " + std::to_string(line) : std::string());
}

namespace {

// The manifest file record by record, as loadWithoutJournal reads it. With
// `text`, the bytes of a file read whole are kept there.
RunManifest manifestKeeping(const fs::path& file, std::string_view set, std::vector<UnreadableRecord>& unreadable,
                            std::optional<ManifestText>* text = nullptr) {
    if (!entryExists(file)) return RunManifest::make(std::string(set), ManifestDates::now());
    const QByteArray bytes = readWholeFile(file);
    try {
        RunManifest manifest = decodedFile(file, bytes);
        if (text) *text = ManifestText{bytes, manifest.cells.size()};
        return manifest;
    } catch (const json::NewerSchemaError&) {
        throw;
    } catch (const json::DecodingError& error) {
        std::vector<UnreadableRecord> found;
        RunManifest manifest;
        try {
            manifest = decodedKeeping(bytes, found, std::string(RunManifest::fileName), 0);
        } catch (const json::DecodingError&) {
            throw error;  // the file as a whole, as the plain read says
        }
        unreadable.insert(unreadable.end(), found.begin(), found.end());
        return manifest;
    }
}

}  // namespace

ReadableManifest RunManifest::loadReadable(const fs::path& file, std::string_view set) {
    ReadableManifest read;
    read.manifest = manifestKeeping(file, set, read.unreadable);
    mergeJournal(read.manifest, journalOf(file), &read.unreadable);
    return read;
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

namespace {

// What doesn't read, kept beside the manifest before it is written without
// it: the records in a manifest of their own, the lines as they stood.
void keepAside(const fs::path& file, std::string_view set, OpenedManifest& opened) {
    QJsonArray records;
    QByteArray lines;
    for (const UnreadableRecord& one : opened.unreadable) {
        if (one.wholeLine)
            lines += one.text + '\n';
        else
            records.append(QJsonDocument::fromJson("[" + one.text + "]").array().at(0));
    }
    const fs::path folder = file.parent_path();
    if (!records.isEmpty()) {
        const QJsonObject kept{{"cells", records},
                               {"schemaVersion", static_cast<qint64>(RunManifest::currentSchemaVersion)},
                               {"set", QString::fromUtf8(set.data(), static_cast<qsizetype>(set.size()))},
                               {"updatedAt", QString::fromStdString(ManifestDates::format(ManifestDates::now()))}};
        opened.recordsKeptAside = folder / (file.stem().string() + ".unreadable-" + freshUUID() + ".json");
        writeAtomically(*opened.recordsKeptAside, QJsonDocument(kept).toJson(QJsonDocument::Indented));
    }
    if (!lines.isEmpty()) {
        opened.linesKeptAside = folder / (std::string(RunManifest::journalName) + ".unreadable-" + freshUUID());
        writeAtomically(*opened.linesKeptAside, lines);
    }
    syncFolder(folder);
}

}  // namespace

OpenedManifest RunManifest::openForRun(const fs::path& file, std::string_view set) {
    OpenedManifest opened;
    std::optional<RunManifest> alone =
        readable([&] { return manifestKeeping(file, set, opened.unreadable, &opened.text); });
    if (!alone) opened.keptAside = moveAside(file, file.stem().string(), ".json");
    opened.manifest = alone ? std::move(*alone) : make(std::string(set), ManifestDates::now());
    // A journal earlier runs left goes in now; this run appends to it.
    const fs::path journal = journalOf(file);
    if (entryExists(journal) && !readable([&] {
            mergeJournal(opened.manifest, journal, &opened.unreadable, &opened.changed);
            return true;
        }))
        opened.journalKeptAside = moveAside(journal, std::string(journalName), "");
    // Records that don't read have no place in the kept text.
    if (!opened.unreadable.empty()) opened.text.reset();
    if (!opened.unreadable.empty()) {
        keepAside(file, set, opened);
        replaceJournal(file, opened.manifest);
    } else if (!opened.journalKeptAside && entryExists(journal) && journalOutgrown(file)) {
        replaceJournal(file, opened.manifest);
    }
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

namespace {

// Where each record of a file in the writer's own form lies, from the line
// break before its "{" to its "}"; nothing when the text is in another form
// or holds another count. Texts hold no line break of their own, and nested
// values are indented further, so a record's lines are known by their indent.
std::optional<std::vector<std::pair<qsizetype, qsizetype>>> recordSpans(const QByteArray& bytes, std::size_t expected) {
    constexpr std::string_view opening = "{\n  \"cells\": [";
    constexpr std::string_view start = "\n    {";
    constexpr std::string_view end = "\n    }";
    if (!bytes.startsWith(QByteArrayView(opening.data(), static_cast<qsizetype>(opening.size())))) return std::nullopt;
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    spans.reserve(expected);
    qsizetype at = static_cast<qsizetype>(opening.size());
    const QByteArrayView endView(end.data(), static_cast<qsizetype>(end.size()));
    while (spans.size() < expected) {
        if (!spans.empty()) {
            if (at >= bytes.size() || bytes[at] != ',') return std::nullopt;
            ++at;
        }
        if (QByteArrayView(bytes).sliced(at).first(std::min<qsizetype>(6, bytes.size() - at)) !=
            QByteArrayView(start.data(), static_cast<qsizetype>(start.size())))
            return std::nullopt;
        const qsizetype close = bytes.indexOf(endView, at + 6);
        if (close < 0) return std::nullopt;
        spans.emplace_back(at, close + 6);
        at = close + 6;
    }
    if (QByteArrayView(bytes).sliced(at).first(std::min<qsizetype>(4, bytes.size() - at)) != "\n  ]")
        return std::nullopt;
    return spans;
}

}  // namespace

QByteArray RunManifest::encodedKeeping(const RunManifest& manifest, const ManifestText& text,
                                       const std::set<std::string>& changed) {
    if (manifest.cells.empty() || text.records > manifest.cells.size()) return encoded(manifest);
    const std::optional<std::vector<std::pair<qsizetype, qsizetype>>> spans = recordSpans(text.bytes, text.records);
    if (!spans) return encoded(manifest);
    const QByteArray framed = writtenAround(manifest, recordWriteOptions, [](json::TextWriter& out) { out.value(0); });
    const qsizetype placeholder = framed.indexOf('0', framed.indexOf('['));
    const qsizetype opening = framed.lastIndexOf('[', placeholder) + 1;
    QByteArray out;
    out.reserve(text.bytes.size() + framed.size());
    out.append(framed.constData(), opening);
    for (std::size_t i = 0; i < manifest.cells.size(); ++i) {
        if (i > 0) out.append(',');
        if (i < text.records && !changed.contains(manifest.cells[i].id)) {
            const auto [from, to] = (*spans)[i];
            out.append(text.bytes.constData() + from, to - from);
        } else {
            out.append(itemsText(manifest, recordWriteOptions, i, i + 1));
        }
    }
    out.append(framed.constData() + placeholder + 1, framed.size() - placeholder - 1);
    return out;
}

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
    replaceJournal(file, encoded(folded));
}

void RunManifest::replaceJournal(const fs::path& file, const QByteArray& folded) {
    writeAtomically(file, folded);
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
