/*
 * Converts CaptureInputs to and from JSON, with encode() leaving out absent values so that
 * decode() reads them back as absent.
 */
#include "VeltrixKit/Records/CaptureInputs.h"

#include "VeltrixKit/Core/JsonCoding.h"
#include "VeltrixKit/Project/OptionalFields.h"

namespace veltrix {

void decode(const json::Value& value, CaptureInputs& inputs) {
    inputs.flow = value.required("flow").string();
    inputs.profile = optionalString(value, "profile");
    inputs.state = optionalString(value, "state");
    inputs.package = optionalString(value, "package");
    inputs.clock = optionalBool(value, "clock");
    // Steps are assigned only when the key is there, so a reused object would otherwise keep its
    // old ones.
    inputs.steps.reset();
    if (auto steps = value.optional("steps")) inputs.steps = json::decodeArray<FlowStep>(*steps);
}

json::Node encode(const CaptureInputs& inputs) {
    json::Node node = json::Node::object();
    node.set("flow", inputs.flow);
    setIfPresent(node, "profile", inputs.profile);
    setIfPresent(node, "state", inputs.state);
    setIfPresent(node, "package", inputs.package);
    if (inputs.clock) node.set("clock", *inputs.clock);
    // An empty list is still written, as an empty array, which keeps it distinct from steps that
    // are absent.
    if (inputs.steps) {
        json::Node list = json::Node::array();
        for (const FlowStep& step : *inputs.steps) list.push(encode(step));
        node.set("steps", std::move(list));
    }
    return node;
}

}  // namespace veltrix
