#include "VeltrixKit/Project/LaunchStep.h"

namespace veltrix {

void decode(const json::Value& value, LaunchStep& step) {
    step.arguments.clear();
    step.environment.clear();
    if (auto arguments = value.optional("arguments")) {
        for (const json::Value& argument : arguments->array()) step.arguments.push_back(argument.string());
    }
    if (auto environment = value.optional("environment")) {
        for (const auto& [name, v] : environment->members()) step.environment.emplace(name, v.string());
    }
}

json::Node encode(const LaunchStep& step) {
    json::Node node = json::Node::object();
    if (!step.arguments.empty()) {
        json::Node arguments = json::Node::array();
        for (const std::string& argument : step.arguments) arguments.push(argument);
        node.set("arguments", std::move(arguments));
    }
    if (!step.environment.empty()) {
        json::Node environment = json::Node::object();
        for (const auto& [name, v] : step.environment) environment.set(name, v);
        node.set("environment", std::move(environment));
    }
    return node;
}

}  // namespace veltrix
