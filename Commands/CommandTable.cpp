// The one table of the tool's commands. Each command is made by its own
// maker, whose file holds its help.

#include "Commands/CommandTable.h"

#include "Commands/CheckCommand.h"
#include "Commands/DevicesCommand.h"
#include "Commands/ExportCommand.h"
#include "Commands/LinkCheckCommand.h"
#include "Commands/PoseCommand.h"
#include "Commands/PreflightCommand.h"
#include "Commands/ProfileCommand.h"
#include "Commands/ReferenceCommand.h"
#include "Commands/RenderCommand.h"
#include "Commands/RunCommand.h"
#include "Commands/StateCommand.h"
#include "Commands/StatusCommand.h"
#include "Commands/UsageDataCommand.h"
#include "Commands/ValidateCommand.h"

namespace veltrix {

std::vector<std::unique_ptr<Command>> rootSubcommands() {
    std::vector<std::unique_ptr<Command>> list;
    list.push_back(makeRunCommand());
    list.push_back(makeStatusCommand());
    list.push_back(makePreflightCommand());
    list.push_back(makeCheckCommand());
    list.push_back(makeRenderCommand());
    list.push_back(makeExportCommand());
    list.push_back(makeValidateCommand());
    list.push_back(makeLinkCheckCommand());
    list.push_back(makeDevicesCommand());
    list.push_back(makeStateCommand());
    list.push_back(makeProfileCommand());
    list.push_back(makePoseCommand());
    list.push_back(makeReferenceCommand());
    list.push_back(makeUsageDataCommand());
    return list;
}

}  // namespace veltrix
