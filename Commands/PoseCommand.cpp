#include "Commands/PoseCommand.h"

#include "Commands/SignalCancellation.h"
#include "Commands/TerminalText.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Render/Import/PoseImporter.h"
#include "VeltrixKit/Render/Poses/PoseLibrary.h"
#include "VeltrixKit/Render/Runner/RenderPaths.h"

#include <charconv>
#include <cmath>
#include <filesystem>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

const std::string cornersUsage = "--corners takes four x,y pairs: top-left, top-right, bottom-right, bottom-left.";

// Locale-free: "1.5" is one and a half under every locale.
std::optional<double> numberIn(const std::string& text) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+') ++begin;
    double value = 0;
    const auto [at, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || at != end || begin == end) return std::nullopt;
    return value;
}

fs::path sourcePath(const std::string& text) { return fs::absolute(fs::path(expandTilde(text))).lexically_normal(); }

}  // namespace

void recoverPoseFolders(const fs::path& projectRoot) {
    PoseImporter::recoverInterrupted(projectRoot / "poses", PoseImporter::leftoverAge);
    PoseImporter::recoverInterrupted(PoseLibrary::userFolder(), PoseImporter::leftoverAge);
}

CommandInfo PoseCommand::info() const {
    return {"pose",
            "List the poses a project can use, import device mockups as poses, or copy a library pose into a project.",
            ""};
}

std::vector<std::unique_ptr<Command>> PoseCommand::subcommands() {
    std::vector<std::unique_ptr<Command>> out;
    out.push_back(std::make_unique<PoseListCommand>());
    out.push_back(std::make_unique<PoseImportCommand>());
    out.push_back(std::make_unique<PoseAddCommand>());
    return out;
}

CommandInfo PoseListCommand::info() const {
    return {"list", "Every pose a project can name, and where it comes from: the project, your library, or built in.",
            "A name is looked up in that order, so the project's own pose wins, then your library's, then the built-in "
            "one."};
}

void PoseListCommand::configure(CLI::App& app) { projectOption.addTo(app); }

void PoseListCommand::run(CommandIO& io) {
    const ProjectBundle bundle = ProjectBundle::load(projectOption.project);
    recoverPoseFolders(bundle.root);
    for (const PoseLibrary::Entry& entry : PoseLibrary::all(bundle.root, PoseLibrary::userFolder())) {
        // The tab is the line's own; a folder name can't bring one in.
        io.writeOut(terminalText(entry.name) + "\t" + std::string(PoseLibrary::label(entry.source)) + "\n");
    }
}

CommandInfo PoseImportCommand::info() const {
    return {"import", "Import device mockups as poses: into the project's poses/, or into your library with --library.",
            "Takes a zip of a pose, a pose folder, a PNG device frame whose screen is see-through (most frame "
            "packs), a frame folder with its frame, mask and template.json, or a folder holding any number of "
            "them. A frame's screen is found in the picture; one it isn't sure about is refused with the reasons until "
            "you look at it (--preview) and pass "
            "--accept-doubts, or give its corners with --corners. Exits 1 when a source was skipped or a frame or "
            "pose wasn't imported; the rest are imported all the same."};
}

void PoseImportCommand::configure(CLI::App& app) {
    app.add_option("-p,--project", project, "A project.json, or the folder holding one. Not needed with --library.");
    app.add_flag("--library", library, "Into your pose library (~/.local/share/Lumeno/Poses), for every project.");
    app.add_option("sources", sources, "Files or folders to import.");
    app.add_option("--name", name, "Its name (one pose only; default: from the file or folder).");
    app.add_flag("--replace", replace, "Replace a pose of the same name; the old one goes to the Trash.");
    app.add_flag("--accept-doubts", acceptDoubts, "Import frames whose screen Veltrix isn't sure it found.");
    app.add_option("--corners", corners,
                   "One frame's screen corners in its pixels, top-left, top-right, bottom-right, bottom-left: "
                   "\"x,y x,y x,y x,y\".");
    app.add_option("--preview", preview,
                   "Write a picture of what was found (one pose) or a folder of them (several), and import nothing.");
}

void PoseImportCommand::validate() {
    if (library && project) throw ValidationError("Pass --project or --library, not both.");
    std::error_code error;
    if (!library && !project && !fs::exists(fs::symlink_status("project.json", error))) {
        throw ValidationError("Pass --project <project>, or --library to import into your pose library.");
    }
}

Points PoseImportCommand::parseCorners(const std::string& text) {
    const std::vector<std::string> points = text::splitAtAny(text, " ;");
    Points out;
    for (const std::string& point : points) {
        std::vector<double> numbers;
        for (const std::string& piece : text::splitAtAny(point, ",")) {
            if (auto value = numberIn(piece)) numbers.push_back(*value);
        }
        if (numbers.size() != 2) throw ValidationError(cornersUsage);
        out.push_back({numbers[0], numbers[1]});
    }
    if (out.size() != 4) throw ValidationError(cornersUsage);
    return out;
}

void PoseImportCommand::describe(const PoseCandidate& candidate, bool brief, CommandIO& io) {
    if (!candidate.detection) {
        if (!brief) io.log(candidate.label + ": a pose bundle");
        return;
    }
    const FrameDetection& d = *candidate.detection;
    if (!brief) {
        const QSizeF size = d.screenSize();
        const std::string list = text::joined(d.corners, " ", [](const QPointF& p) {
            return FrameDetector::number(p.x()) + "," + FrameDetector::number(p.y());
        });
        io.log(candidate.label + ": screen " + std::to_string(std::llround(size.width())) + " × " +
               std::to_string(std::llround(size.height())) + " px, corners " + list +
               (d.hasOverlay ? ", with an overlay" : ""));
    }
    for (const std::string& doubt : d.doubts) io.log("  Unsure: " + doubt);
    for (const std::string& note : d.notes) io.log("  Note: " + note);
}

