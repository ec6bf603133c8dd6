#include "Commands/UsageDataCommand.h"

#include "Commands/CommandEnvironment.h"
#include "VeltrixPlatform/UsageSharing.h"

namespace veltrix {

CommandInfo UsageDataCommand::info() const {
    return {"usage-data", "Turn sharing of basic usage on or off: the same setting as the app's.",
            std::string(UsageSharingCopy::detail)};
}

void UsageDataCommand::configure(CLI::App& app) {
    app.add_option("choice", choice, "on, off or status.")
        ->check(CLI::IsMember({"on", "off", "status"}))
        ->capture_default_str();
}

void UsageDataCommand::run(CommandIO& io) {
    const UsageSharing sharing(CommandEnvironment::current().defaultsSuite);
    if (choice == "on") sharing.set(true);
    if (choice == "off") sharing.set(false);
    // What is stored now, which an unwritable store may keep from the change.
    io.print(sharing.isOn() ? "Sharing basic usage: on" : "Sharing basic usage: off");
}

std::unique_ptr<Command> makeUsageDataCommand() { return std::make_unique<UsageDataCommand>(); }

}  // namespace veltrix
