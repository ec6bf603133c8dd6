/*
 * Turns the bytes of project.json into a Project and back, and derives a short name for the app.
 * Project::decoded parses the bytes and hands the tree to decode, which fills the project field by
 * field and passes each part to its own overload. encode builds the tree again and
 * Project::encoded writes it as text. Parts that are empty or at their defaults are left out on
 * writing, and decode gives them the same defaults when their keys are absent.
 */
#include "VeltrixKit/Project/Project.h"

#include "VeltrixKit/Core/JsonCoding.h"
#include "VeltrixKit/Core/Text.h"

#include <filesystem>

namespace veltrix {

// The last part of the bundle ID: "com.example.shop" gives "shop". An ID without any pieces is
// returned whole.
std::string AppTarget::displayName() const {
    const auto pieces = text::piecesOf(bundleID, '.');
    return pieces.empty() ? bundleID : std::string(pieces.back());
}

std::string AppTarget::buildOrDisplayName() const {
    if (build) {
        // A path ending in a slash has an empty stem, so "build/Shop.app/" is cut to
        // "build/Shop.app", which gives "Shop". A lone "/" is kept, has no stem and falls back to
        // the bundle ID, as does an empty build.
        std::string path = *build;
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        const std::string stem = std::filesystem::path(path).stem().string();
        if (!stem.empty()) return stem;
    }
    return displayName();
}

// ---- Reading

void decode(const json::Value& value, AppTarget& app) {
    app.bundleID = value.required("bundleId").string();
    // Cleared first because it is assigned only when the key is there; otherwise an app decoded
    // into twice would keep its old build.
    app.build.reset();
    if (auto build = value.optional("build")) app.build = build->string();
}

void decode(const json::Value& value, SettleOptions& settle) {
    settle = SettleOptions{};
    // A partial block is completed field by field.
    if (auto v = value.optional("timeout")) settle.timeout = v->number();
    if (auto v = value.optional("minimumWait")) settle.minimumWait = v->number();
    if (auto v = value.optional("stableFrames")) settle.stableFrames = v->intValue();
    if (auto v = value.optional("threshold")) settle.threshold = v->number();
    if (auto v = value.optional("pollInterval")) settle.pollInterval = v->number();
}

void decode(const json::Value& value, StateReference& state) { state.path = value.required("path").string(); }

void decode(const json::Value& value, LinkSettings& links) {
    links.launchArgument.reset();
    if (auto v = value.optional("launchArgument")) links.launchArgument = v->string();
}

namespace {

template <class T>
std::map<std::string, T> optionalMap(const json::Value& value, std::string_view key) {
    if (auto v = value.optional(key)) return json::decodeMap<T>(*v);
    return {};
}

}  // namespace

void decode(const json::Value& value, Project& project) {
    // Starts from the defaults, which stand for every optional key the file leaves out.
    project = Project{};
    // Fields in declaration order, so the first failure is the one a reader
    // of the file meets first.
    project.schemaVersion = value.required("schemaVersion").integer();
    // Comes before the other fields, so a file of a newer schema is reported as that and not as
    // some missing or changed field.
    json::NewerSchemaError::check(project.schemaVersion, Project::currentSchemaVersion);
    decode(value.required("app"), project.app);
    project.devices = json::decodeMap<DeviceSlot>(value.required("devices"));
    project.profiles = optionalMap<Profile>(value, "profiles");
    project.states = optionalMap<StateReference>(value, "states");
    // One flow at a time: a project of many flows holds no list of them besides its own.
    value.required("flows").eachMember([&](std::string name, const json::Value& steps) {
        // The hint makes each insertion cheap when names arrive in ascending order. Names in
        // another order still land in their sorted place, and a name already in the map keeps its
        // first steps.
        project.flows.emplace_hint(project.flows.end(), std::move(name), json::decodeArray<FlowStep>(steps));
    });
    project.sets = json::decodeMap<CaptureSet>(value.required("sets"));
    if (auto v = value.optional("settle")) decode(*v, project.settle);
    if (auto v = value.optional("output")) project.output = v->string();
    if (auto v = value.optional("preflight")) {
        // Filled apart and moved in when complete, so the project never holds a half-read block.
        PreflightSettings preflight;
        decode(*v, preflight);
        project.preflight = std::move(preflight);
    }
    if (auto v = value.optional("links")) {
        LinkSettings links;
        decode(*v, links);
        project.links = std::move(links);
    }
}

Project Project::decoded(const QByteArray& bytes) {
    Project project;
    decode(json::Value::parse(bytes), project);
    return project;
}

// ---- Writing

json::Node encode(const AppTarget& app) {
    json::Node node = json::Node::object();
    node.set("bundleId", app.bundleID);
    if (app.build) node.set("build", *app.build);
    return node;
}

json::Node encode(const SettleOptions& settle) {
    json::Node node = json::Node::object();
    // All five values are written even if one differs, so a settle block in a written file is
    // always complete.
    node.set("timeout", settle.timeout);
    node.set("minimumWait", settle.minimumWait);
    node.set("stableFrames", settle.stableFrames);
    node.set("threshold", settle.threshold);
    node.set("pollInterval", settle.pollInterval);
    return node;
}

json::Node encode(const StateReference& state) {
    json::Node node = json::Node::object();
    node.set("path", state.path);
    return node;
}

json::Node encode(const LinkSettings& links) {
    json::Node node = json::Node::object();
    if (links.launchArgument) node.set("launchArgument", *links.launchArgument);
    return node;
}

namespace {

template <class T, class Encode>
json::Node encodeMap(const std::map<std::string, T>& map, Encode encodeItem) {
    json::Node node = json::Node::object();
    for (const auto& [name, item] : map) node.set(name, encodeItem(item));
    return node;
}

// A flow without steps is written as an empty array, so its name is kept.
json::Node encodeSteps(const std::vector<FlowStep>& steps) {
    json::Node node = json::Node::array();
    for (const FlowStep& step : steps) node.push(encode(step));
    return node;
}

}  // namespace

json::Node encode(const Project& project) {
    // encode is overloaded and cannot be passed by name; this wrapper picks the overload for each
    // map's item type.
    const auto plain = [](const auto& item) { return encode(item); };
    json::Node node = json::Node::object();
    node.set("schemaVersion", project.schemaVersion);
    node.set("app", encode(project.app));
    node.set("devices", encodeMap(project.devices, plain));
    if (!project.profiles.empty()) node.set("profiles", encodeMap(project.profiles, plain));
    if (!project.states.empty()) node.set("states", encodeMap(project.states, plain));
    // devices, flows and sets are written even when empty, because decode requires their keys.
    node.set("flows", encodeMap(project.flows, encodeSteps));
    node.set("sets", encodeMap(project.sets, plain));
    if (project.settle != SettleOptions{}) node.set("settle", encode(project.settle));
    // Files leave the default out, so changing defaultOutput would change what existing projects
    // mean.
    if (project.output != Project::defaultOutput) node.set("output", project.output);
    // A block that is present but empty is dropped, and so reads back as absent.
    if (project.preflight && !project.preflight->isEmpty()) node.set("preflight", encode(*project.preflight));
    if (project.links && !project.links->isEmpty()) node.set("links", encode(*project.links));
    return node;
}

QByteArray Project::encoded() const {
    json::WriteOptions options;
    options.pretty = true;
    // Sorted keys make the text independent of the order in which encode sets them.
    options.sortKeys = true;
    options.escapeSlashes = false;
    options.trailingNewline = true;
    return json::write(encode(*this), options);
}

}  // namespace veltrix
