#pragma once
// The decoded form of project.json. Read only through ProjectBundle; every
// writer of the file goes through Project::encoded(), so a project always
// encodes to the same bytes (release references digest them).

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Project/CaptureSet.h"
#include "VeltrixKit/Project/DeviceSlot.h"
#include "VeltrixKit/Project/FlowStep.h"
#include "VeltrixKit/Project/PreflightSettings.h"
#include "VeltrixKit/Project/Profile.h"

#include <QByteArray>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

struct Cell;
struct MatrixFilter;
struct Problem;

// The app under capture (key "app"; its identifier is stored as "bundleId").
struct AppTarget {
    std::string bundleID{};
    std::optional<std::string> build = std::nullopt;  // a built .app inside the project folder

    // The last non-empty piece of the identifier split at ".", or the whole
    // identifier when there is none.
    std::string displayName() const;
    // What people call the app before any simulator has said: the build's
    // name without ".app" ("Mossgate.app" gives Mossgate), else displayName().
    std::string buildOrDisplayName() const;
    bool operator==(const AppTarget&) const = default;
};

// How the capture engine decides that a screen has settled.
struct SettleOptions {
    static constexpr double defaultTimeout = 15;
    static constexpr double defaultMinimumWait = 1;
    static constexpr int defaultStableFrames = 3;
    static constexpr double defaultThreshold = 0.0002;
    static constexpr double defaultPollInterval = 0.2;

    double timeout = defaultTimeout;            // seconds
    double minimumWait = defaultMinimumWait;    // seconds
    int stableFrames = defaultStableFrames;     // consecutive stable comparisons
    double threshold = defaultThreshold;        // changed fraction of the screen, 0...1
    double pollInterval = defaultPollInterval;  // seconds

    bool operator==(const SettleOptions&) const = default;
};

// A saved capture state; always an object with "path", never a bare string.
struct StateReference {
    std::string path{};
    bool operator==(const StateReference&) const = default;
};

struct LinkSettings {
    // Launch argument after which the app takes a deep link, such as "-link".
    std::optional<std::string> launchArgument = std::nullopt;

    bool isEmpty() const { return !launchArgument.has_value(); }
    bool operator==(const LinkSettings&) const = default;
};

struct Project {
    static constexpr std::int64_t currentSchemaVersion = 1;
    static constexpr std::string_view defaultOutput = "captures";

    std::int64_t schemaVersion = currentSchemaVersion;
    AppTarget app{};
    std::map<std::string, DeviceSlot> devices{};
    std::map<std::string, Profile> profiles{};
    std::map<std::string, StateReference> states{};
    std::map<std::string, std::vector<FlowStep>> flows{};
    std::map<std::string, CaptureSet> sets{};
    SettleOptions settle{};
    std::string output{defaultOutput};
    std::optional<PreflightSettings> preflight = std::nullopt;
    std::optional<LinkSettings> links = std::nullopt;

    // Decodes the bytes of project.json; throws json::DecodingError.
    static Project decoded(const QByteArray& bytes);

    // Pretty, sorted keys, slashes as they are, one trailing line feed; values
    // the reader would supply anyway are left out. Throws json::EncodingError
    // for a value JSON cannot hold (a non-finite number).
    QByteArray encoded() const;

    // Every rule of the file that decoding does not enforce; empty when valid.
    // Then what the project's template names (templates/<name>.json) add: a
    // set whose capture folder is where another set's pictures are framed with
    // one of them (app-store.listing and app-store with the template listing),
    // or two sets framed into one folder.
    std::vector<Problem> check(const std::vector<std::string>& templateNames = {}) const;
    // The lines of those problems.
    std::vector<std::string> validate() const;
    std::vector<std::string> validate(const std::vector<std::string>& templateNames) const;
    // Those two folder rules alone, over the set names in ascending order:
    // what a rename of a set or a template must not bring about.
    static std::vector<Problem> folderProblems(const std::vector<std::string>& setNames,
                                               const std::vector<std::string>& templateNames);

    // The set's cells in capture order (defined with the capture matrix).
    // Throws VeltrixError::unknownName for a missing set or a filter naming
    // something the set does not list.
    std::vector<Cell> cells(std::string_view setName, const MatrixFilter& filter) const;

    bool operator==(const Project&) const = default;
};

void decode(const json::Value& value, AppTarget& app);
json::Node encode(const AppTarget& app);
void decode(const json::Value& value, SettleOptions& settle);
json::Node encode(const SettleOptions& settle);
void decode(const json::Value& value, StateReference& state);
json::Node encode(const StateReference& state);
void decode(const json::Value& value, LinkSettings& links);
json::Node encode(const LinkSettings& links);
void decode(const json::Value& value, Project& project);
json::Node encode(const Project& project);

}  // namespace veltrix
