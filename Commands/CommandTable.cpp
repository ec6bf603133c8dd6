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

[[maybe_unused]] CommandSpec exportSpec() {
    return {{"export", "Write a set's images in fastlane's deliver layout or Copperleaf's linked-folder layout.",
             "With --template, exports that template's framed images; without, the plain captures. --format "
             "fastlane (default) writes <locale>/<device>-NN-<frame>.png; --format copperleaf writes "
             "<locale>/<Copperleaf device>/<frame>-NN.png, the layout Copperleaf's linked folder matches by device. "
             "Every image is checked against App Store Connect's sizes and rules first."},
            true,
            {setChoice("The set to export. Optional when the project has only one."),
             {"-t,--template", Kind::value, "Export this template's framed images instead of the plain captures."},
             {"--appearance", Kind::value, "Which appearance to export, when the set has more than one."},
             {"--to", Kind::value, "Destination folder, e.g. fastlane/screenshots.", true},
             {"--format", Kind::value, "fastlane or copperleaf.", false, "fastlane"},
             {"--ignore-preflight", Kind::flag,
              "Export even with preflight problems in the images. To let one through for good, ignore it in "
              "project.json."}},
            {}};
}

[[maybe_unused]] CommandSpec referenceSpec() {
    const OptionSpec set{"--set", Kind::value, ""};
    return {{"reference", "Save raw release captures and record explicit review decisions.", ""},
            false,
            {},
            {{{"save", "Copy a complete successful capture set into an immutable reference.", ""},
              true,
              {set, {"--name", Kind::value, "A human release label, not a file path.", true}},
              {}},
             {{"list", "List a set's saved references, newest first.", ""}, true, {set}, {}},
             {{"compare", "Compare current captures with a saved reference. Equality does not approve images.", ""},
              true,
              {{"--reference", Kind::value, "A saved reference UUID.", true},
               {"--set", Kind::value, "Compare with this current capture set, for example after renaming it."},
               {"--json", Kind::flag, "Include per-capture IDs and exact review tokens as JSON."}},
              {}},
             {{"review", "Record an explicit inspection, or clear it. Changed captures reject old tokens.", ""},
              true,
              {{"--reference", Kind::value, "", true},
               {"--set", Kind::value,
                "The same current set passed to compare, when different from the reference's source."},
               {"--capture", Kind::value, "The exact id from reference compare --json.", true},
               {"--token", Kind::value, "The exact token from the comparison you inspected.", true},
               {"--needs-review", Kind::flag, "Clear a review decision instead of marking it reviewed."}},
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
#ifdef VELTRIX_HAS_Export
    list.push_back(makeExportCommand());
#else
    list.push_back(planned(exportSpec()));
#endif
    list.push_back(makeValidateCommand());
    list.push_back(makeLinkCheckCommand());
    list.push_back(makeDevicesCommand());
    list.push_back(makeStateCommand());
    list.push_back(makeProfileCommand());
    list.push_back(makePoseCommand());
#ifdef VELTRIX_HAS_Reference
    list.push_back(makeReferenceCommand());
#else
    list.push_back(planned(referenceSpec()));
#endif
#ifdef VELTRIX_HAS_UsageData
    list.push_back(makeUsageDataCommand());
#else
    list.push_back(planned(usageDataSpec()));
#endif
    return list;
}

}  // namespace veltrix
