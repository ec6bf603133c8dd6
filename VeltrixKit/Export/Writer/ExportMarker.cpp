// The marker and journal formats, and the names an export gives its records.

#include "VeltrixKit/Export/ExportMarker.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Export/ExportLayout.h"
#include "VeltrixKit/Project/OptionalFields.h"

#include <algorithm>
#include <cctype>

namespace veltrix {

namespace {

// The platform encoder's defaults: compact, keys as written, "\/".
constexpr json::WriteOptions compactOptions{false, false, true, false};

// Takes both letter cases, and an empty text passes, so the caller must settle the length. The
// cast is needed because isxdigit is undefined for a negative char.
bool isHexGroup(std::string_view text) {
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

}  // namespace

// Without an id the field is left out; such a marker matches no journal in
// recoverInterruptedSwaps.
QByteArray ExportMarker::encoded() const {
    json::Node node = json::Node::object();
    node.set("files", stringArray(files));
    if (id) node.set("id", *id);
    return json::write(node, compactOptions);
}

// Nothing comes back when the bytes don't parse or files is missing, and previousExport then
// treats the folder as having no marker.
std::optional<ExportMarker> ExportMarker::decoded(const QByteArray& bytes) {
    try {
        const json::Value value = json::Value::parse(bytes);
        return ExportMarker{strings(value.required("files")), optionalString(value, "id")};
    } catch (const json::DecodingError&) {
        return std::nullopt;
    }
}

QByteArray ExportJournal::encoded() const {
    json::Node node = json::Node::object();
    node.set("id", id);
    node.set("files", stringArray(files));
    return json::write(node, compactOptions);
}

// Here the id is required, because recovery compares it with the marker's to tell whether the swap
// finished.
std::optional<ExportJournal> ExportJournal::decoded(const QByteArray& bytes) {
    try {
        const json::Value value = json::Value::parse(bytes);
        return ExportJournal{value.required("id").string(), strings(value.required("files"))};
    } catch (const json::DecodingError&) {
        return std::nullopt;
    }
}
// Files at these paths get moved or removed, so only a path shaped like an exported picture's
// passes. The pieces are the slashes plus one: "en/iPhone/home-01.png" has 3. The length is tested
// before substr because size() - 4 would wrap on a shorter text.
bool ExportMarker::isUsablePath(std::string_view relative) {
    if (!staysBelow(relative)) return false;
    const auto pieces = static_cast<std::size_t>(std::count(relative.begin(), relative.end(), '/')) + 1;
    return ExportLayouts::isPictureDepth(pieces) && relative.size() >= 4 &&
           relative.substr(relative.size() - 4) == ".png";
}

// Recovery deletes folders with such names, so the prefix alone isn't enough. The rest must be 36
// characters: groups of 8, 4, 4, 4 and 12 hex digits with 4 dashes between them.
bool ExportJournal::isStagingName(std::string_view name) {
    if (name.rfind(stagingPrefix, 0) != 0) return false;
    const std::string_view uuid = name.substr(stagingPrefix.size());
    if (uuid.size() != 36) return false;
    for (const std::size_t dash : {8u, 13u, 18u, 23u}) {
        if (uuid[dash] != '-') return false;
    }
    return isHexGroup(uuid.substr(0, 8)) && isHexGroup(uuid.substr(9, 4)) && isHexGroup(uuid.substr(14, 4)) &&
           isHexGroup(uuid.substr(19, 4)) && isHexGroup(uuid.substr(24, 12));
}

}  // namespace veltrix
