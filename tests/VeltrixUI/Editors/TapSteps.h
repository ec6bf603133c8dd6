#pragma once

#include "VeltrixKit/Project/FlowStep.h"

#include <string>

namespace veltrix::ui::testing {

// A tap on the element with this identifier.
inline FlowStep tapOn(const std::string& identifier) { return FlowStep::tap(ElementQuery{.identifier = identifier}); }

}  // namespace veltrix::ui::testing
