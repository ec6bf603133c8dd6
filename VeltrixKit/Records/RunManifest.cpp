#include "VeltrixKit/Records/RunManifest.h"

#include "VeltrixKit/Core/FreshUUID.h"
#include "VeltrixKit/Core/ManifestDates.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Records/QuickManifestReader.h"
#include "VeltrixKit/Records/RecordFiles.h"


#include <sys/file.h>
#include <system_error>

namespace veltrix {

namespace fs = std::filesystem;

fs::path ManifestLock::lockFile(const fs::path& outputRoot, std::string_view set) {
    return outputRoot / ".lumeno" / ("manifest-" + std::string(set) + ".lock");
}

ManifestLock::ManifestLock(const fs::path& outputRoot, std::string_view set) {
    std::error_code ignored;
    fs::create_directories(outputRoot / ".lumeno", ignored);
    // Without a lock file the body still runs; the atomic write keeps the
    // file whole, only concurrent merges may then lose a record.
    descriptor_ = openLockFile(lockFile(outputRoot, set), 0644);
    if (descriptor_ >= 0) locked_ = flockRetrying(descriptor_, LOCK_EX) == 0;
}

ManifestLock::~ManifestLock() { unlockAndClose(descriptor_); }

RunManifest RunManifest::make(std::string set, QDateTime updatedAt, std::vector<CellRecord> cells) {
    return RunManifest{currentSchemaVersion, std::move(set), std::move(updatedAt), std::move(cells)};
}

fs::path RunManifest::url(const fs::path& outputRoot, std::string_view set) {
    return outputRoot / std::string(set) / std::string(fileName);
}

RunManifest RunManifest::load(const fs::path& file, std::string_view set) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec))) return make(std::string(set), ManifestDates::now());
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

OpenedManifest RunManifest::openForRun(const fs::path& file, std::string_view set) {
    try {
        return {load(file, set), std::nullopt};
    } catch (const json::NewerSchemaError&) {
        throw;  // a newer Veltrix's records, kept as they are
    } catch (const RecordFileError&) {
    } catch (const json::DecodingError&) {}
    const std::string uuid = freshUUID();
    const fs::path aside = file.parent_path() / (file.stem().string() + ".unreadable-" + uuid + ".json");
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) {
        throw RecordFileError("Could not move the unreadable " + file.string() + " aside: " + ec.message());
    }
    return {make(std::string(set), ManifestDates::now()), aside};
}

void RunManifest::merge(const std::vector<CellRecord>& records, const QDateTime& at) {
    for (const CellRecord& record : records) {
        bool replaced = false;
        for (CellRecord& existing : cells) {
            if (existing.id == record.id) {
                existing = record;
                replaced = true;
                break;
            }
        }
        if (!replaced) cells.push_back(record);
    }
    updatedAt = at;
}

void RunManifest::write(const fs::path& file) const { writeAtomically(file, encoded(*this)); }

QByteArray RunManifest::encoded(const RunManifest& manifest) {
    // Written as it goes: a node per member of thousands of records costs
    // more than the text. The keys in order, as encode(manifest) has them.
    json::TextWriter out(recordWriteOptions);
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
