/*
 * Reads and removes the report left in an app's data container, and converts it between JSON and
 * PackageReport. Reading takes the file's bytes through the JSON parser into decode, and encode
 * writes the same members back. Reading leaves the file in place, so the same report can be read
 * again until clear is called.
 */
#include "VeltrixKit/Records/PackageReport.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/OptionalFields.h"
#include "VeltrixKit/Records/RecordFiles.h"

#include <filesystem>
#include <system_error>

namespace veltrix {

namespace {
std::filesystem::path reportFile(const std::string& dataContainer) {
    return std::filesystem::path(dataContainer) / std::string(PackageReport::relativePath);
}
}  // namespace

std::optional<PackageReport> PackageReport::read(const std::string& dataContainer) {
    try {
        const QByteArray bytes = readWholeFile(reportFile(dataContainer));
        PackageReport report;
        // Decoding fills a local report, so a failure halfway through gives the caller nothing
        // rather than a partly filled one.
        decode(json::Value::parse(bytes), report);
        return report;
    } catch (const RecordFileError&) {
        return std::nullopt;
    } catch (const json::DecodingError&) {
        return std::nullopt;
    }
}

void PackageReport::clear(const std::string& dataContainer) {
    std::error_code ignored;
    // This overload puts a failure into the error code instead of throwing it.
    std::filesystem::remove(reportFile(dataContainer), ignored);
}

void decode(const json::Value& value, PackageReport& report) {
    report.version = value.required("version").string();
    report.features = strings(value.required("features"));
    report.captureMode = value.required("captureMode").boolean();
    report.fixtureSet = optionalString(value, "fixtureSet");
}

json::Node encode(const PackageReport& report) {
    json::Node node = json::Node::object();
    node.set("captureMode", report.captureMode);
    node.set("features", stringArray(report.features));
    setIfPresent(node, "fixtureSet", report.fixtureSet);
    node.set("version", report.version);
    return node;
}

}  // namespace veltrix
