#include "VeltrixKit/Project/PackageSettings.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/OptionalFields.h"

namespace veltrix {

std::map<std::string, std::string> PackageSettings::environment() const {
    std::map<std::string, std::string> variables{{"LUMENO_CAPTURE", "1"}};
    // Off means not set at all, never "0".
    if (captureMode.value_or(false)) variables.emplace("LUMENO_CAPTURE_MODE", "1");
    if (fixtures && !fixtures->empty()) variables.emplace("LUMENO_FIXTURES", *fixtures);
    return variables;
}

bool PackageSettings::usesFeatures() const { return captureMode.value_or(false) || (fixtures && !fixtures->empty()); }

PackageSettings PackageSettings::merged(const std::optional<PackageSettings>& other) const {
    if (!other) return *this;
    return {other->captureMode ? other->captureMode : captureMode, other->fixtures ? other->fixtures : fixtures};
}

void decode(const json::Value& value, PackageSettings& settings) {
    settings.captureMode = optionalBool(value, "captureMode");
    settings.fixtures = optionalString(value, "fixtures");
}

json::Node encode(const PackageSettings& settings) {
    json::Node node = json::Node::object();
    if (settings.captureMode) node.set("captureMode", *settings.captureMode);
    setIfPresent(node, "fixtures", settings.fixtures);
    return node;
}

}  // namespace veltrix
