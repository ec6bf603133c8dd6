/*
 * Carries signed-out evidence to and from JSON. The password field is a nested object with its own
 * decode and encode, which the evidence's pair calls for "secureField", so a key changed in one
 * direction must change in the other.
 */
#include "VeltrixKit/Records/SignedOutEvidence.h"

#include "VeltrixKit/Core/JsonCoding.h"
#include "VeltrixKit/Project/OptionalFields.h"

namespace veltrix {

void decode(const json::Value& value, SignedOutEvidence::SecureField& field) {
    // No key is required here: a field known only by its frame, say, still reads, with the rest
    // left unset.
    field.type = optionalString(value, "type");
    field.label = optionalString(value, "label");
    field.identifier = optionalString(value, "identifier");
    field.frame = optionalRecord<ElementFrame>(value, "frame");
    json::decodeOptional(value, "treeIndex", field.treeIndex);
}

json::Node encode(const SignedOutEvidence::SecureField& field) {
    json::Node node = json::Node::object();
    json::encodeOptional(node, "type", field.type);
    json::encodeOptional(node, "label", field.label);
    json::encodeOptional(node, "identifier", field.identifier);
    if (field.frame) node.set("frame", encode(*field.frame));
    json::encodeOptional(node, "treeIndex", field.treeIndex);
    return node;
}

void decode(const json::Value& value, SignedOutEvidence& evidence) {
    evidence.foundBy = value.required("foundBy").string();
    evidence.simulator = value.required("simulator").string();
    evidence.secureField = optionalRecord<SignedOutEvidence::SecureField>(value, "secureField");
    evidence.clockTurnedOff = value.required("clockTurnedOff").boolean();
    evidence.clockWasOn = optionalBool(value, "clockWasOn");
}

json::Node encode(const SignedOutEvidence& evidence) {
    json::Node node = json::Node::object();
    node.set("foundBy", evidence.foundBy);
    node.set("simulator", evidence.simulator);
    // Tested before the dereference; evidence without a password field gets no "secureField" key
    // at all.
    if (evidence.secureField) node.set("secureField", encode(*evidence.secureField));
    node.set("clockTurnedOff", evidence.clockTurnedOff);
    // Three states survive: true, false, and no key when it isn't known, unlike "clockTurnedOff",
    // which is written even when false.
    json::encodeOptional(node, "clockWasOn", evidence.clockWasOn);
    return node;
}

}  // namespace veltrix
