/*
 * Plain values that carry what a setup check found from the checker to whatever shows it. A
 * SetupReport holds SetupCheck rows in display order; each row joins a variant kind with its
 * facts, a result, the slots concerned and the fixes on offer. A SetupFix only describes a remedy
 * and performs nothing. Everything compares by value, so two reports can be tested for equality.
 */
#pragma once
// Rows of the setup report, the report itself, and the remedies a row offers.

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/Project.h"

#include <exception>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace veltrix {

// Identifier and name of the device type that SetupChecker::creation settled on, so the remedy
// carries one definite choice.
struct DeviceTypeChoice {
    std::string identifier;
    std::string name;
    bool operator==(const DeviceTypeChoice&) const = default;
};

struct RuntimeChoice {
    std::string identifier;
    std::string name;
    bool operator==(const RuntimeChoice&) const = default;
};

struct SetupFix {
    struct CopyCommand {
        std::string command;
        bool operator==(const CopyCommand&) const = default;
    };
    // Offered only with a device type and runtime that support each other; device is the slot key,
    // name the name the new simulator should get.
    struct CreateSimulator {
        std::string device;
        std::string name;
        DeviceTypeChoice deviceType;
        RuntimeChoice runtime;
        bool operator==(const CreateSimulator&) const = default;
    };
    struct ChooseSimulator {
        std::string device;
        bool operator==(const ChooseSimulator&) const = default;
    };
    // Here device is the slot key and udid the simulator that slot resolved to when the check ran.
    struct InstallBuild {
        std::string device;
        std::string udid;
        bool operator==(const InstallBuild&) const = default;
    };
    struct OpenXcodeDownload {
        bool operator==(const OpenXcodeDownload&) const = default;
    };
    struct OpenXcodeComponents {
        bool operator==(const OpenXcodeComponents&) const = default;
    };

    std::variant<CopyCommand, CreateSimulator, ChooseSimulator, InstallBuild, OpenXcodeDownload, OpenXcodeComponents>
        value;
    bool operator==(const SetupFix&) const = default;
};

// The install of a build refused before any simulator is touched.
class SetupFixError : public std::exception {
public:
    enum class Case { notABuild, wrongApp, notForSimulator };
    static SetupFixError notABuild(std::string name);
    static SetupFixError wrongApp(std::string found, std::string expected);
    static SetupFixError notForSimulator(std::string name);

    Case which() const { return case_; }
    const std::string& description() const { return description_; }
    // The pointer reaches into description_, so it is valid only as long as this error object.
    const char* what() const noexcept override { return description_.c_str(); }
    bool operator==(const SetupFixError& other) const {
        return case_ == other.case_ && description_ == other.description_;
    }

private:
    // Private, so a new error comes from one of the three factories and its case and sentence
    // belong together.
    SetupFixError(Case c, std::string description) : case_(c), description_(std::move(description)) {}
    Case case_;
    std::string description_;
};

struct SetupCheck {
    // notChecked means an earlier failure kept the question from being asked; it counts neither as
    // passed nor as a problem.
    enum class Result { passed, failed, notChecked };

    struct Xcode {
        // On a passed row, the path of the .app bundle. On a failed one, whatever xcode-select
        // printed, or nothing if it couldn't answer; title and detail don't show it then.
        std::optional<std::string> path;
        std::optional<std::string> version;
        bool operator==(const Xcode&) const = default;
    };
    struct Runtime {
        std::string runtime;
        bool operator==(const Runtime&) const = default;
    };
    struct AccessibilityReader {
        // Names of the flows that read the screen, sorted. The row's devices stay empty, so a
        // missing reader blocks every slot the report covers.
        std::vector<std::string> flows;
        bool operator==(const AccessibilityReader&) const = default;
    };
    struct Simulator {
        std::string device;
        std::string name;
        // How many simulators fit the slot: 0 is none, 1 is right, and 2 or more is ambiguous and
        // fails too.
        int matches = 0;
        // The earlier slot already pointed at this one simulator.
        std::optional<std::string> sharedWith = std::nullopt;
        bool operator==(const Simulator&) const = default;
    };
    struct App {
        std::string device;
        // The simulator found for the slot, or in a report cut short the name the project gives;
        // empty when neither is known, and the title then says "its simulator".
        std::optional<std::string> simulator;
        std::string appName;
        bool operator==(const App&) const = default;
    };
    struct InspectionFailed {
        // Completes the sentence "Couldn't ...", so it starts with a lower-case verb, as in "list
        // simulators". It is also part of the row's id.
        std::string task;
        std::string message;
        bool operator==(const InspectionFailed&) const = default;
    };
    struct Licence {
        bool operator==(const Licence&) const = default;
    };
    using Kind = std::variant<Xcode, Runtime, AccessibilityReader, Simulator, App, InspectionFailed, Licence>;

    Kind kind;
    Result result = Result::passed;
    std::vector<std::string> devices;  // slot keys; empty for the whole Mac
    // In order of preference: creating a simulator is put ahead of choosing another.
    std::vector<SetupFix> fixes;

    std::string id() const;
    std::string title() const;
    std::string detail() const;
    bool operator==(const SetupCheck&) const = default;
};

struct SetupReport {
    std::vector<SetupCheck> checks;

    std::vector<SetupCheck> problems() const;
    bool isReady() const { return problems().empty(); }
    // Only what concerns these cells of the project.
    SetupReport scoped(const std::vector<Cell>& cells, const Project& project) const;
    // The keys, in order, that no problem blocks.
    std::vector<std::string> runnableDevices(const std::vector<std::string>& keys) const;
    bool operator==(const SetupReport&) const = default;
};

// Flows with a step that reads the screen (wait for, tap, scroll to).
bool readsScreen(const std::vector<FlowStep>& steps);

}  // namespace veltrix
