#include "VeltrixKit/Records/OutOfDateReason.h"

#include "VeltrixKit/Core/Overloaded.h"
#include "VeltrixKit/Records/CaptureFile.h"
#include "VeltrixKit/Simulator/Simctl.h"

#include <optional>
#include <utility>

namespace veltrix {

std::string OutOfDateReason::explanation() const {
    return std::visit(
        Overloaded{
            [](const AppChanged& r) {
                return "Captured with " + r.name + " " + r.captured + "; the simulator now has " + r.installed;
            },
            [](const OtherApp& r) {
                return "Captured from " + r.captured + ", which isn't the app this project captures now";
            },
            [](const FlowChanged& r) { return "Its flow, " + r.name + ", was edited after this capture"; },
            [](const ProfileChanged& r) { return "Its profile, " + r.name + ", was edited after this capture"; },
            [](const StateChanged& r) {
                return "Its capture state, " + r.name + ", was saved again after this capture";
            },
            [](const StateOld& r) {
                return "Its capture state, " + r.name + ", is " + std::to_string(r.days) + " days old";
            },
            [](const ClockChanged& r) {
                return std::string(r.wasOn ? "The app clock was on for this capture, and it's off now"
                                           : "The app clock was off for this capture, and it's on now");
            },
            [](const PackageChanged&) {
                return std::string("Its settings for Veltrix for iOS were edited after this capture");
            },
            [](const FileChanged&) { return std::string("Its file was changed on disk since it was captured"); },
            [](const FileDamaged& r) { return "Its file is damaged: " + r.why; },
            [](const SimulatorChanged& r) {
                return "Captured on " + r.captured + "; its device slot now names " + r.named;
            },
            [](const SizeChanged& r) {
                return "Captured at " + r.captured.description() + "; its device slot now expects " +
                       r.expected.description();
            },
        },
        value);
}

namespace {

// "1.2 (7)" when there is a version, else "build 7".
std::string withBuild(const std::optional<std::string>& version, const std::string& build) {
    return version ? *version + " (" + build + ")" : "build " + build;
}

// The captured and installed texts when the app changed; a value missing on
// either side never counts as a change.
std::optional<std::pair<std::string, std::string>> versionChange(const CellRecord::App& recorded,
                                                                 const InstalledApp& installed) {
    if (recorded.version && installed.version && *recorded.version != *installed.version) {
        return std::pair{*recorded.version, *installed.version};
    }
    if (recorded.build && installed.build && *recorded.build != *installed.build) {
        return std::pair{withBuild(recorded.version, *recorded.build), withBuild(installed.version, *installed.build)};
    }
    return std::nullopt;
}

const Frame* frameNamed(const CaptureSet& set, const std::string& name) {
    for (const Frame& frame : set.frames) {
        if (frame.name == name) return &frame;
    }
    return nullptr;
}

// What the file of a capture says against its record; a file that is gone
// is the caller's "file missing", not a reason.
void fileReasons(const CellRecord& record, const std::filesystem::path& outputRoot,
                 std::vector<OutOfDateReason>& reasons) {
    for (const CellRecord::Output& output : record.outputs) {
        const CaptureFile::Verdict verdict = CaptureFile::check(record, output, outputRoot);
        if (verdict.standing == CaptureFile::Standing::changed) {
            reasons.push_back({OutOfDateReason::FileChanged{}});
            return;
        }
        if (verdict.standing == CaptureFile::Standing::damaged) {
            reasons.push_back({OutOfDateReason::FileDamaged{verdict.why}});
            return;
        }
    }
}

// The slot's simulator and size against the ones the capture was taken with,
// by the rule the run picks a simulator by. A record that doesn't say which
// simulator it was taken on is held to nothing here.
void deviceReasons(const CellRecord& record, const Project& project, std::vector<OutOfDateReason>& reasons) {
    const auto slot = project.devices.find(record.device);
    if (slot == project.devices.end()) return;
    if (record.simulator) {
        const CellRecord::Simulator& used = *record.simulator;
        const SimulatorDevice device{used.udid, used.name, {}, used.runtime, std::nullopt};
        if ((slot->second.udid || slot->second.simulator) && Simctl::match(slot->second, {device}).empty()) {
            std::string named = slot->second.udid ? "udid " + *slot->second.udid : *slot->second.simulator;
            if (!slot->second.udid && slot->second.runtime) named += " (" + *slot->second.runtime + ")";
            reasons.push_back({OutOfDateReason::SimulatorChanged{used.name + " (" + used.runtime + ")", named}});
        }
    }
    if (const CellRecord::Output* shot = record.screenshot(); shot && slot->second.expectedSize) {
        const PixelSize captured{shot->width, shot->height};
        if (captured != *slot->second.expectedSize)
            reasons.push_back({OutOfDateReason::SizeChanged{captured, *slot->second.expectedSize}});
    }
}

constexpr qint64 msecsPerDay = 86'400'000;
constexpr qint64 oldAfterDays = 15;

}  // namespace

std::vector<OutOfDateReason> outOfDateReasons(FreshnessChecker& checker, const CellRecord& record,
                                              std::string_view setName) {
    using R = OutOfDateReason;
    std::vector<R> reasons;
    if (record.status != CellRecord::Status::captured && record.status != CellRecord::Status::unsettled) return reasons;

    const Project& project = checker.project();
    const EnvironmentFacts& facts = checker.facts();
    const auto foundSet = project.sets.find(std::string(setName));
    if (foundSet == project.sets.end()) return reasons;
    const CaptureSet& set = foundSet->second;
    const Frame* found = frameNamed(set, record.frame);
    if (!found) return reasons;
    const Frame& frame = *found;

    if (checker.outputRoot()) fileReasons(record, *checker.outputRoot(), reasons);
    deviceReasons(record, project, reasons);

    if (record.app.bundleId == project.app.bundleID) {
        if (auto installed = facts.installed.find(record.device); installed != facts.installed.end()) {
            if (auto change = versionChange(record.app, installed->second)) {
                std::string name = record.app.name          ? *record.app.name
                                   : installed->second.name ? *installed->second.name
                                                            : project.app.displayName();
                reasons.push_back({R::AppChanged{std::move(name), change->first, change->second}});
            }
        }
    } else {
        reasons.push_back({R::OtherApp{record.app.bundleId}});
    }

    if (record.inputs) {
        const CaptureInputs& recorded = *record.inputs;
        const CaptureInputs current = checker.inputs(setName, frame);

        if (recorded.flow != current.flow) reasons.push_back({R::FlowChanged{frame.flow}});

        bool profileReported = false;
        if (recorded.profile != current.profile) {
            if (std::optional<std::string> name = set.profile ? set.profile : record.profile) {
                reasons.push_back({R::ProfileChanged{*name}});
                profileReported = true;
            }
        }
        if (!profileReported && recorded.clock && facts.clockIsOff) {
            bool clockOnNow = false;
            if (!*facts.clockIsOff && set.profile) {
                auto profile = project.profiles.find(*set.profile);
                clockOnNow = profile != project.profiles.end() && profile->second.appClock.has_value();
            }
            if (*recorded.clock != clockOnNow) reasons.push_back({R::ClockChanged{*recorded.clock}});
        }

        if (recorded.package && current.package != recorded.package) reasons.push_back({R::PackageChanged{}});

        if (frame.state != record.state) {
            reasons.push_back({R::StateChanged{frame.state ? *frame.state : *record.state}});
        } else if (current.state && recorded.state != current.state) {
            reasons.push_back({R::StateChanged{*frame.state}});
        }
    }

    if (frame.state) {
        if (auto state = facts.states.find(*frame.state); state != facts.states.end()) {
            const qint64 days = state->second.createdAt.msecsTo(checker.now()) / msecsPerDay;
            if (days >= oldAfterDays) reasons.push_back({R::StateOld{*frame.state, days}});
        }
    }
    return reasons;
}

}  // namespace veltrix
