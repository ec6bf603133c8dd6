#include "Commands/RenderCommand.h"

#include "Commands/PoseCommand.h"
#include "Commands/ShellText.h"
#include "Commands/SignalCancellation.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Render/Poses/PoseLibrary.h"
#include "VeltrixKit/Render/Runner/RenderRunner.h"

#include <algorithm>

namespace veltrix {

CommandInfo RenderCommand::info() const {
    return {"render", "Frame a set's captures with a template: background, caption and device mockup.", ""};
}

void RenderCommand::configure(CLI::App& app) {
    projectOption.addTo(app);
    app.add_option("-s,--set", set, "The set to render. Optional when the project has only one.");
    app.add_option("-t,--template", templateName, "A template name under templates/, or a path to a template file.")
        ->required();
    app.add_option("--frame", frames, "Only this frame. Repeatable.")->allow_extra_args(false);
    app.add_option("--locale", locales, "Only this locale. Repeatable.")->allow_extra_args(false);
    app.add_option("--device", devices, "Only this device slot. Repeatable.")->allow_extra_args(false);
}

std::optional<std::string> RenderCommand::libraryOnlyWarning(const std::vector<std::string>& names,
                                                             const std::string& projectArgument) {
    if (names.empty()) return std::nullopt;
    const std::string pronoun = names.size() == 1 ? "it" : "them";
    const std::string listed = text::joined(names, ", ");
    const std::string spaced = text::joined(names, " ", shellWord);
    // The command is there to be pasted into a shell, so its words are quoted as one needs.
    return "Using " + listed + " from your pose library, not the project: another Mac or CI won't have " + pronoun +
           ". `veltrix pose add " + spaced + " -p " + shellWord(projectArgument) + "` copies " + pronoun + " in.";
}

void RenderCommand::run(CommandIO& io) {
    ProjectBundle bundle = ProjectBundle::load(projectOption.project);
    const std::string name = setName(set, bundle.project);
    auto [tmpl, templateFile] = RenderRunner::loadTemplate(templateName, bundle);

    MatrixFilter filter;
    filter.frames.insert(frames.begin(), frames.end());
    filter.locales.insert(locales.begin(), locales.end());
    filter.devices.insert(devices.begin(), devices.end());
    recoverPoseFolders(bundle.root);

    const std::filesystem::path library = PoseLibrary::userFolder();
    std::vector<std::string> libraryOnly;
    for (const std::string& pose : PoseLibrary::names(tmpl)) {
        auto found = PoseLibrary::lookup(pose, bundle.root, library);
        if (found && found->source == PoseLibrary::Source::library) libraryOnly.push_back(pose);
    }
    std::sort(libraryOnly.begin(), libraryOnly.end());
    if (auto warning = libraryOnlyWarning(libraryOnly, projectOption.project)) io.log(*warning);

    const std::string folder = RenderRunner::framedFolder(name, templateFile);
    io.log("Rendering set " + name + " with " + templateFile.filename().string() + " into " +
           (bundle.outputRoot() / folder).string());
    // Ctrl-C and SIGTERM stop the drawing, whose waiting pictures go; once
    // they are being moved into place the render finishes.
    const SignalCancellation interrupts;
    RenderRunner runner{bundle, tmpl, templateFile, [&io](const std::string& line) { io.log(line); }};
    runner.cancellation = interrupts.cancellation();
    RenderSummary summary;
    try {
        summary = runner.run(name, filter);
    } catch (const Cancelled&) {
        throw interrupts.stopped("nothing was rendered, and " + (bundle.outputRoot() / folder).string() +
                                 " is as it was.");
    }
    io.log("");
    io.log(std::to_string(summary.rendered()) + " rendered, " + std::to_string(summary.failed()) + " failed" +
           (summary.kept > 0 ? ", " + std::to_string(summary.kept) + " left as they were" : std::string()) +
           ". Manifest: " + summary.manifest.string());
    if (interrupts.signalled())
        throw interrupts.stopped("its pictures were being moved into place, so the render was finished.");
    if (summary.failed() > 0 || summary.kept > 0) throw CheckFailed();
}

std::unique_ptr<Command> makeRenderCommand() { return std::make_unique<RenderCommand>(); }

}  // namespace veltrix
