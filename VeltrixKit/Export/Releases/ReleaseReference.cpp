/*
 * Turns release references and screen keys into JSON and back, and derives the key that matches a
 * screen across releases. A key made from a configured cell equals the one made from its capture
 * record when all four fields agree, and its id is the text form used in maps and review files.
 * The decoders check only that fields are present and well formed; whether versions, ids and
 * entries make sense is left to the store's load.
 */
#include "VeltrixKit/Export/Releases/ReleaseReference.h"

#include "VeltrixKit/Core/Digest.h"
#include "VeltrixKit/Core/JsonCoding.h"
#include "VeltrixKit/Core/ManifestDates.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/RawValueTable.h"

namespace veltrix {

// Checked here, once, rather than in every file that reads the header.
static_assert(rowsCoverInOrder(releaseChangeRawValues), "every change has its raw value, in order");

ReleaseCaptureKey ReleaseCaptureKey::of(const Cell& cell) {
    return {cell.frame.name, cell.deviceKey, cell.locale, cell.appearance};
}

ReleaseCaptureKey ReleaseCaptureKey::of(const CellRecord& record) {
    return {record.frame, record.device, record.locale, record.appearance};
}

std::string ReleaseCaptureKey::id() const {
    std::string text;
    for (const std::string_view part :
         {std::string_view(frame), std::string_view(device), std::string_view(locale), rawValue(appearance)}) {
        // The length keeps the field borders apart: "ab" and "c" give "2:ab1:c" while "a" and "bc"
        // give "1:a2:bc". Review files use the resulting id as their key, so a change to this text
        // would orphan the decisions already saved.
        text += std::to_string(part.size()) + ":" + std::string(part);
    }
    return sha256Hex(text.data(), text.size());
}

std::string_view rawValue(ReleaseComparison::Change change) { return rawValueIn(releaseChangeRawValues, change); }

std::optional<ReleaseComparison::Change> releaseChangeFromRawValue(std::string_view raw) {
    return caseIn(releaseChangeRawValues, raw);
}

void decode(const json::Value& value, ReleaseCaptureKey& key) {
    key.frame = value.required("frame").string();
    key.device = value.required("device").string();
    key.locale = value.required("locale").string();
    decode(value.required("appearance"), key.appearance);
}

json::Node encode(const ReleaseCaptureKey& key) {
    json::Node node = json::Node::object();
    node.set("frame", key.frame);
    node.set("device", key.device);
    node.set("locale", key.locale);
    node.set("appearance", encode(key.appearance));
    return node;
}

void decode(const json::Value& value, ReleaseReference::Entry& entry) {
    // The whole capture record is nested, so a reference still knows the app, status and image
    // size after the set is captured again.
    decode(value.required("record"), entry.record);
    entry.file = value.required("file").string();
    entry.sha256 = value.required("sha256").string();
}

json::Node encode(const ReleaseReference::Entry& entry) {
    json::Node node = json::Node::object();
    node.set("record", encode(entry.record));
    node.set("file", entry.file);
    node.set("sha256", entry.sha256);
    return node;
}

void decode(const json::Value& value, ReleaseReference& reference) {
    // Any version number is accepted here; load refuses those other than 1 once decoding is done.
    reference.schemaVersion = value.required("schemaVersion").integer();
    reference.id = value.required("id").string();
    reference.name = value.required("name").string();
    reference.set = value.required("set").string();
    reference.bundleID = value.required("bundleID").string();
    reference.createdAt = ManifestDates::decodeDate(value.required("createdAt"));
    reference.entries = json::decodeArray<ReleaseReference::Entry>(value.required("entries"));
}

json::Node encode(const ReleaseReference& reference) {
    json::Node node = json::Node::object();
    // Writes the version the value holds, not a constant, so whoever builds the reference has to
    // set it.
    node.set("schemaVersion", reference.schemaVersion);
    node.set("id", reference.id);
    node.set("name", reference.name);
    node.set("set", reference.set);
    node.set("bundleID", reference.bundleID);
    node.set("createdAt", ManifestDates::encodeDate(reference.createdAt));
    json::Node entries = json::Node::array();
    // The array keeps the order of the entries, which save makes the order of the set's cells.
    for (const auto& entry : reference.entries) entries.push(encode(entry));
    node.set("entries", entries);
    return node;
}

}  // namespace veltrix
