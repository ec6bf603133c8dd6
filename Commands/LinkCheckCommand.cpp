#include "Commands/LinkCheckCommand.h"

#include "Commands/DeviceResolution.h"
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Recording/LinkCheck.h"

namespace veltrix {

namespace {

std::string textReport(const LinkCheck::Report& report) {
    std::string out = report.flow + " on " + report.device + " (" + report.simulator + "):\n";
    for (const auto& entry : report.tried)
        out += std::string("  ") + (entry.result == "opens" ? "\u2713" : "\u2717") + " " + entry.link + ": " +
               entry.detail + "\n";
    if (report.tried.empty()) out += "  No link to try: nothing the flow taps or shows suggests one.\n";
    if (report.opens) {
        out += *report.opens + (report.wholeWay.value_or(true)
                                    ? " opens this screen directly. In place of the flow's steps:\n"
                                    : " opens the screen before the last tap. The flow with it:\n");
        if (report.steps)
            for (const FlowStep& step : *report.steps)
                out += "  " + json::write(encode(step), {.pretty = false, .sortKeys = true}).toStdString() + "\n";
    } else {
        out += "No link opens this screen; the taps stay.\n";
    }
    if (report.note) out += *report.note + "\n";
    out.pop_back();
    return out;
}

}  // namespace

CommandInfo LinkCheckCommand::info() const {
    return {"link-check", "Find a deep link that opens the screen a flow reaches by tapping.",
            "Plays the flow once to see where it gets (it must end with a Wait For), then tries links guessed from "
            "the project's other links, the app's URL schemes and link domains, and what the flow taps, each from "
            "a fresh launch, stopping at the first that lands on the same screen. If none does, it looks for a link "
            "to the screen before the last tap, which then stays. Links are passed as links.launchArgument says, "
            "else opened with openURL. Exits 1 if no link opens the screen."};
}

void LinkCheckCommand::configure(CLI::App& app) {
    projectOption.addTo(app);
    app.add_option("--flow", flow, "The flow to find a link for.")->required();
    app.add_option("--device", device,
                   "The device slot to try it on. Default: the first frame using the flow's first device.");
    app.add_flag("--json", json, "Print the report as JSON.");
}

void LinkCheckCommand::run(CommandIO& io) {
    ProjectBundle bundle = ProjectBundle::load(projectOption.project);
    auto log = json ? std::function<void(const std::string&)>([](const std::string&) {})
                    : std::function<void(const std::string&)>([&io](const std::string& line) { io.log(line); });
    const LinkCheck check{std::move(bundle), Simctl(commandRunner()), nullptr, std::move(log)};
    const LinkCheck::Report report = check.run(flow, device);
    io.print(json ? report.json().toStdString() : textReport(report));
    if (!report.opens) throw CheckFailed();
}

std::unique_ptr<Command> makeLinkCheckCommand() { return std::make_unique<LinkCheckCommand>(); }

}  // namespace veltrix
