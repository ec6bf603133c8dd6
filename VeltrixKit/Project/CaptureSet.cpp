#include "VeltrixKit/Project/CaptureSet.h"

#include "VeltrixKit/Core/JsonCoding.h"
#include "VeltrixKit/Project/OptionalFields.h"

namespace veltrix {

PackageSettings CaptureSet::packageSettings(const Frame& frame) const {
    return package.value_or(PackageSettings{}).merged(frame.package);
}

std::vector<std::string> CaptureSet::frameNames() const {
    std::vector<std::string> names;
    names.reserve(frames.size());
    for (const Frame& frame : frames) names.push_back(frame.name);
    return names;
}

void decode(const json::Value& value, CaptureSet& set) {
    set.profile = optionalString(value, "profile");
    set.package = optionalRecord<PackageSettings>(value, "package");
    set.locales = strings(value.required("locales"));
    set.devices = strings(value.required("devices"));
    if (auto appearances = value.optional("appearances")) {
        set.appearances = json::decodeArray<Appearance>(*appearances);
    } else {
        set.appearances = {Appearance::light};
    }
    set.frames = json::decodeArray<Frame>(value.required("frames"));
}

json::Node encode(const CaptureSet& set) {
    json::Node node = json::Node::object();
    setIfPresent(node, "profile", set.profile);
    if (set.package) node.set("package", encode(*set.package));
    node.set("locales", stringArray(set.locales));
    node.set("devices", stringArray(set.devices));
    json::Node appearances = json::Node::array();
    for (Appearance appearance : set.appearances) appearances.push(encode(appearance));
    node.set("appearances", std::move(appearances));
    json::Node frames = json::Node::array();
    for (const Frame& frame : set.frames) frames.push(encode(frame));
    node.set("frames", std::move(frames));
    return node;
}

}  // namespace veltrix
