#include "VeltrixKit/Project/ContentSize.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/RawValueTable.h"

namespace veltrix {

// Checked here, once, rather than in every file that reads the header.
static_assert(rowsCoverInOrder(contentSizeRawValues), "every content size has its raw value, in order");

std::string_view rawValue(ContentSize size) { return rawValueIn(contentSizeRawValues, size); }

std::optional<ContentSize> contentSizeFromRawValue(std::string_view raw) { return caseIn(contentSizeRawValues, raw); }

void decode(const json::Value& value, ContentSize& size) {
    size = decodeRawValue(value, contentSizeRawValues, "text size");
}

json::Node encode(ContentSize size) { return encodeRawValue(contentSizeRawValues, size); }

}  // namespace veltrix
