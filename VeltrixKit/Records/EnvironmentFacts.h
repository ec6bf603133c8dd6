#pragma once
// What a capture's freshness depends on beyond project.json: the app as
// installed now, the saved capture states, and whether the app clock is off.

#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Simulator/SimulatorApps.h"

#include <QDateTime>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace veltrix {

struct ProjectBundle;
class Simctl;

struct EnvironmentFacts {
    struct StateFacts {
        std::string fingerprint{};  // of the raw bytes of state.json
        QDateTime createdAt{};

        // The facts of a saved state's folder; nothing when state.json cannot
        // be read or decoded.
        static std::optional<StateFacts> at(const std::filesystem::path& stateFolder);
        bool operator==(const StateFacts&) const = default;
    };

    std::map<std::string, InstalledApp> installed{};  // by device-slot key
    std::map<std::string, StateFacts> states{};       // by capture-state name
    std::optional<bool> clockIsOff = std::nullopt;    // absent when the note was not read

    // Reads everything once; never fails. Nothing is booted or changed.
    static EnvironmentFacts read(const ProjectBundle& bundle, const Simctl& simctl, const SimulatorApps& apps,
                                 const Cancellation& cancellation = {});

    bool operator==(const EnvironmentFacts&) const = default;
};

}  // namespace veltrix
