#include "Commands/StatusCommand.h"

#include "Commands/DeviceResolution.h"
#include "Commands/TerminalText.h"
#include "VeltrixKit/Core/NumberText.h"
#include "VeltrixKit/Preflight/Preflight.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Records/AccessibilityText.h"
#include "VeltrixKit/Records/CaptureStatus.h"
#include "VeltrixKit/Records/EnvironmentFacts.h"
#include "VeltrixKit/Records/FreshnessChecker.h"
#include "VeltrixKit/Records/InterruptedSave.h"
#include "VeltrixKit/Records/OutOfDateReason.h"
#include "VeltrixKit/Records/RunLease.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixKit/Simulator/Simctl.h"
#include "VeltrixKit/Simulator/SimulatorApps.h"

#include <QDateTime>
#include <QFileInfo>

#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace veltrix {

namespace {

constexpr std::size_t labelWidth = 13;  // "never settled"

// A problem's detail text: its sentence, then the element that shows it.
std::string problemLine(const PreflightProblem& problem) {
    return problem.element ? problem.sentence + " (" + problem.element->line() + ")" : problem.sentence;
}

std::string labelled(std::string label, const std::string& id) {
    if (label.size() < labelWidth) label.append(labelWidth - label.size(), ' ');
    return label + " " + id;
}

std::string labelOf(const CellRecord& record, bool hasProblems, bool hasReasons) {
    switch (captureStatus(record.status, hasProblems, hasReasons)) {
    case CaptureStatus::failed: return "failed";
    case CaptureStatus::signedOut: return "signed out";
    case CaptureStatus::unsettled: return "never settled";
    case CaptureStatus::needsReview: return "needs review";
    case CaptureStatus::outOfDate: return "out of date";
    case CaptureStatus::captured: break;
    }
    return "captured";
}

// When a run of the set is at work: the second its lease was taken.
std::optional<QDateTime> runningSince(const std::string& set, const std::filesystem::path& outputRoot) {
    if (!RunLease::isHeld(set, outputRoot)) return std::nullopt;
    const QDateTime taken =
        QFileInfo(QString::fromStdString(RunLease::leaseFile(set, outputRoot).string())).lastModified().toUTC();
    return taken.addMSecs(-taken.time().msec());
}

// The record a working run wrote ahead of the picture it is replacing now:
// that cell is being captured, not a failure.
bool beingCaptured(const CellRecord& record, const std::optional<QDateTime>& runSince) {
    return runSince && record.status == CellRecord::Status::failed &&
           record.error == std::string(CellRecord::interruptedSentence) && record.capturedAt >= *runSince;
}

void printDetails(CommandIO& io, const CellRecord& record, const std::vector<PreflightProblem>& problems,
                  const std::vector<OutOfDateReason>& reasons) {
    const std::string indent = "    ";
    // Everything below quotes the manifest or the app; one line each.
    if (record.error) io.print(indent + terminalText(*record.error));
    if (record.failure) {
        if (auto wait = std::get_if<FailureReason::ElementWait>(&record.failure->value)) {
            for (const ClosestMatch& match : wait->failure.closest) {
                io.print(indent + "closest: " +
                         terminalText(AccessibilityText::line(match.type, match.label, match.value, match.identifier) +
                                      ": " + match.explanation()));
            }
        }
    }
    if (record.settle && record.settle->changedRegion) {
        const UnitRect& region = *record.settle->changedRegion;
        io.print(indent + "kept changing at x " + StatusCommand::percent(region.x) + ", y " +
                 StatusCommand::percent(region.y) + ", " + StatusCommand::percent(region.width) + " × " +
                 StatusCommand::percent(region.height) + " of the screen");
    }
    if (record.signedOut && record.signedOut->secureField) {
        const auto& field = *record.signedOut->secureField;
        io.print(indent + "sign-in field: " +
                 terminalText(AccessibilityText::line(field.type, field.label, std::nullopt, field.identifier)) +
                 " (secure)");
    }
    if (auto hint = record.terminalHint()) io.print(indent + terminalText(*hint));
    for (const PreflightProblem& problem : problems) io.print(indent + terminalText(problemLine(problem)));
    for (const OutOfDateReason& reason : reasons) io.print(indent + terminalText(reason.explanation()));
}

}  // namespace