void PoseImportCommand::run(CommandIO& io) {
    fs::path destination;
    if (library) {
        destination = PoseLibrary::userFolder();
    } else {
        destination = ProjectBundle::load(project.value_or(".")).root / "poses";
    }
    std::vector<fs::path> urls;
    for (const std::string& source : sources) urls.push_back(sourcePath(source));
    // Ctrl-C and SIGTERM stop the scan or the import between its poses; its staging folder goes with it.
    const SignalCancellation interrupts;
    PoseImporter importer(destination);
    importer.cancellation = interrupts.cancellation();
    std::vector<std::string> imported;
    try {
        importAll(importer, urls, destination, imported, io);
    } catch (const Cancelled&) {
        throw interrupts.stopped(imported.empty() ? "nothing was imported."
                                                  : "imported " + text::joined(imported, ", ") + ", and nothing else.");
    }
    if (interrupts.signalled() && !imported.empty()) {
        throw interrupts.stopped("imported " + text::joined(imported, ", ") +
                                 "; the last was being put in place, so it went in whole.");
    }
    if (interrupts.signalled()) throw interrupts.stopped("nothing was imported.");
}

void PoseImportCommand::importAll(PoseImporter& importer, const std::vector<fs::path>& urls,
                                  const fs::path& destination, std::vector<std::string>& imported, CommandIO& io) {
    const PoseScan scan = importer.scan(urls, false);
    for (const PoseSkip& skip : scan.skipped) io.log("Skipped " + skip.item + ": " + skip.reason);
    if (scan.candidates.empty()) throw CLIError("Nothing to import.");
    if (scan.candidates.size() >= 2 && (name || corners)) {
        throw CLIError("--name and --corners are for one pose; these hold " + std::to_string(scan.candidates.size()) +
                       ".");
    }
    std::optional<Points> given;
    if (corners) {
        given = parseCorners(*corners);
        if (!scan.candidates.front().detection) throw CLIError("--corners is for a device frame, not a pose bundle.");
        // Checked here too, so a preview never draws onto corners no import would take.
        if (!FrameDetector::makesAScreen(*given, 16)) throw CLIError("Those corners don't make a screen.");
    }

    if (preview) {
        const fs::path base(expandTilde(*preview));
        for (const PoseCandidate& candidate : scan.candidates) {
            const fs::path picture = scan.candidates.size() == 1 ? base : base / (candidate.name + ".png");
            if (picture.has_parent_path()) fs::create_directories(picture.parent_path());
            if (auto drawn = PoseImporter::previewPicture(candidate.staged, candidate.detection, given, 1200)) {
                FrameDetector::writePNG(*drawn, picture);
            }
            describe(candidate, false, io);
            io.log("  Picture: " + picture.string());
        }
        return;
    }

    // A source left out fails the command as a frame left out does, after the rest went in.
    bool missed = !scan.skipped.empty();
    for (const PoseCandidate& candidate : scan.candidates) {
        importer.cancellation.check();
        if (!candidate.isConfident() && !acceptDoubts && !given) {
            describe(candidate, false, io);
            io.log("  Not imported: check it with --preview, then pass --accept-doubts or give --corners.");
            missed = true;
            continue;
        }
        try {
            const std::string installed = importer.install(candidate, name, given, replace);
            imported.push_back(installed);
            io.log("Imported " + installed + " into " + (destination / installed).string());
            if (candidate.detection && (!candidate.detection->doubts.empty() || !candidate.detection->notes.empty())) {
                describe(candidate, true, io);
            }
        } catch (const PoseImporter::ImportError& error) {
            const bool exists = error.kind() == PoseImporter::ImportError::Kind::exists;
            io.log(candidate.label + ": " + error.description() +
                   (exists ? " Pass --replace to swap it, or --name for another name." : ""));
            missed = true;
        }
    }
    if (missed) throw CheckFailed();
}

CommandInfo PoseAddCommand::info() const {
    return {"add", "Copy poses from your library into the project's poses/, so it renders on any Mac and in CI.",
            "The Mac app does this when a template that uses a library pose is saved."};
}

void PoseAddCommand::configure(CLI::App& app) {
    projectOption.addTo(app);
    app.add_option("names", names, "Pose names in your library.");
}

void PoseAddCommand::run(CommandIO& io) {
    if (names.empty()) throw CLIError("Nothing to add: name the poses of your library to copy.");
    const ProjectBundle bundle = ProjectBundle::load(projectOption.project);
    recoverPoseFolders(bundle.root);
    const fs::path library = PoseLibrary::userFolder();
    for (const std::string& pose : names) {
        const auto found = PoseLibrary::lookup(pose, bundle.root, library);
        if (found && found->source == PoseLibrary::Source::project) {
            io.log(pose + " is in the project already.");
            continue;
        }
        if (!found || found->source != PoseLibrary::Source::library) {
            throw CLIError(pose + " isn't in your pose library (" + library.string() + ").");
        }
        PoseLibrary::copyLibraryPoses({pose}, bundle.root, library);
        io.log("Copied " + pose + " into " + (bundle.root / "poses" / pose).string());
    }
}

std::unique_ptr<Command> makePoseCommand() { return std::make_unique<PoseCommand>(); }

}  // namespace veltrix
