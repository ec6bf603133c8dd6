#include "VeltrixKit/Project/PreflightCheck.h"

#include "VeltrixKit/Project/RawValueTable.h"

namespace veltrix {

std::string_view rawValue(PreflightCheck check) { return rawValueIn(preflightCheckRawValues, check); }

std::string_view title(PreflightCheck check) { return rawValueIn(preflightCheckTitles, check); }

void decode(const json::Value& value, PreflightCheck& check) {
    check = decodeRawValue(value, preflightCheckRawValues, "preflight check");
}

json::Node encode(PreflightCheck check) { return json::Node(std::string(rawValue(check))); }

}  // namespace veltrix
