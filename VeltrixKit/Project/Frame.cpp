#include "VeltrixKit/Project/Frame.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/OptionalFields.h"

namespace veltrix {

void decode(const json::Value& value, Frame& frame) {
    frame.name = value.required("name").string();
    frame.flow = value.required("flow").string();
    frame.state = optionalString(value, "state");
    frame.package = optionalRecord<PackageSettings>(value, "package");
}

json::Node encode(const Frame& frame) {
    json::Node node = json::Node::object();
    node.set("name", frame.name);
    node.set("flow", frame.flow);
    setIfPresent(node, "state", frame.state);
    if (frame.package) node.set("package", encode(*frame.package));
    return node;
}

}  // namespace veltrix
