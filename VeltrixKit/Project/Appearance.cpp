#include "VeltrixKit/Project/Appearance.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/RawValueTable.h"

namespace veltrix {

// Checked here, once, rather than in every file that reads the header.
static_assert(rowsCoverInOrder(appearanceRawValues), "every appearance has its raw value, in order");
static_assert(listsEveryValueInOrder(allAppearances));

std::string_view rawValue(Appearance appearance) { return rawValueIn(appearanceRawValues, appearance); }

std::optional<Appearance> appearanceFromRawValue(std::string_view raw) { return caseIn(appearanceRawValues, raw); }

void decode(const json::Value& value, Appearance& appearance) {
    appearance = decodeRawValue(value, appearanceRawValues, "appearance");
}

json::Node encode(Appearance appearance) { return encodeRawValue(appearanceRawValues, appearance); }

}  // namespace veltrix
