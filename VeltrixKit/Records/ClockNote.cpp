#include "VeltrixKit/Records/ClockNote.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Core/ManifestDates.h"
#include "VeltrixKit/Records/RecordFiles.h"

namespace veltrix {

std::filesystem::path ClockNote::file(const std::filesystem::path& outputRoot) {
    return outputRoot / ".lumeno" / "app-clock.json";
}

std::optional<ClockNote> ClockNote::load(const std::filesystem::path& file) {
    try {
        ClockNote note;
        decode(json::Value::parse(readWholeFile(file)), note);
        return note;
    } catch (const RecordFileError&) {
        return std::nullopt;
    } catch (const json::DecodingError&) {
        return std::nullopt;
    }
}

QByteArray ClockNote::encoded() const {
    return json::write(encode(*this), json::WriteOptions{true, true, true, false});
}

void ClockNote::write(const std::filesystem::path& file) const { writeAtomically(file, encoded()); }

void decode(const json::Value& value, ClockNote& note) {
    note.bundleId = value.required("bundleId").string();
    note.signedOutAt = ManifestDates::decodeDate(value.required("signedOutAt"));
    note.simulator = value.required("simulator").string();
}

json::Node encode(const ClockNote& note) {
    json::Node node = json::Node::object();
    node.set("bundleId", note.bundleId);
    node.set("signedOutAt", ManifestDates::encodeDate(note.signedOutAt));
    node.set("simulator", note.simulator);
    return node;
}

}  // namespace veltrix
