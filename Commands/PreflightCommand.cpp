#include "Commands/PreflightCommand.h"

#include "Commands/ProblemText.h"
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Preflight/Preflight.h"
#include "VeltrixKit/Project/ProjectBundle.h"

#include <algorithm>

namespace veltrix {

namespace {

constexpr json::WriteOptions reportOptions{
    .pretty = true, .sortKeys = true, .escapeSlashes = false, .trailingNewline = false};

json::Node problemList(const std::vector<PreflightProblem>& problems) {
    json::Node list = json::Node::array();
    for (const PreflightProblem& problem : problems) list.push(encode(problem));
    return list;
}

}  // namespace

CommandInfo PreflightCommand::info() const {
    return {"preflight",
            "Check a set's captures for data that mustn't ship: placeholder and test text, numbers and dates that "
            "can't be right, untranslated screens, status bars that differ.",
            "Reads what the captures saved, never a simulator. Configure it under \"preflight\" in project.json. "
            "Exits 1 if anything isn't ignored, so it works as a CI gate."};
}

void PreflightCommand::configure(CLI::App& app) {
    projectOption.addTo(app);
    app.add_option("-s,--set", set, "The set to check. Optional when the project has only one.");
    app.add_flag("--json", json, "Print the report as JSON.");
    app.add_flag("--ignore-entries", ignoreEntriesOnly,
                 "Print an ignore entry for each problem, ready for preflight.ignore in project.json.");
}

std::string PreflightCommand::jsonReport(const std::string& setName, const PreflightReport& report) {
    json::Node output = json::Node::object();
    output.set("set", setName);
    output.set("checked", report.checked);
    output.set("problems", problemList(report.problems));
    output.set("ignored", problemList(report.ignored));
    json::Node unchecked = json::Node::array();
    for (const std::string& id : report.unchecked) unchecked.push(id);
    output.set("unchecked", std::move(unchecked));
    return json::write(output, reportOptions).toStdString();
}

std::string PreflightCommand::ignoreEntries(const PreflightReport& report) {
    std::vector<PreflightIgnore> kept;
    for (const PreflightProblem& problem : report.problems) {
        PreflightIgnore entry = problem.ignoreEntry();
        if (std::find(kept.begin(), kept.end(), entry) == kept.end()) kept.push_back(std::move(entry));
    }
    json::Node list = json::Node::array();
    for (const PreflightIgnore& entry : kept) list.push(encode(entry));
    return json::write(list, reportOptions).toStdString();
}

std::string PreflightCommand::summary(const PreflightReport& report) {
    std::string out;
    const std::string checked = std::to_string(report.checked);
    const std::size_t pictureless = report.withoutPicture.size();
    if (report.passed() && pictureless > 0)
        out += "No problems in " + std::to_string(report.checked - static_cast<int>(pictureless)) + " of " + checked +
               " captures.";
    else if (report.passed())
        out += "No problems in " + checked + " captures.";
    else
        out += text::counted(report.problems.size(), "problem") + " in " +
               std::to_string(report.capturesWithProblems().size()) + " of " + checked + " captures.";
    if (!report.ignored.empty()) out += " " + std::to_string(report.ignored.size()) + " ignored.";
    if (pictureless > 0)
        out += "\n" + text::counted(pictureless, "capture has", "captures have") +
               " no picture on disk, so nothing of " + (pictureless == 1 ? "it" : "them") +
               " was checked. Capture again to check " + (pictureless == 1 ? "it." : "them.");
    if (const std::size_t treeless = report.unchecked.size() - pictureless; treeless > 0) {
        const bool one = treeless == 1;
        out += "\n" + text::counted(treeless, "capture has", "captures have") +
               " no saved accessibility tree, so only " + (one ? "its" : "their") +
               " status bar was checked. Capture again to check the rest.";
    }
    return out;
}

void PreflightCommand::run(CommandIO& io) {
    const ProjectBundle bundle = ProjectBundle::load(projectOption.project);
    const std::string chosen = setName(set, bundle.project);
    const PreflightReport report = Preflight{bundle}.check(chosen);
    if (json) {
        io.writeOut(jsonReport(chosen, report) + "\n");  // JSON as written, never escaped for a terminal
    } else if (ignoreEntriesOnly) {
        io.writeOut(ignoreEntries(report) + "\n");
    } else {
        // One write per problem, then the summary.
        for (const PreflightProblem& problem : report.problems) io.print(terminalDescription(problem));
        io.print(summary(report));
    }
    // A capture whose picture went is nothing to ship, so the check fails.
    if (!report.passedWhole()) throw CheckFailed();
}

std::unique_ptr<Command> makePreflightCommand() { return std::make_unique<PreflightCommand>(); }

}  // namespace veltrix
