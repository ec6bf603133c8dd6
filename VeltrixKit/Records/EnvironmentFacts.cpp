#include "VeltrixKit/Records/EnvironmentFacts.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Records/ClockNote.h"
#include "VeltrixKit/Records/Fingerprint.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Simulator/CaptureState.h"
#include "VeltrixKit/Simulator/SetupChecker.h"
#include "VeltrixKit/Simulator/Simctl.h"

namespace veltrix {

std::optional<EnvironmentFacts::StateFacts> EnvironmentFacts::StateFacts::at(const std::filesystem::path& stateFolder) {
    try {
        const QByteArray bytes = readWholeFile(stateFolder / "state.json");
        CaptureStateMetadata metadata;
        decode(json::Value::parse(bytes), metadata);
        return StateFacts{Fingerprint::of(bytes), metadata.createdAt};
    } catch (const RecordFileError&) {
        return std::nullopt;
    } catch (const json::DecodingError&) {
        return std::nullopt;
    }
}

EnvironmentFacts EnvironmentFacts::read(const ProjectBundle& bundle, const Simctl& simctl, const SimulatorApps& apps,
                                        const Cancellation& cancellation) {
    EnvironmentFacts facts;
    const std::optional<ClockNote> note = ClockNote::load(ClockNote::file(bundle.outputRoot()));
    facts.clockIsOff = note && note->bundleId == bundle.project.app.bundleID;

    for (const auto& [name, reference] : bundle.project.states) {
        std::filesystem::path folder;
        try {
            folder = bundle.stateFolder(name);
        } catch (const std::exception&) {
            continue;
        }
        if (std::optional<StateFacts> state = StateFacts::at(folder)) facts.states.emplace(name, std::move(*state));
    }

    std::vector<SimulatorDevice> devices;
    std::vector<SimulatorRuntime> runtimes;
    try {
        if (!simctl.hasDeveloperTools(cancellation)) return facts;
        devices = simctl.availableDevices(cancellation);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        return facts;
    }
    try {
        runtimes = simctl.availableRuntimes(cancellation);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        runtimes.clear();
    }

    for (const auto& [key, slot] : bundle.project.devices) {
        const std::vector<SimulatorDevice> matches = Simctl::match(slot, devices);
        if (matches.empty()) continue;
        const SimulatorDevice& device = matches.front();
        const std::optional<std::string> root = SetupChecker::root(device, runtimes);
        if (std::optional<InstalledApp> app = apps.installed(bundle.project.app.bundleID, device.udid, root)) {
            facts.installed.emplace(key, std::move(*app));
        }
    }
    return facts;
}

}  // namespace veltrix
