/*
 * Turns a finished setup check into words and answers questions about the whole report. Each row's
 * id, title and detail come from visiting its variant kind, with the result choosing between the
 * wordings, so no text is stored in the row. The report functions only read: problems picks the
 * failed rows, scoped copies the report down to the devices and flows of some cells, and
 * runnableDevices subtracts the devices that problems blocks. Narrowing with scoped before asking
 * runnableDevices keeps a fault in an unrelated slot or flow from counting.
 */
#include "VeltrixKit/Simulator/Setup.h"

#include "VeltrixKit/Core/Overloaded.h"
#include "VeltrixKit/Core/Text.h"

#include <algorithm>
#include <set>

namespace veltrix {

SetupFixError SetupFixError::notABuild(std::string name) { return {Case::notABuild, name + " isn't an app build."}; }
// The found identifier comes first and the expected one second; both are strings, so swapping them
// compiles and yields a sentence that blames the wrong app.
SetupFixError SetupFixError::wrongApp(std::string found, std::string expected) {
    return {Case::wrongApp, "That build is " + found + ", and this project captures " + expected + "."};
}
SetupFixError SetupFixError::notForSimulator(std::string name) {
    return {Case::notForSimulator, name + " wasn't built for the simulator."};
}

// An empty flow gives false, so it doesn't call for the reader.
bool readsScreen(const std::vector<FlowStep>& steps) {
    return std::any_of(steps.begin(), steps.end(), [](const FlowStep& step) { return step.readsTheScreen(); });
}

// Built from the kind alone, not from the result, so a row keeps its id when it goes from failed
// to passed. The suffix separates rows of the same kind: slot phone gives simulator-phone and
// app-phone, and two failed inspections differ by task.
std::string SetupCheck::id() const {
    return std::visit(Overloaded{
                          [](const Xcode&) -> std::string { return "xcode"; },
                          [](const Runtime& k) -> std::string { return "runtime-" + k.runtime; },
                          [](const AccessibilityReader&) -> std::string { return "reader"; },
                          [](const Simulator& k) -> std::string { return "simulator-" + k.device; },
                          [](const App& k) -> std::string { return "app-" + k.device; },
                          [](const InspectionFailed& k) -> std::string { return "inspection-" + k.task; },
                          [](const Licence&) -> std::string { return "licence"; },
                      },
                      kind);
}

std::string SetupCheck::title() const {
    bool passed = result == Result::passed;
    // Most kinds know two wordings, passed or not, so a notChecked row would read as failed. Only
    // App tests for notChecked itself, and it is the one kind SetupChecker gives that result.
    return std::visit(
        Overloaded{
            [&](const Xcode& k) -> std::string { return passed ? k.version.value_or("Xcode") : "No Xcode selected"; },
            [&](const Runtime& k) -> std::string {
                return passed ? k.runtime + " runtime" : k.runtime + " isn't installed";
            },
            [&](const AccessibilityReader&) -> std::string { return passed ? "AXe" : "AXe isn't installed"; },
            [&](const Simulator& k) -> std::string {
                if (passed) return k.name;
                // Has to come before the count: a shared row carries matches = 1, and the next
                // line would report that as no simulator of that name. Past both tests, 2 or more
                // is left, as in "2 simulators are named iPhone 16".
                if (k.sharedWith) return k.name + " is already " + *k.sharedWith + "'s simulator";
                if (k.matches < 2) return "No simulator named " + k.name;
                return std::to_string(k.matches) + " simulators are named " + k.name;
            },
            [&](const App& k) -> std::string {
                std::string simulator = k.simulator.value_or("its simulator");
                if (result == Result::notChecked) return "App installed";
                return passed ? k.appName + " on " + simulator : k.appName + " isn't installed on " + simulator;
            },
            [](const InspectionFailed& k) -> std::string { return "Couldn't " + k.task; },
            [&](const Licence&) -> std::string {
                return passed ? "Xcode licence accepted" : "Accept the Xcode licence first";
            },
        },
        kind);
}

std::string SetupCheck::detail() const {
    bool passed = result == Result::passed;
    return std::visit(
        Overloaded{
            [&](const Xcode& k) -> std::string { return passed ? k.path.value_or("") : "xcode-select -p"; },
            [&](const Runtime&) -> std::string { return (passed ? "Used by " : "Needed by ") + text::listed(devices); },
            [](const AccessibilityReader& k) -> std::string {
                auto n = k.flows.size();
                return "Needed by " + text::counted(n, "flow") + " with Wait For and Tap";
            },
            [&](const Simulator&) -> std::string { return "Needed by " + text::listed(devices); },
            [&](const App&) -> std::string {
                // Named, or a large project's unchecked rows all read alike.
                if (result == Result::notChecked)
                    return "Needed by " + text::listed(devices) + "; checked once simulator setup can be verified";
                return "Needed by " + text::listed(devices);
            },
            [](const InspectionFailed& k) -> std::string { return k.message; },
            [](const Licence&) -> std::string { return "xcodebuild -license check"; },
        },
        kind);
}

// A notChecked row isn't a problem by itself, so it neither blocks a device nor makes isReady
// false; the failed row that kept it from being checked does that.
std::vector<SetupCheck> SetupReport::problems() const {
    std::vector<SetupCheck> out;
    for (const auto& check : checks)
        if (check.result == SetupCheck::Result::failed) out.push_back(check);
    return out;
}

// Collects the slot keys of the cells and those of their flows that read the screen, then filters
// row by row in the original order. A cell whose flow the project doesn't hold still counts for
// its device.
SetupReport SetupReport::scoped(const std::vector<Cell>& cells, const Project& project) const {
    std::set<std::string> deviceKeys, readingFlows;
    for (const auto& cell : cells) {
        deviceKeys.insert(cell.deviceKey);
        auto flow = project.flows.find(cell.frame.flow);
        if (flow != project.flows.end() && readsScreen(flow->second)) readingFlows.insert(cell.frame.flow);
    }
    SetupReport out;
    for (const auto& check : checks) {
        if (std::holds_alternative<SetupCheck::AccessibilityReader>(check.kind)) {
            // The reader row goes by flows, not devices: it is dropped when none of these cells
            // needs the reader, and otherwise lists only their flows. It has to be handled before
            // the test for empty devices below, which would keep it unchanged.
            if (readingFlows.empty()) continue;
            SetupCheck row = check;
            row.kind = SetupCheck::AccessibilityReader{{readingFlows.begin(), readingFlows.end()}};
            out.checks.push_back(row);
            continue;
        }
        // No devices means the row is about the whole Mac, so it concerns every cell.
        if (check.devices.empty()) {
            out.checks.push_back(check);
            continue;
        }
        SetupCheck row = check;
        // Checked for emptiness only after trimming: a row for slots a and b, scoped to b, stays
        // with b alone, while a row for a only disappears. Left with an empty list it would read
        // as a row for the whole Mac.
        std::erase_if(row.devices, [&](const std::string& key) { return !deviceKeys.contains(key); });
        if (!row.devices.empty()) out.checks.push_back(row);
    }
    return out;
}

std::vector<std::string> SetupReport::runnableDevices(const std::vector<std::string>& keys) const {
    auto failed = problems();
    std::set<std::string> blocked;
    for (const auto& problem : failed) {
        // A failure tied to no device, such as a missing Xcode or reader, blocks every key.
        if (problem.devices.empty()) return {};
        blocked.insert(problem.devices.begin(), problem.devices.end());
    }
    std::vector<std::string> out;
    for (const auto& key : keys)
        if (!blocked.contains(key)) out.push_back(key);
    return out;
}

}  // namespace veltrix
