/*
 * Reads and writes capture records as JSON and answers where a record's images lie. Decoding fills
 * an existing object from a parsed value. Encoding has two routes, a json::Node tree and a
 * json::TextWriter, and both run through the same member templates, so they write the same keys
 * under the same conditions. Those members are set in alphabetical order of their keys, and a new
 * one belongs at its place in that order. Image paths go through pathBelow() before a file is
 * looked up under the output root.
 */
#include "VeltrixKit/Records/CellRecord.h"

#include "VeltrixKit/Core/JsonCoding.h"
#include "VeltrixKit/Core/ManifestDates.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Project/OptionalFields.h"
#include "VeltrixKit/Project/RawValueTable.h"
#include "VeltrixKit/Records/RecordFiles.h"

#include <system_error>
#include <type_traits>

namespace veltrix {

// Checked here, once, rather than in every file that reads the header.
static_assert(rowsCoverInOrder(cellStatusRawValues), "every status has its raw value, in order");

std::string_view rawValue(CellRecord::Status status) { return rawValueIn(cellStatusRawValues, status); }

// Replaces each ".png" in the path, not just the ending: "en/home.png" gives
// "en/home.accessibility.json", and "a.png/b.png" has both changed. The search resumes after the
// inserted text. A path without ".png" comes back unchanged.
std::string CellRecord::treeName(std::string_view imagePath) {
    std::string out(imagePath);
    const std::string from = ".png";
    const std::string to = ".accessibility.json";
    for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size())) {
        out.replace(at, from.size(), to);
    }
    return out;
}

// The image's folders are kept, so "en/home.png" becomes "_trees/en/home.accessibility.json".
std::string CellRecord::treePath(std::string_view imagePath) { return "_trees/" + treeName(imagePath); }

// Signed-out evidence can name another cell in foundBy; the hint goes to the cell that found it,
// so others carrying the same evidence don't repeat it. The dismiss hint is for an app-in-front
// failure whose appInFront() gives no name.
std::optional<std::string> CellRecord::terminalHint() const {
    if (signedOut && signedOut->foundBy == id) return std::string(waitForHint);
    if (failure && failure->is<FailureReason::AnotherAppInFront>() && !failure->appInFront()) {
        return std::string(dismissHint);
    }
    return std::nullopt;
}

// True for a record without outputs, as there is nothing to miss. A path that pathBelow() refuses,
// or an error from exists(), counts as a missing file.
bool CellRecord::outputsExist(const std::filesystem::path& outputRoot) const {
    for (const Output& output : outputs) {
        const std::optional<std::filesystem::path> file = pathBelow(outputRoot, output.path);
        std::error_code ec;
        if (!file || !std::filesystem::exists(*file, ec)) return false;
    }
    return true;
}

// Points into outputs, so the answer is valid only while the record lives and outputs isn't
// changed; null when no output has the screenshot kind.
const CellRecord::Output* CellRecord::screenshot() const {
    for (const Output& output : outputs) {
        if (output.kind == Output::screenshotKind) return &output;
    }
    return nullptr;
}

// Takes the first output whatever its kind, then the failure screenshot. The pointer goes into the
// record, as with screenshot().
const std::string* CellRecord::imagePath() const {
    if (!outputs.empty()) return &outputs.front().path;
    if (failureScreenshot) return &*failureScreenshot;
    return nullptr;
}

// Empty both for a record without an image and for a path that pathBelow() refuses; whether the
// file exists isn't checked here.
std::optional<std::filesystem::path> CellRecord::imageFile(const std::filesystem::path& outputRoot) const {
    const std::string* path = imagePath();
    if (!path) return std::nullopt;
    return pathBelow(outputRoot, *path);
}

void decode(const json::Value& value, CellRecord::Simulator& simulator) {
    simulator.name = value.required("name").string();
    simulator.udid = value.required("udid").string();
    simulator.runtime = value.required("runtime").string();
}

json::Node encode(const CellRecord::Simulator& simulator) {
    json::Node node = json::Node::object();
    node.set("name", simulator.name);
    node.set("runtime", simulator.runtime);
    node.set("udid", simulator.udid);
    return node;
}

void decode(const json::Value& value, CellRecord::App& app) {
    app.bundleId = value.required("bundleId").string();
    app.version = optionalString(value, "version");
    app.build = optionalString(value, "build");
    app.name = optionalString(value, "name");
}

namespace {

// Sets the members without opening or closing an object, so that the node route and the writer
// route can share it; that part is left to the caller.
template <class Out>
void encodeCellAppMembers(const CellRecord::App& app, Out& out) {
    if (app.build) out.set("build", *app.build);
    out.set("bundleId", app.bundleId);
    if (app.name) out.set("name", *app.name);
    if (app.version) out.set("version", *app.version);
}

}  // namespace

json::Node encode(const CellRecord::App& app) {
    json::Node node = json::Node::object();
    encodeCellAppMembers(app, node);
    return node;
}

void decode(const json::Value& value, CellRecord::Output& output) {
    output.kind = value.required("kind").string();
    output.path = value.required("path").string();
    output.width = value.required("width").intValue();
    output.height = value.required("height").intValue();
    output.sha256 = optionalString(value, "sha256");
    // These two are assigned only when present, so decoding expects a fresh output: a reused one
    // would keep its old size and time.
    if (auto size = value.optional("fileSize")) output.fileSize = size->integer();
    if (auto time = value.optional("modifiedAt")) output.modifiedAt = ManifestDates::decodeDate(*time);
}

