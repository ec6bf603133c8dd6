#include "Commands/ExportCommand.h"

#include "Commands/CommandGate.h"
#include "Commands/ProblemText.h"
#include "Commands/SignalCancellation.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Core/TextOrder.h"
#include "VeltrixKit/Export/ExportJob.h"
#include "VeltrixKit/Preflight/PreflightProblem.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Render/Runner/RenderPaths.h"
#include "VeltrixKit/Render/Runner/RenderRunner.h"

#include <QString>

#include <algorithm>
#include <set>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> distinctSorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end(), textLess);
    texts.erase(
        std::unique(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return compareText(a, b) == 0; }),
        texts.end());
    return texts;
}

// Folders (or other non-files) the user put where the previous export's
// pictures were: never removed, so named.
std::string keptLine(const std::vector<std::string>& kept) {
    const bool one = kept.size() == 1;
    return "Left " + std::to_string(kept.size()) + " in place where the previous export wrote " +
           (one ? "a picture, since it isn't a file" : "pictures, since they aren't files") +
           " now: " + text::joined(kept, ", ") + ".";
}

}  // namespace

CommandInfo ExportCommand::info() const {
    return {"export", "Write a set's images in fastlane's deliver layout or Copperleaf's linked-folder layout.",
            "With --template, exports that template's framed images; without, the plain captures. --format fastlane "
            "(default) writes <locale>/<device>-NN-<frame>.png; --format copperleaf writes "
            "<locale>/<Copperleaf device>/<frame>-NN.png, the layout Copperleaf's linked folder matches by device. "
            "Every image is checked against App Store Connect's sizes and rules first."};
}

void ExportCommand::configure(CLI::App& app) {
    projectOption.addTo(app);
    app.add_option("-s,--set", set, "The set to export. Optional when the project has only one.");
    app.add_option("-t,--template", templateName,
                   "Export this template's framed images instead of the plain captures.");
    app.add_option("--appearance", appearance, "Which appearance to export, when the set has more than one.");
    app.add_option("--to", destination, "Destination folder, e.g. fastlane/screenshots.")->required();
    app.add_option("--format", format, "fastlane or copperleaf.")->capture_default_str();
    app.add_flag("--ignore-preflight", ignorePreflight,
                 "Export even with preflight problems in the images. To let one through for good, ignore it in "
                 "project.json.");
}

std::string ExportCommand::resultLine(const std::vector<std::string>& locales, const std::vector<std::string>& devices,
                                      const std::vector<std::string>& copperleafFolders, std::size_t written,
                                      const std::string& destination) {
    std::string line = "Exported " + std::to_string(written) + " screenshots (" +
                       text::joined(distinctSorted(locales), ", ") + "; " +
                       text::joined(distinctSorted(devices), ", ") + ")";
    if (!copperleafFolders.empty())
        line += " in Copperleaf's layout (" + text::joined(distinctSorted(copperleafFolders), ", ") + ")";
    return line + " to " + destination;
}

void ExportCommand::run(CommandIO& io) {
    // Ctrl-C and SIGTERM stop the export before its swap (its staging goes) or let the swap finish.
    const SignalCancellation interrupts;
    const fs::path folder = ExportJob::folder(expandTilde(destination));
    ExportWriter::Summary summary;
    try {
        summary = write(io, folder, interrupts.cancellation());
    } catch (const Cancelled&) {
        throw interrupts.stopped("nothing was exported, and " + folder.string() + " is as it was.");
    }
    if (interrupts.signalled()) {
        throw interrupts.stopped("the export was being swapped in, so it was finished: all " +
                                 std::to_string(summary.written.size()) + " are in " + folder.string() + ".");
    }
}

ExportWriter::Summary ExportCommand::write(CommandIO& io, const fs::path& folder, const Cancellation& cancellation) {
    const ProjectBundle bundle = ProjectBundle::load(projectOption.project);
    const std::string name = setName(set, bundle.project);
    std::optional<fs::path> templateFile;
    if (templateName) templateFile = RenderRunner::loadTemplate(*templateName, bundle).second;

    std::optional<Appearance> look;
    if (appearance) {
        look = appearanceFromRawValue(*appearance);
        if (!look) throw ValidationError("--appearance must be light or dark");
    }
    const auto layout = exportLayoutFromRawValue(QString::fromStdString(format).toLower().toStdString());
    if (!layout) throw ValidationError("--format must be fastlane or copperleaf");

    ExportJob job(bundle, *layout, name, templateFile, look);
    job.checksPreflight = !ignorePreflight;
    // The writer runs the App Store checks just before it writes.
    const ExportJob::Check check = job.check(cancellation, ExportJob::Pictures::leftToWriting);
    if (check.listingFailure) std::rethrow_exception(check.listingFailure);
    if (check.rendersAreOld) {
        throw VeltrixError::exportFailed(
            {"The template or its captures changed after the last render. Run `veltrix render` again first."});
    }
    if (check.preflightFailure) std::rethrow_exception(check.preflightFailure);
    if (check.preflight && !check.preflight->empty()) {
        const std::vector<PreflightProblem>& problems = *check.preflight;
        for (const PreflightProblem& problem : problems) io.log(terminalDescription(problem));
        throw CLIError("Nothing was exported: preflight found " + text::counted(problems.size(), "problem") +
                       ". Fix and capture again, or add each to preflight.ignore in project.json (`veltrix "
                       "preflight --ignore-entries` prints them); --ignore-preflight exports anyway.");
    }

    if (adjustWriter) adjustWriter(job.writer, cancellation);
    ExportWriter::Summary summary = job.write(check, folder, cancellation);

    std::vector<std::string> locales, devices, folders;
    for (const ExportItem& item : check.items) {
        locales.push_back(item.locale);
        devices.push_back(item.device);
        if (item.deviceFolder) folders.push_back(*item.deviceFolder);
    }
    io.log(resultLine(locales, devices, folders, summary.written.size(), folder.string()));
    if (!summary.removed.empty()) {
        io.log("Removed " + std::to_string(summary.removed.size()) + " left over from the previous export.");
    }
    if (!summary.kept.empty()) io.log(keptLine(summary.kept));
    CommandGate::report(ProductEvent::ownAppExportCompleted, bundle, CommandEnvironment::current());
    return summary;
}

std::unique_ptr<Command> makeExportCommand() { return std::make_unique<ExportCommand>(); }

}  // namespace veltrix
