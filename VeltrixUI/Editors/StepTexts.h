#pragma once
// What the application says about one flow step: its kind's title and
// symbol, its short and detailed argument, and (Values/CopiedSteps.h) the
// text a copied step puts on the clipboard. Pure; any thread.

#include "VeltrixKit/Project/FlowStep.h"
#include "VeltrixUI/Values/CopiedSteps.h"

#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui::StepTexts {

// "Launch", "Open URL", "Wait For", "Tap", "Wait", "Scroll To".
std::string title(FlowStep::Kind kind);
// The symbol of the step's kind in step rows.
std::string symbol(FlowStep::Kind kind);

// The short argument: a query's summary, a URL, "1.0 s" ...
std::string argument(const FlowStep& step);
// The longer one: launch arguments and environment as their field texts, a
// query's time-out, swipes other than ten. `locale` as Formats takes it.
std::string detailedArgument(const FlowStep& step, const std::string& locale = {});

}  // namespace veltrix::ui::StepTexts