namespace {

// The members in key order, for a node and for the manifest's writer alike.
template <class Out>
void encodeCellOutputMembers(const CellRecord::Output& output, Out& out) {
    if (output.fileSize) out.set("fileSize", *output.fileSize);
    out.set("height", output.height);
    out.set("kind", output.kind);
    // CaptureFile::check compares this time in milliseconds, so the text has to carry them for an
    // unchanged file to be recognised without reading it.
    if (output.modifiedAt) out.set("modifiedAt", ManifestDates::format(*output.modifiedAt));
    out.set("path", output.path);
    if (output.sha256) out.set("sha256", *output.sha256);
    out.set("width", output.width);
}

}  // namespace

json::Node encode(const CellRecord::Output& output) {
    json::Node node = json::Node::object();
    encodeCellOutputMembers(output, node);
    return node;
}

void decode(const json::Value& value, CellRecord& record) {
    record.id = value.required("id").string();
    record.frame = value.required("frame").string();
    record.position = value.required("position").intValue();
    record.locale = value.required("locale").string();
    record.device = value.required("device").string();
    decode(value.required("appearance"), record.appearance);
    record.profile = optionalString(value, "profile");
    record.state = optionalString(value, "state");
    record.simulator = optionalRecord<CellRecord::Simulator>(value, "simulator");
    decode(value.required("app"), record.app);
    record.status = decodeRawValue(value.required("status"), cellStatusRawValues, "capture status");
    // Required even for a cell that failed; the encoder writes the array whether or not it is
    // empty, so the two agree.
    record.outputs = json::decodeArray<CellRecord::Output>(value.required("outputs"));
    record.settle = optionalRecord<SettleResult>(value, "settle");
    record.error = optionalString(value, "error");
    record.failureScreenshot = optionalString(value, "failureScreenshot");
    record.failureAccessibilityTree = optionalString(value, "failureAccessibilityTree");
    record.accessibilityTree = optionalString(value, "accessibilityTree");
    record.statusBar = optionalRecord<StatusBar>(value, "statusBar");
    record.failure = optionalRecord<FailureReason>(value, "failure");
    record.signedOut = optionalRecord<SignedOutEvidence>(value, "signedOut");
    record.inputs = optionalRecord<CaptureInputs>(value, "inputs");
    record.package = optionalRecord<PackageReport>(value, "package");
    record.capturedAt = ManifestDates::decodeDate(value.required("capturedAt"));
}

namespace {

template <class Out>
void encodeCellRecordMembers(const CellRecord& record, Out& out) {
    if (record.accessibilityTree) out.set("accessibilityTree", *record.accessibilityTree);
    // The writer gets app and outputs member by member, without a node being built for them first;
    // the other nested records still go through a node.
    if constexpr (std::is_same_v<Out, json::TextWriter>) {
        out.key("app");
        out.beginObject();
        encodeCellAppMembers(record.app, out);
        out.endObject();
    } else {
        out.set("app", encode(record.app));
    }
    out.set("appearance", rawValue(record.appearance));
    out.set("capturedAt", ManifestDates::format(record.capturedAt));
    out.set("device", record.device);
    if (record.error) out.set("error", *record.error);
    if (record.failure) out.set("failure", encode(*record.failure));
    if (record.failureAccessibilityTree) out.set("failureAccessibilityTree", *record.failureAccessibilityTree);
    if (record.failureScreenshot) out.set("failureScreenshot", *record.failureScreenshot);
    out.set("frame", record.frame);
    out.set("id", record.id);
    if (record.inputs) out.set("inputs", encode(*record.inputs));
    out.set("locale", record.locale);
    // Both branches end in encodeCellOutputMembers(), which keeps the keys of an output the same
    // on either route.
    if constexpr (std::is_same_v<Out, json::TextWriter>) {
        out.key("outputs");
        out.beginArray();
        for (const CellRecord::Output& output : record.outputs) {
            out.beginObject();
            encodeCellOutputMembers(output, out);
            out.endObject();
        }
        out.endArray();
    } else {
        json::Node outputs = json::Node::array();
        for (const CellRecord::Output& output : record.outputs) outputs.push(encode(output));
        out.set("outputs", std::move(outputs));
    }
    if (record.package) out.set("package", encode(*record.package));
    out.set("position", record.position);
    if (record.profile) out.set("profile", *record.profile);
    if (record.settle) out.set("settle", encode(*record.settle));
    if (record.signedOut) out.set("signedOut", encode(*record.signedOut));
    if (record.simulator) out.set("simulator", encode(*record.simulator));
    if (record.state) out.set("state", *record.state);
    out.set("status", rawValue(record.status));
    if (record.statusBar) out.set("statusBar", encode(*record.statusBar));
}

}  // namespace

json::Node encode(const CellRecord& record) {
    json::Node node = json::Node::object();
    encodeCellRecordMembers(record, node);
    return node;
}

// Writes the record straight to the writer; the object is opened and closed here because the
// member function leaves that out.
void encode(const CellRecord& record, json::TextWriter& out) {
    out.beginObject();
    encodeCellRecordMembers(record, out);
    out.endObject();
}

}  // namespace veltrix
