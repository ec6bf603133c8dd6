#include "VeltrixKit/Records/CellRecord.h"

#include "VeltrixKit/Core/ManifestDates.h"
#include "VeltrixKit/Project/OptionalFields.h"
#include "VeltrixKit/Project/RawValueTable.h"
#include "VeltrixKit/Records/RecordFiles.h"

#include <system_error>

namespace veltrix {

std::string_view rawValue(CellRecord::Status status) { return rawValueIn(cellStatusRawValues, status); }

std::string CellRecord::treeName(std::string_view imagePath) {
    std::string out(imagePath);
    const std::string from = ".png";
    const std::string to = ".accessibility.json";
    for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size())) {
        out.replace(at, from.size(), to);
    }
    return out;
}

std::string CellRecord::treePath(std::string_view imagePath) { return "_trees/" + treeName(imagePath); }

std::optional<std::string> CellRecord::terminalHint() const {
    if (signedOut && signedOut->foundBy == id) return std::string(waitForHint);
    if (failure && failure->is<FailureReason::AnotherAppInFront>() && !failure->appInFront()) {
        return std::string(dismissHint);
    }
    return std::nullopt;
}

bool CellRecord::outputsExist(const std::filesystem::path& outputRoot) const {
    for (const Output& output : outputs) {
        const std::optional<std::filesystem::path> file = confinedPath(outputRoot, output.path);
        std::error_code ec;
        if (!file || !std::filesystem::exists(*file, ec)) return false;
    }
    return true;
}

const CellRecord::Output* CellRecord::screenshot() const {
    for (const Output& output : outputs) {
        if (output.kind == Output::screenshotKind) return &output;
    }
    return nullptr;
}

std::optional<std::filesystem::path> CellRecord::imageURL(const std::filesystem::path& outputRoot) const {
    if (!outputs.empty()) return confinedPath(outputRoot, outputs.front().path);
    if (failureScreenshot) return confinedPath(outputRoot, *failureScreenshot);
    return std::nullopt;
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

json::Node encode(const CellRecord::App& app) {
    json::Node node = json::Node::object();
    setIfPresent(node, "build", app.build);
    node.set("bundleId", app.bundleId);
    setIfPresent(node, "name", app.name);
    setIfPresent(node, "version", app.version);
    return node;
}

void decode(const json::Value& value, CellRecord::Output& output) {
    output.kind = value.required("kind").string();
    output.path = value.required("path").string();
    output.width = value.required("width").intValue();
    output.height = value.required("height").intValue();
    output.sha256 = optionalString(value, "sha256");
}

json::Node encode(const CellRecord::Output& output) {
    json::Node node = json::Node::object();
    node.set("height", output.height);
    node.set("kind", output.kind);
    node.set("path", output.path);
    setIfPresent(node, "sha256", output.sha256);
    node.set("width", output.width);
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

json::Node encode(const CellRecord& record) {
    json::Node node = json::Node::object();
    setIfPresent(node, "accessibilityTree", record.accessibilityTree);
    node.set("app", encode(record.app));
    node.set("appearance", encode(record.appearance));
    node.set("capturedAt", ManifestDates::encodeDate(record.capturedAt));
    node.set("device", record.device);
    setIfPresent(node, "error", record.error);
    if (record.failure) node.set("failure", encode(*record.failure));
    setIfPresent(node, "failureAccessibilityTree", record.failureAccessibilityTree);
    setIfPresent(node, "failureScreenshot", record.failureScreenshot);
    node.set("frame", record.frame);
    node.set("id", record.id);
    if (record.inputs) node.set("inputs", encode(*record.inputs));
    node.set("locale", record.locale);
    json::Node outputs = json::Node::array();
    for (const CellRecord::Output& output : record.outputs) outputs.push(encode(output));
    node.set("outputs", std::move(outputs));
    if (record.package) node.set("package", encode(*record.package));
    node.set("position", record.position);
    setIfPresent(node, "profile", record.profile);
    if (record.settle) node.set("settle", encode(*record.settle));
    if (record.signedOut) node.set("signedOut", encode(*record.signedOut));
    if (record.simulator) node.set("simulator", encode(*record.simulator));
    setIfPresent(node, "state", record.state);
    node.set("status", encodeRawValue(cellStatusRawValues, record.status));
    if (record.statusBar) node.set("statusBar", encode(*record.statusBar));
    return node;
}

}  // namespace veltrix
