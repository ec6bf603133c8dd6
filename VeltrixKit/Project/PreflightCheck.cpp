#include "VeltrixKit/Project/PreflightCheck.h"

#include "VeltrixKit/Project/RawValueTable.h"

namespace veltrix {

std::string_view rawValue(PreflightCheck check) { return rawValueIn(preflightCheckRawValues, check); }

std::string_view title(PreflightCheck check) { return rawValueIn(preflightCheckTitles, check); }

}  // namespace veltrix
