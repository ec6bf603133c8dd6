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
    list.push_back(makePoseCommand());
    list.push_back(makeReferenceCommand());
#ifdef VELTRIX_HAS_UsageData
    list.push_back(makeUsageDataCommand());
#else
    list.push_back(planned(usageDataSpec()));
#endif
    return list;
}

}  // namespace veltrix
