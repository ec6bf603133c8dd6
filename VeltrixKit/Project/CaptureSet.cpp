#include "VeltrixKit/Project/CaptureSet.h"

#include "VeltrixKit/Project/OptionalFields.h"

namespace veltrix {

namespace {

std::vector<std::string> texts(const json::Value& list) {
    std::vector<std::string> out;
    for (const json::Value& item : list.array()) out.push_back(item.string());
    return out;
}

json::Node textList(const std::vector<std::string>& items) {
    json::Node list = json::Node::array();
    for (const std::string& item : items) list.push(item);
    return list;
}

}  // namespace

PackageSettings CaptureSet::packageSettings(const Frame& frame) const {
    return package.value_or(PackageSettings{}).merged(frame.package);
}

void decode(const json::Value& value, CaptureSet& set) {
    set.profile = optionalString(value, "profile");
    set.package = optionalRecord<PackageSettings>(value, "package");
    set.locales = texts(value.required("locales"));
    set.devices = texts(value.required("devices"));
    if (auto appearances = value.optional("appearances")) {
        set.appearances = json::decodeArray<Appearance>(*appearances);
    } else {
        set.appearances = {Appearance::light};
    }
    set.frames = json::decodeArray<Frame>(value.required("frames"));
}

json::Node encode(const CaptureSet& set) {
    json::Node node = json::Node::object();
    if (set.profile) node.set("profile", *set.profile);
    if (set.package) node.set("package", encode(*set.package));
    node.set("locales", textList(set.locales));
    node.set("devices", textList(set.devices));
    json::Node appearances = json::Node::array();
    for (Appearance appearance : set.appearances) appearances.push(encode(appearance));
    node.set("appearances", std::move(appearances));
    json::Node frames = json::Node::array();
    for (const Frame& frame : set.frames) frames.push(encode(frame));
    node.set("frames", std::move(frames));
    return node;
}

}  // namespace veltrix