CommandInfo StatusCommand::info() const {
    return {"status", "Say how each capture in a set stands, and whether it's out of date.",
            "Exits 1 if any capture isn't current and successful."};
}

void StatusCommand::configure(CLI::App& app) {
    projectOption.addTo(app);
    app.add_option("-s,--set", set, "The set to look at. Optional when the project has only one.");
}

std::string StatusCommand::percent(double fraction) {
    // round() takes halves away from zero; adding 0.0 turns -0 into 0.
    return fixedText(std::round(fraction * 100) + 0.0, 0) + "%";
}

void StatusCommand::run(CommandIO& io) {
    ProjectBundle bundle = ProjectBundle::load(projectOption.project);
    // Half moved, its captures would count as missing: say why instead.
    if (InterruptedSave::isInterrupted(bundle.root)) throw CLIError(InterruptedSave::interruptedSentence());
    const std::string name = setName(set, bundle.project);
    // The matrix refuses a set the project lacks, so the manifest path below is
    // only ever built from a set name the project defines.
    const std::vector<Cell> cells = bundle.project.cells(name, MatrixFilter{});
    const std::filesystem::path outputRoot = bundle.outputRoot();
    const RunManifest manifest = RunManifest::load(RunManifest::file(outputRoot, name), name);

    const EnvironmentFacts facts = EnvironmentFacts::read(bundle, Simctl(commandRunner()), SimulatorApps::forUser());
    FreshnessChecker checker(bundle.project, facts, QDateTime::currentDateTimeUtc(), outputRoot);
    const PreflightReport preflight = Preflight{bundle}.check(name, manifest.cells);

    std::map<std::string, const CellRecord*> records;
    for (const CellRecord& record : manifest.cells) records.emplace(record.id, &record);  // the first of an id counts
    // Each record's problems in the report's order, gathered in one pass.
    std::map<std::string, std::vector<PreflightProblem>, std::less<>> problems;
    for (const PreflightProblem& problem : preflight.problems) problems[problem.capture].push_back(problem);

    const std::optional<QDateTime> runSince = runningSince(name, outputRoot);
    std::size_t current = 0;
    std::set<std::string> devices;
    for (const Cell& cell : cells) {
        devices.insert(cell.deviceKey);
        const std::string id = cell.id();
        auto found = records.find(id);
        if (found == records.end()) {
            io.print(labelled("not captured", id));
            continue;
        }
        const CellRecord& record = *found->second;
        if (!record.outputsExist(outputRoot)) {
            io.print(labelled("file missing", terminalText(record.id)));
            continue;
        }
        if (beingCaptured(record, runSince)) {
            io.print(labelled("capturing", terminalText(record.id)));
            io.print("    being captured now, by a run in Terminal or another window");
            continue;
        }
        const std::vector<OutOfDateReason> reasons = outOfDateReasons(checker, record, name);
        static const std::vector<PreflightProblem> none;
        const auto listed = problems.find(record.id);
        const std::vector<PreflightProblem>& recordProblems = listed == problems.end() ? none : listed->second;
        const std::string label = labelOf(record, !recordProblems.empty(), !reasons.empty());
        if (label == "captured") ++current;
        io.print(labelled(label, terminalText(record.id)));
        printDetails(io, record, recordProblems, reasons);
    }
    io.print(std::to_string(current) + " of " + std::to_string(cells.size()) + " current and captured.");
    // A run at work may still replace any of them: no gate passes meanwhile.
    if (runSince)
        io.print(name +
                 " is being captured now, by a run in Terminal or another window; its captures may still "
                 "change, so ask again when it's finished.");

    // Byte order of UTF-8 is code-point order, which std::set keeps.
    std::string unread;
    for (const std::string& device : devices) {
        auto installed = facts.installed.find(device);
        if (installed == facts.installed.end() || (!installed->second.version && !installed->second.build)) {
            unread += (unread.empty() ? "" : ", ") + device;
        }
    }
    if (!unread.empty()) {
        io.print("Couldn't read the installed app for " + unread +
                 ", so its version wasn't compared. `veltrix check` says why.");
    }
    if (!unread.empty() || current != cells.size() || runSince) throw CheckFailed();
}

std::unique_ptr<Command> makeStatusCommand() { return std::make_unique<StatusCommand>(); }

}  // namespace veltrix
