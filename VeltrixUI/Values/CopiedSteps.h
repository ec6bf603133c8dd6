#pragma once
// The text a copied flow step puts on the clipboard, which pastes back as
// that step: the clipboard half of StepTexts, here below the recorder, whose
// mirror copies steps too. Pure; any thread.

#include "VeltrixKit/Project/FlowStep.h"

#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui::StepTexts {

// Compact JSON, keys sorted, slashes as they are; none when the step cannot be written.
std::optional<std::string> copiedText(const FlowStep& step);
// One step, else a list of steps, else none.
std::vector<FlowStep> stepsFromCopied(const std::string& text);
// Every item's steps in item order; none when no item holds any.
std::optional<std::vector<FlowStep>> steps(const std::vector<std::string>& items);

}  // namespace veltrix::ui::StepTexts
