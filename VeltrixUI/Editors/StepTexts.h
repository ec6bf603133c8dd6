#pragma once
// What the application says about one flow step: its kind's title and
// symbol, its short and detailed argument, and the text a copied step puts on
// the clipboard, which pastes back as that step. Pure; any thread.

#include "VeltrixKit/Project/FlowStep.h"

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
// query's time-out, swipes other than ten. `locale` as DecimalText takes it.
std::string detailedArgument(const FlowStep& step, const std::string& locale = {});

// Compact JSON, keys sorted, slashes as they are; none when the step cannot be written.
std::optional<std::string> copiedText(const FlowStep& step);
// One step, else a list of steps, else none.
std::vector<FlowStep> stepsFromCopied(const std::string& text);
// Every item's steps in item order; none when no item holds any.
std::optional<std::vector<FlowStep>> steps(const std::vector<std::string>& items);

}  // namespace veltrix::ui::StepTexts
