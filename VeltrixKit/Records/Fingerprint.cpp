#include "VeltrixKit/Records/Fingerprint.h"

#include "VeltrixKit/Core/Digest.h"
#include "VeltrixKit/Core/Json.h"

namespace veltrix::Fingerprint {

std::string of(const QByteArray& bytes) { return sha256Hex(bytes).substr(0, 32); }

QByteArray canonicalText(const json::Node& node) {
    return json::write(node, json::WriteOptions{false, true, true, false});
}

}  // namespace veltrix::Fingerprint
