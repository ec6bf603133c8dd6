#include "Commands/DevicesCommand.h"

#include "Commands/DeviceResolution.h"
#include "VeltrixKit/Simulator/Simctl.h"

#include <QString>

namespace veltrix {

CommandInfo DevicesCommand::info() const { return {"devices", "List available simulators.", ""}; }

void DevicesCommand::run(CommandIO& io) {
    for (const auto& device : Simctl(commandRunner()).availableDevices()) {
        // The runtime column is ten characters of the name, padded or cut.
        std::string runtime = QString::fromStdString(device.runtime).left(10).leftJustified(10, ' ').toStdString();
        io.print(runtime + " " + device.name + "  " + device.udid + (device.state == "Booted" ? "  (booted)" : ""));
    }
}

std::unique_ptr<Command> makeDevicesCommand() { return std::make_unique<DevicesCommand>(); }

}  // namespace veltrix
