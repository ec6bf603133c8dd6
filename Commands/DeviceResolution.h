#pragma once
// What several commands share about devices and setup rows: turning a
// --device argument into a simulator, and the terminal text of setup rows.

#include "Commands/Command.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Simulator/Setup.h"
#include "VeltrixKit/Simulator/Simctl.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace veltrix {

// A device slot key of the project, else a simulator identifier (a UUID), else a simulator name.
SimulatorDevice resolveDevice(const std::string& name, const ProjectBundle* bundle, const Simctl& simctl);

// The title, the detail in parentheses, then one indented line per fix hint.
std::string terminalDescription(const SetupCheck& check);
std::optional<std::string> terminalHint(const SetupFix& fix);

// The runner every command starts programs through; tests put a scripted one here.
std::shared_ptr<ProcessRunner>& commandRunner();

// While one lives, the lines of the command runner about a tool still
// waited for ("Still waiting for `xcrun simctl io … screenshot` after 30 s.")
// go to the command's standard error.
class ToolWaitLines {
public:
    explicit ToolWaitLines(CommandIO& io);
    ~ToolWaitLines();
    ToolWaitLines(const ToolWaitLines&) = delete;
    ToolWaitLines& operator=(const ToolWaitLines&) = delete;

private:
    std::shared_ptr<SystemProcessRunner> runner_;  // none when a test put another kind in place
    std::function<void(const std::string&)> previous_;
};

}  // namespace veltrix
