/*
 * Finds a cell that uses the flow, plays the flow on that cell's simulator, and hands the reached
 * screen to the recorder's link search. The outcome is packed into a report that can be written as
 * JSON. Unusable input is turned down before the simulator is touched. After that the order
 * matters: prepare, fresh start, play, read the settled screen, and only then search, because the
 * search launches the app again.
 */
#include "VeltrixKit/Recording/LinkCheck.h"

#include "VeltrixKit/Core/JsonCoding.h"
#include "VeltrixKit/Core/TextOrder.h"
#include "VeltrixKit/Recording/ElementTraits.h"
#include "VeltrixKit/Recording/FlowRecorder.h"

#include <algorithm>

namespace veltrix {

std::optional<Cell> cellUsing(const Project& project, const std::string& flow,
                              const std::optional<std::string>& device) {
    std::vector<std::string> names;
    for (const auto& [name, set] : project.sets) names.push_back(name);
    // Sorting by textLess makes the choice of cell repeatable; names that compare equal keep the
    // project's order.
    std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return textLess(a, b); });
    for (const std::string& name : names) {
        std::vector<Cell> cells;
        try {
            cells = project.cells(name, MatrixFilter{});
        } catch (const std::exception&) {
            // A set whose cells can't be worked out is passed over, so it doesn't hide a usable
            // cell in a later set.
            continue;
        }
        for (const Cell& cell : cells)
            if (cell.frame.flow == flow && (!device || cell.deviceKey == *device)) return cell;
    }
    return std::nullopt;
}

// The steps key is left out when no link was found, while tried is written even when its list is
// empty.
json::Node LinkCheck::Report::encoded() const {
    json::Node node = json::Node::object();
    node.set("device", device);
    node.set("flow", flow);
    node.set("frame", frame);
    json::encodeOptional(node, "launchArgument", launchArgument);
    json::encodeOptional(node, "note", note);
    json::encodeOptional(node, "opens", opens);
    node.set("simulator", simulator);
    if (steps) {
        json::Node list = json::Node::array();
        for (const FlowStep& step : *steps) list.push(encode(step));
        node.set("steps", std::move(list));
    }
    json::Node entries = json::Node::array();
    for (const Tried& entry : tried) {
        json::Node item = json::Node::object();
        item.set("detail", entry.detail);
        item.set("link", entry.link);
        item.set("result", entry.result);
        entries.push(std::move(item));
    }
    node.set("tried", std::move(entries));
    json::encodeOptional(node, "wholeWay", wholeWay);
    return node;
}

// The text has no newline at its end, so whoever prints it has to add one.
QByteArray LinkCheck::Report::json() const {
    return json::write(encoded(), {.pretty = true, .sortKeys = true, .escapeSlashes = false, .trailingNewline = false});
}

// Throws LinkCheckError for an unknown flow, a flow no matching cell uses, or one without a
// destination. The steps stay a reference into the bundle, which this const method doesn't change.
LinkCheck::Report LinkCheck::run(const std::string& flow, const std::optional<std::string>& deviceKey,
                                 const Cancellation& cancellation) const {
    const Project& project = bundle.project;
    const auto found = project.flows.find(flow);
    if (found == project.flows.end()) throw LinkCheckError("No flow named \"" + flow + "\"");
    const std::vector<FlowStep>& steps = found->second;
    const std::optional<Cell> cell = cellUsing(project, flow, deviceKey);
    if (!cell) {
        if (deviceKey) throw LinkCheckError("No frame on " + *deviceKey + " uses the flow " + flow);
        throw LinkCheckError("No frame uses the flow " + flow + ", so there's no device to try it on");
    }
    // findLink returns an empty finding for such a flow, which would read like a search that found
    // nothing, so it is refused here with a reason.
    if (!FlowSteps::destination(steps))
        throw LinkCheckError("The flow " + flow +
                             " has to end with a Wait For, so a link check knows which screen it reaches");

    FlowRecorder recorder(bundle, *cell, simctl, accessibility, log);
    recorder.flowClock = clock;
    const SimulatorDevice simulator = recorder.prepare(cancellation);
    recorder.freshStart(cancellation);
    const FlowPlayer player = recorder.player(FlowRecorder::flowLinkClaimTimeout);
    const auto environment = recorder.environment();
    for (const FlowStep& step : steps) {
        // Asked before each step, so a long flow can stop between two steps.
        cancellation.check();
        player.perform(step, cell->locale, environment, cancellation);
    }
    const RecordedScreen screen = recorder.settledScreen(cancellation);

    // The heading's text becomes one of the guessed paths, so volatile text is no use. Only the
    // first heading is considered; if it is unsuitable, later ones aren't tried.
    std::optional<std::string> heading;
    const auto first =
        std::find_if(screen.elements.begin(), screen.elements.end(), [](const auto& e) { return e.type == "Heading"; });
    if (first != screen.elements.end() && first->label && !ElementTraits::isVolatile(*first->label, true))
        heading = first->label;

    // Just the final screen was read during the play, so there is none to pass for the moment
    // before the last tap.
    const LinkFinding finding = recorder.findLink(steps, heading, {screen.elements, std::nullopt}, {}, cancellation);
    // This value is for the report: the project's own setting wins, and otherwise it is inferred
    // from the flows. The search asks the recorder for its argument separately.
    std::optional<std::string> launchArgument = project.links ? project.links->launchArgument : std::nullopt;
    if (!launchArgument) launchArgument = LinkGuesser::inferredLaunchArgument(project.flows);
    // Closing the app is only tidying up, so a failure doesn't cost the report. Cancelled is
    // caught first to keep the general handler from swallowing it.
    try {
        simctl.terminate(simulator.udid, project.app.bundleID, cancellation);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {}

    // The four strings are filled by position, so reordering the fields of Report would mix them
    // up without an error.
    Report report{flow, cell->frame.name, cell->deviceKey, simulator.name};
    report.opens = finding.link;
    report.steps = finding.steps;
    // Set only along with a link, so false means a link to the screen before the last tap, not an
    // empty search.
    if (finding.link) report.wholeWay = finding.wholeWay;
    for (const auto& [link, outcome] : finding.tried) report.tried.push_back({link, outcome.code(), outcome.label()});
    report.launchArgument = launchArgument;
    if (finding.metOpenPrompt()) report.note = std::string(openPromptNote);
    return report;
}

}  // namespace veltrix
