#pragma once
// The two ways into the sample project the application carries: exploring it
// on its "listing" template, and capturing its first screen. Both install it
// for the user first, when needed, and open the installed copy.

#include "VeltrixUI/Support/AlertContent.h"

#include <optional>
#include <string>

namespace veltrix::ui {

class OpenProjects;

namespace SampleOpening {
// The sentence of what stood in the way, when the sample could not be installed.
std::optional<std::string> explore(OpenProjects& projects);
std::optional<std::string> captureFirstScreen(OpenProjects& projects);
// "Couldn't Open the Sample Project" with that sentence: the Help menu's and the welcome window's.
AlertContent alert(const std::string& text);
}  // namespace SampleOpening

}  // namespace veltrix::ui
