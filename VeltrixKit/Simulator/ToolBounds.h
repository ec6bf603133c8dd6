#pragma once
// How long one call of an outside tool may take, by its kind: a boot waits
// long, a screenshot, a launch, a termination or a tap little, a copy of a
// capture state by the size of what it copies. Past `notice` a line says the
// call is still waited for (again at each further `notice`); past `limit` the
// tool is ended and the call fails with ToolTimedOut.

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace veltrix {

struct ToolBound {
    std::chrono::milliseconds notice;
    std::chrono::milliseconds limit;
    bool operator==(const ToolBound&) const = default;
};

// The bound that fits the call.
ToolBound standardToolBound(const std::string& executable, const std::vector<std::string>& arguments);

// The tool and its subcommand as a line names them, its values elided:
// "xcrun simctl io … screenshot", "axe touch", "ditto".
std::string toolName(const std::string& executable, const std::vector<std::string>& arguments);

// "30 s", "2 min": a bound as the lines say it.
std::string boundText(std::chrono::milliseconds duration);

// "Still waiting for `xcrun simctl io … screenshot` after 30 s."
std::string stillWaitingLine(const std::string& tool, std::chrono::milliseconds waited);

// A call that outlasted its bound; the tool was ended.
class ToolTimedOut : public std::runtime_error {
public:
    ToolTimedOut(const std::string& tool, std::chrono::milliseconds limit);
    const std::string& tool() const { return tool_; }  // as toolName gives it

private:
    std::string tool_;
};

}  // namespace veltrix
