/*
 * Keeps a framed set's records across renders and turns them to and from JSON. A decoded manifest
 * takes a render's records through merge; reconcile then prunes outputs that left the listing and
 * answers which picture files lost their last reference. Because merge overwrites records, the
 * caller must copy the earlier ones first and pass them to reconcile as `keeping`. Each decode has
 * an encode using the same keys, so the two change together.
 */
#include "VeltrixKit/Records/RenderManifest.h"

#include "VeltrixKit/Core/JsonCoding.h"
#include "VeltrixKit/Core/ManifestDates.h"
#include "VeltrixKit/Project/OptionalFields.h"
#include "VeltrixKit/Project/RawValueTable.h"

#include <algorithm>

namespace veltrix {

// Checked here, once, rather than in every file that reads the header.
static_assert(rowsCoverInOrder(renderStatusRawValues), "every render status has its raw value, in order");

namespace {

std::string twoDigits(int position) { return (position <= 9 ? "0" : "") + std::to_string(position); }

}  // namespace

// Position and folder stay out of the id: an output moved within the list, or rendered into
// another folder, keeps its id while relativePath changes.
std::string OutputFrame::id() const {
    return set + "/" + locale + "/" + deviceKey + "/" + std::string(rawValue(appearance)) + "/" + name;
}

// Folder "shop.bold", locale "en", device "phone", light, position 3 and name "home" give
// "shop.bold/en/phone/light/03-home.png"; position 12 gives "12-home.png".
std::string OutputFrame::relativePath() const {
    return folder + "/" + locale + "/" + deviceKey + "/" + std::string(rawValue(appearance)) + "/" +
           twoDigits(position) + "-" + name + ".png";
}

std::string_view rawValue(RenderManifest::Record::Status status) { return rawValueIn(renderStatusRawValues, status); }

void RenderManifest::merge(const std::vector<Record>& records, const QDateTime& at) {
    for (const Record& record : records) {
        // The search covers records appended earlier in this call, so when `records` repeats an id
        // the last one wins and no second entry appears.
        auto existing = std::find_if(frames.begin(), frames.end(), [&](const Record& r) { return r.id == record.id; });
        if (existing != frames.end()) {
            *existing = record;
        } else {
            frames.push_back(record);
        }
    }
    // Set even when `records` is empty.
    updatedAt = at;
}

std::vector<std::string> RenderManifest::reconcile(const std::set<std::string>& current,
                                                   const std::vector<Record>& keeping) {
    // Must come before the paths are gathered: a record leaving the listing would otherwise keep
    // its own picture counted as used.
    std::erase_if(frames, [&](const Record& r) { return !current.contains(r.id); });
    std::set<std::string> stillUsed;
    std::set<std::string> failedNow;
    for (const Record& r : frames) {
        for (const auto* path : {&r.output, &r.keptOutput}) {
            if (*path) stillUsed.insert(**path);
        }
        if (r.status == Record::Status::failed) failedNow.insert(r.id);
    }
    std::vector<std::string> orphaned;
    for (const Record& old : keeping) {
        // A failed record may carry no path to the earlier picture, so the old record's files are
        // spared by id. An old "01-home.png" is left out while its output fails, but answered once
        // the output renders to "02-home.png" and nothing else points to the old path.
        if (failedNow.contains(old.id)) continue;
        for (const auto* path : {&old.output, &old.keptOutput}) {
            // A path found twice in `keeping` is answered twice.
            if (*path && !stillUsed.contains(**path)) orphaned.push_back(**path);
        }
    }
    return orphaned;
}

QByteArray RenderManifest::encoded(const RenderManifest& manifest) {
    // The writer's defaults are the record files' form: pretty, sorted keys,
    // plain slashes, no final newline.
    return json::write(encode(manifest), json::WriteOptions{});
}

RenderManifest RenderManifest::decoded(const QByteArray& bytes) {
    RenderManifest manifest;
    decode(json::Value::parse(bytes), manifest);
    return manifest;
}

int RenderSummary::rendered() const {
    return static_cast<int>(std::count_if(records.begin(), records.end(), [](const RenderManifest::Record& r) {
        return r.status == RenderManifest::Record::Status::rendered;
    }));
}

// Counts every record that isn't rendered; outputs counted in `kept` are not included.
int RenderSummary::failed() const { return static_cast<int>(records.size()) - rendered(); }

void decode(const json::Value& value, RenderManifest::Record::Status& status) {
    status = decodeRawValue(value, renderStatusRawValues, "render status");
}

json::Node encode(RenderManifest::Record::Status status) { return encodeRawValue(renderStatusRawValues, status); }

// Fills the record in place, so a throw midway leaves it partly changed.
void decode(const json::Value& value, RenderManifest::Record& record) {
    record.id = value.required("id").string();
    record.frame = value.required("frame").string();
    record.locale = value.required("locale").string();
    record.device = value.required("device").string();
    decode(value.required("appearance"), record.appearance);
    decode(value.required("status"), record.status);
    record.output = optionalString(value, "output");
    json::decodeOptional(value, "width", record.width);
    json::decodeOptional(value, "height", record.height);
    record.sources = json::decodeArray<std::string>(value.required("sources"));
    record.error = optionalString(value, "error");
    record.renderedAt = ManifestDates::decodeDate(value.required("renderedAt"));
    record.fingerprint = optionalString(value, "template");
    record.sha256 = optionalString(value, "sha256");
    record.keptOutput = optionalString(value, "keptOutput");
}

json::Node encode(const RenderManifest::Record& record) {
    json::Node node = json::Node::object();
    node.set("appearance", encode(record.appearance));
    node.set("device", record.device);
    json::encodeOptional(node, "error", record.error);
    node.set("frame", record.frame);
    json::encodeOptional(node, "height", record.height);
    node.set("id", record.id);
    json::encodeOptional(node, "keptOutput", record.keptOutput);
    node.set("locale", record.locale);
    json::encodeOptional(node, "output", record.output);
    node.set("renderedAt", ManifestDates::encodeDate(record.renderedAt));
    json::encodeOptional(node, "sha256", record.sha256);
    // Set even when there are no sources, because decode requires the key.
    json::Node sources = json::Node::array();
    for (const std::string& source : record.sources) sources.push(source);
    node.set("sources", std::move(sources));
    node.set("status", encode(record.status));
    json::encodeOptional(node, "template", record.fingerprint);
    json::encodeOptional(node, "width", record.width);
    return node;
}

void decode(const json::Value& value, RenderManifest& manifest) {
    manifest.schemaVersion = value.required("schemaVersion").integer();
    // Checked before the other keys are read, so a newer layout is refused as newer and not for a
    // key it dropped or changed.
    json::NewerSchemaError::check(manifest.schemaVersion, RenderManifest::currentSchemaVersion);
    manifest.set = value.required("set").string();
    manifest.templatePath = value.required("template").string();
    manifest.updatedAt = ManifestDates::decodeDate(value.required("updatedAt"));
    manifest.frames = json::decodeArray<RenderManifest::Record>(value.required("frames"));
}

json::Node encode(const RenderManifest& manifest) {
    json::Node node = json::Node::object();
    json::Node frames = json::Node::array();
    // Vector order is file order, and merge replaces in place, so an output keeps its place
    // between renders.
    for (const RenderManifest::Record& record : manifest.frames) frames.push(encode(record));
    node.set("frames", std::move(frames));
    node.set("schemaVersion", manifest.schemaVersion);
    node.set("set", manifest.set);
    node.set("template", manifest.templatePath);
    node.set("updatedAt", ManifestDates::encodeDate(manifest.updatedAt));
    return node;
}

}  // namespace veltrix
