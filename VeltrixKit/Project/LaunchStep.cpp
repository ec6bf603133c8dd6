#include "VeltrixKit/Project/LaunchStep.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/OptionalFields.h"

namespace veltrix {

void decode(const json::Value& value, LaunchStep& step) {
    step.arguments.clear();
    step.environment.clear();
    if (auto arguments = value.optional("arguments")) step.arguments = strings(*arguments);
    if (auto environment = value.optional("environment")) {
        for (const auto& [name, v] : environment->members()) step.environment.emplace(name, v.string());
    }
}

json::Node encode(const LaunchStep& step) {
    json::Node node = json::Node::object();
    if (!step.arguments.empty()) node.set("arguments", stringArray(step.arguments));
    if (!step.environment.empty()) {
        json::Node environment = json::Node::object();
        for (const auto& [name, v] : step.environment) environment.set(name, v);
        node.set("environment", std::move(environment));
    }
    return node;
}

}  // namespace veltrix
