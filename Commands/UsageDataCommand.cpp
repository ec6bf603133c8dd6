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
    if (choice == "on" || choice == "off") {
        const bool on = choice == "on";
        // An unusable settings file reads as off, so only a choice that did
        // not take is a failure: off over a broken file is off all the same.
        if (const auto failure = sharing.set(on); failure && sharing.isOn() != on)
            throw CLIError("Sharing basic usage couldn't be turned " + choice + ": " + *failure + ".");
    }
    // What is stored now.
    io.print(sharing.isOn() ? "Sharing basic usage: on" : "Sharing basic usage: off");
}

std::unique_ptr<Command> makeUsageDataCommand() { return std::make_unique<UsageDataCommand>(); }

}  // namespace veltrix
