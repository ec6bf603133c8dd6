// The one table of the tool's commands. A command built in its own file is
// made by its own maker, whose file holds its help. A planned one keeps its
// spec here until the build finds its header (VeltrixBuiltCommands.h, see
// Command.h), so its name still selects the command line and shows in help
// and completion.

#include "Commands/CommandTable.h"

#include "Commands/PlannedCommand.h"
#include "VeltrixPlatform/ProductEvents.h"
#include "VeltrixBuiltCommands.h"

namespace veltrix {
namespace {

using Kind = OptionSpec::Kind;

const OptionSpec frameFilter{"--frame", Kind::list, "Only this frame. Repeatable."};
const OptionSpec localeFilter{"--locale", Kind::list, "Only this locale. Repeatable."};
const OptionSpec deviceFilter{"--device", Kind::list, "Only this device slot. Repeatable."};

OptionSpec setChoice(std::string help) { return {"-s,--set", Kind::value, std::move(help)}; }

[[maybe_unused]] CommandSpec renderSpec() {
    return {{"render", "Frame a set's captures with a template: background, caption and device mockup.", ""},
            true,
            {setChoice("The set to render. Optional when the project has only one."),
             {"-t,--template", Kind::value, "A template name under templates/, or a path to a template file.", true},
             frameFilter, localeFilter, deviceFilter},
            {}};
}

[[maybe_unused]] CommandSpec poseSpec() {
    return {{"pose",
             "List the poses a project can use, import device mockups as poses, or copy a library pose into a "
             "project.",
             ""},
            false,
            {},
            {{{"list",
               "Every pose a project can name, and where it comes from: the project, your library, or built in.",
               "A name is looked up in that order, so the project's own pose wins, then your library's, then the "
               "built-in one."},
              true,
              {},
              {}},
             {{"import",
               "Import device mockups as poses: into the project's poses/, or into your library with --library.",
               "Takes the Figma plugin's .zip, a pose folder, a PNG device frame whose screen is see-through "
               "(Apple's Product Bezels, fastlane's frameit frames, most frame packs), a frame repo's frame + mask + "
               "template.json folder (device-frames-media), or a folder holding any number of them. A frame's "
               "screen is found in the picture; one it isn't sure about is refused with the reasons until you look "
               "at it (--preview) and pass --accept-doubts, or give its corners with --corners."},
              false,
              {{"-p,--project", Kind::value, "A project.json, or the folder holding one. Not needed with --library."},
               {"--library", Kind::flag,
                "Into your pose library (~/Library/Application Support/Lumeno/Poses), for every project."},
               {"sources", Kind::positionals, "Files or folders to import."},
               {"--name", Kind::value, "Its name (one pose only; default: from the file or folder)."},
               {"--replace", Kind::flag, "Replace a pose of the same name; the old one goes to the Trash."},
               {"--accept-doubts", Kind::flag, "Import frames whose screen Veltrix isn't sure it found."},
               {"--corners", Kind::value,
                "One frame's screen corners in its pixels, top-left, top-right, bottom-right, bottom-left: "
                "\"x,y x,y x,y x,y\"."},
               {"--preview", Kind::value,
                "Write a picture of what was found (one pose) or a folder of them (several), and import nothing."}},
              {}},
             {{"add", "Copy poses from your library into the project's poses/, so it renders on any Mac and in CI.",
               "The Mac app does this when a template that uses a library pose is saved."},
              true,
              {{"names", Kind::positionals, "Pose names in your library."}},
              {}}}};
}

[[maybe_unused]] CommandSpec usageDataSpec() {
    return {{"usage-data", "Turn sharing of basic usage on or off: the same setting as the app's.",
             std::string(UsageSharingCopy::detail)},
            false,
            {{"choice", Kind::positional, "on, off or status.", false, "status"}},
            {}};
}

[[maybe_unused]] std::unique_ptr<Command> planned(CommandSpec spec) {
    std::string path = spec.info.name;
    return std::make_unique<PlannedCommand>(std::move(spec), std::move(path));
}

}  // namespace

std::vector<std::unique_ptr<Command>> rootSubcommands() {
    std::vector<std::unique_ptr<Command>> list;
    list.push_back(makeRunCommand());
    list.push_back(makeStatusCommand());
    list.push_back(makePreflightCommand());
    list.push_back(makeCheckCommand());
#ifdef VELTRIX_HAS_Render
    list.push_back(makeRenderCommand());
#else
    list.push_back(planned(renderSpec()));
#endif
    list.push_back(makeExportCommand());
    list.push_back(makeValidateCommand());
    list.push_back(makeLinkCheckCommand());
    list.push_back(makeDevicesCommand());
    list.push_back(makeStateCommand());
    list.push_back(makeProfileCommand());
#ifdef VELTRIX_HAS_Pose
    list.push_back(makePoseCommand());
#else
    list.push_back(planned(poseSpec()));
#endif
    list.push_back(makeReferenceCommand());
#ifdef VELTRIX_HAS_UsageData
    list.push_back(makeUsageDataCommand());
#else
    list.push_back(planned(usageDataSpec()));
#endif
    return list;
}

}  // namespace veltrix
