#include "Commands/DeviceResolution.h"

#include "Commands/ShellText.h"
#include "VeltrixKit/Core/Overloaded.h"
#include "VeltrixKit/Simulator/SetupChecker.h"

#include <QUuid>

#include <utility>

namespace veltrix {

SimulatorDevice resolveDevice(const std::string& name, const ProjectBundle* bundle, const Simctl& simctl) {
    if (bundle)
        if (auto slot = bundle->project.devices.find(name); slot != bundle->project.devices.end())
            return simctl.resolve(slot->second, name);
    DeviceSlot slot;
    if (!QUuid::fromString(QString::fromStdString(name)).isNull() && name.size() == 36)
        slot.udid = name;
    else
        slot.simulator = name;
    return simctl.resolve(slot, name);
}

std::optional<std::string> terminalHint(const SetupFix& fix) {
    return std::visit(
        Overloaded{
            [](const SetupFix::CopyCommand& f) { return "Run: " + f.command; },
            [](const SetupFix::CreateSimulator& f) {
                return "Run: xcrun simctl create " + shellQuoted(f.name) + " " + f.deviceType.identifier + " " +
                       f.runtime.identifier;
            },
            [](const SetupFix::ChooseSimulator& f) {
                return "Or change devices." + f.device + " in project.json (`veltrix devices` lists them).";
            },
            [](const SetupFix::InstallBuild& f) {
                return "Run: xcrun simctl bootstatus " + f.udid + " -b && xcrun simctl install " + f.udid +
                       " <path to the .app>";
            },
            [](const SetupFix::OpenXcodeDownload&) { return "Get Xcode: " + std::string(SetupChecker::xcodeDownload); },
            [](const SetupFix::OpenXcodeComponents&) {
                return std::string("Install it from Xcode › Settings › Components.");
            },
        },
        fix.value);
}

std::string terminalDescription(const SetupCheck& check) {
    std::string text = check.title();
    if (auto detail = check.detail(); !detail.empty()) text += " (" + detail + ")";
    for (const auto& fix : check.fixes)
        if (auto hint = terminalHint(fix)) text += "\n    " + *hint;
    return text;
}

std::shared_ptr<ProcessRunner>& commandRunner() {
    static std::shared_ptr<ProcessRunner> runner = std::make_shared<SystemProcessRunner>();
    return runner;
}

ToolWaitLines::ToolWaitLines(CommandIO& io) : runner_(std::dynamic_pointer_cast<SystemProcessRunner>(commandRunner())) {
    if (!runner_) return;
    previous_ = std::exchange(runner_->onWaiting, [&io](const std::string& line) { io.log(line); });
}

ToolWaitLines::~ToolWaitLines() {
    if (runner_) runner_->onWaiting = std::move(previous_);
}

}  // namespace veltrix
