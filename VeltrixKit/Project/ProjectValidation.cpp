#include "VeltrixKit/Project/AppClockSetting.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/NameRules.h"
#include "VeltrixKit/Project/Project.h"

#include <QString>
#include <QUrl>

#include <map>
#include <set>

namespace veltrix {

namespace {

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

bool isAppBuildInside(const std::string& build) {
    if (build.empty() || !build.ends_with(".app") || build.front() == '/' || build.front() == '~') return false;
    std::string_view rest = build;
    while (true) {
        const auto slash = rest.find('/');
        if (rest.substr(0, slash) == "..") return false;
        if (slash == std::string_view::npos) return true;
        rest.remove_prefix(slash + 1);
    }
}

// A state's folder is replaced whole on every save, so it must be a folder of
// its own inside the project: not the project folder, nothing above or outside it.
bool isStatePathInside(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.front() == '~') return false;
    int depth = 0;
    std::string_view rest = path;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view step = rest.substr(0, slash);
        if (step == "..") {
            if (--depth < 0) return false;
        } else if (!step.empty() && step != ".") {
            ++depth;
        }
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return depth > 0;
}

bool hasWhiteSpace(const std::string& text) {
    const QString q = QString::fromStdString(text);
    return std::any_of(q.begin(), q.end(), [](QChar c) { return c.isSpace(); });
}

bool isAbsoluteURL(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty();
}

void checkDevices(const Project& project, std::vector<std::string>& out) {
    for (const auto& [key, slot] : project.devices) {
        const std::string at = "devices." + key;
        if (!isPathSafe(key)) out.push_back(at + ": device names may only use letters, digits, - _ .");
        if (!slot.simulator && !slot.udid) out.push_back(at + ": needs a simulator name or a udid");
        if (slot.expectedSize && (slot.expectedSize->width < 1 || slot.expectedSize->height < 1)) {
            out.push_back(at + ".expectedSize: must be positive");
        }
    }
}

void checkProfiles(const Project& project, std::vector<std::string>& out) {
    for (const auto& [name, profile] : project.profiles) {
        const std::string at = "profiles." + name;
        if (profile.statusBar) {
            for (std::string& message : profile.statusBar->problems(at + ".statusBar")) out.push_back(std::move(message));
        }
        if (!profile.appClock) continue;
        const auto setting = AppClock::Setting::parse(*profile.appClock);
        if (!setting) {
            out.push_back(at + ".appClock: " + inQuotes(*profile.appClock) +
                          " is not \"status-bar\", \"9:41\" or \"2026-01-13T09:41\"");
            continue;
        }
        if (std::holds_alternative<AppClock::Setting::StatusBar>(setting->value)) {
            const bool readableTime = profile.statusBar && profile.statusBar->time &&
                                      AppClock::Setting::parse(*profile.statusBar->time).has_value();
            if (!readableTime) out.push_back(at + ".appClock: \"status-bar\" needs a statusBar time like 9:41");
        }
    }
}

void checkStates(const Project& project, std::vector<std::string>& out) {
    for (const auto& [name, state] : project.states) {
        if (!isStatePathInside(state.path)) {
            out.push_back("states." + name + ".path: " + inQuotes(state.path) +
                          " must be a folder inside the project folder, like \"states/signed-in\"");
        }
    }
}

const char* const kQueryFields = "give at least one of identifier, label, labelContains, value, type";

// At most one message per step.
std::optional<std::string> stepProblem(const FlowStep& step) {
    using S = FlowStep;
    if (const auto* open = std::get_if<S::OpenURL>(&step.payload)) {
        if (!isAbsoluteURL(open->url)) return ".openURL: " + inQuotes(open->url) + " is not an absolute URL";
    } else if (const auto* waitFor = std::get_if<S::WaitFor>(&step.payload)) {
        if (waitFor->query.isEmpty()) return std::string(".waitFor: ") + kQueryFields;
        if (!(waitFor->query.timeout > 0)) return ".waitFor.timeout: must be positive";
    } else if (const auto* tap = std::get_if<S::Tap>(&step.payload)) {
        if (tap->query.isEmpty() || tap->query.absent || !(tap->query.timeout > 0)) {
            return std::string(".tap: ") + kQueryFields + "; no absent; a positive timeout";
        }
    } else if (const auto* wait = std::get_if<S::Wait>(&step.payload)) {
        if (wait->seconds < 0) return ".wait: must not be negative";
    } else if (const auto* scroll = std::get_if<ScrollTarget>(&step.payload)) {
        if (scroll->query.isEmpty() || scroll->query.absent) return std::string(".scrollTo: ") + kQueryFields + "; no absent";
        if (scroll->swipes < 1 || scroll->swipes > 50) return ".scrollTo.swipes: must be 1 to 50";
    }
    return std::nullopt;
}

void checkFlows(const Project& project, std::vector<std::string>& out) {
    for (const auto& [name, steps] : project.flows) {
        const std::string at = "flows." + name;
        if (steps.empty() || steps.front().kind() != FlowStep::Kind::launch) {
            out.push_back(at + ": must start with a launch step");
            continue;
        }
        for (std::size_t i = 1; i < steps.size(); ++i) {
            if (auto problem = stepProblem(steps[i])) out.push_back(at + "[" + std::to_string(i) + "]" + *problem);
        }
    }
}

void reportRepeats(const std::string& at, const std::vector<std::string>& list, std::vector<std::string>& out) {
    for (const std::string& value : sameIgnoringCase(list)) out.push_back(at + ": " + inQuotes(value) + " is listed twice");
}

bool isLanguageTag(const std::string& locale) {
    if (!isPathSafe(locale)) return false;
    const LocaleParts parts = parseLocale(locale);
    return parts.language && isLanguageCode(*parts.language);
}

// A name so long that a file named after it would pass what a disk allows.
std::string tooLongDetail(std::size_t longest) {
    return "too long: the names of the files named after it would pass 255 characters (at most " +
           std::to_string(longest) + " here)";
}

void checkSet(const Project& project, const std::string& name, const CaptureSet& set,
              const std::vector<std::string>& templateNames, std::vector<std::string>& out) {
    const std::string at = "sets." + name;
    if (!isPathSafe(name)) out.push_back(at + ": set names may only use letters, digits, - _ .");
    if (!name.empty() && (name.front() == '_' || name.front() == '.')) {
        out.push_back(at + ": names starting with _ or . are Veltrix's own");
    }
    if (const std::size_t longest = longestSetName(templateNames); name.size() > longest)
        out.push_back(at + ": the name is " + tooLongDetail(longest));
    if (set.profile && !project.profiles.contains(*set.profile)) {
        out.push_back(at + ".profile: no profile named " + inQuotes(*set.profile));
    }
    if (set.locales.empty()) out.push_back(at + ".locales: empty");

    std::vector<std::string> appearanceNames;
    for (Appearance appearance : set.appearances) appearanceNames.emplace_back(rawValue(appearance));
    reportRepeats(at + ".locales", set.locales, out);
    reportRepeats(at + ".devices", set.devices, out);
    reportRepeats(at + ".appearances", appearanceNames, out);

    for (const std::string& locale : set.locales) {
        if (!isLanguageTag(locale)) out.push_back(at + ".locales: " + inQuotes(locale) + " is not a language tag like en-US");
    }
    if (set.devices.empty()) out.push_back(at + ".devices: empty");
    for (const std::string& device : set.devices) {
        if (!project.devices.contains(device)) out.push_back(at + ".devices: no device named " + inQuotes(device));
    }
    if (set.appearances.empty()) out.push_back(at + ".appearances: empty");
    if (set.frames.empty()) out.push_back(at + ".frames: empty");

    std::set<std::string> seenFrames;
    for (std::size_t i = 0; i < set.frames.size(); ++i) {
        const Frame& frame = set.frames[i];
        const std::string frameAt = at + ".frames[" + std::to_string(i) + "]";
        if (!isPathSafe(frame.name)) {
            out.push_back(frameAt + ".name: " + inQuotes(frame.name) + " may only use letters, digits, - _ .");
        }
        if (!seenFrames.insert(frame.name).second) out.push_back(frameAt + ".name: " + inQuotes(frame.name) + " is used twice");
        // Located at the frame, not its name: the name's messages are read as the character rule.
        if (const std::size_t longest = longestFrameName(static_cast<int>(i + 1), set.devices); frame.name.size() > longest)
            out.push_back(frameAt + ": the name " + inQuotes(frame.name) + " is " + tooLongDetail(longest));
        if (!project.flows.contains(frame.flow)) out.push_back(frameAt + ".flow: no flow named " + inQuotes(frame.flow));
        if (frame.state && !project.states.contains(*frame.state)) {
            out.push_back(frameAt + ".state: no state named " + inQuotes(*frame.state));
        }
    }
}

void checkSets(const Project& project, const std::vector<std::string>& templateNames, std::vector<std::string>& out) {
    if (project.sets.empty()) out.push_back("sets: define at least one set");
    std::vector<std::string> names;
    for (const auto& entry : project.sets) names.push_back(entry.first);  // ascending already
    for (const std::string& name : sameIgnoringCase(names)) {
        out.push_back("sets." + name + ": another set has this name in other letter case");
    }
    for (const auto& [name, set] : project.sets) checkSet(project, name, set, templateNames, out);
}

}  // namespace

// The framed folder of a set and a template is "<set>.<template>", and set
// names may hold dots, so one folder can have two owners.
std::vector<std::string> Project::folderProblems(const std::vector<std::string>& setNames,
                                                 const std::vector<std::string>& templateNames) {
    std::vector<std::string> out;
    const std::set<std::string> sets(setNames.begin(), setNames.end());
    std::map<std::string, std::pair<std::string, std::string>> framed;  // folder → first set and template
    for (const std::string& name : setNames) {
        for (const std::string& t : templateNames) {
            const std::string folder = name + "." + t;
            if (sets.contains(folder)) {
                out.push_back("sets." + folder + ": its folder is also where set " + name +
                              " is framed with the template " + t);
            }
            const auto [first, added] = framed.emplace(folder, std::pair{name, t});
            if (!added && first->second.first != name) {
                out.push_back("sets." + name + ": framed with the template " + t + ", it shares the folder " + folder +
                              " with set " + first->second.first + " framed with " + first->second.second);
            }
        }
    }
    return out;
}

std::vector<std::string> Project::validate() const { return validate({}); }

std::vector<std::string> Project::validate(const std::vector<std::string>& templateNames) const {
    std::vector<std::string> out;
    if (schemaVersion != currentSchemaVersion) {
        out.push_back("schemaVersion " + std::to_string(schemaVersion) + " is not supported (expected 1)");
    }
    if (app.bundleID.empty()) out.push_back("app.bundleId is empty");
    if (app.build && !isAppBuildInside(*app.build)) {
        out.push_back("app.build: " + inQuotes(*app.build) + " must be a .app inside the project folder, like \"Build/MyApp.app\"");
    }
    checkDevices(*this, out);
    checkProfiles(*this, out);
    checkFlows(*this, out);
    checkStates(*this, out);
    checkSets(*this, templateNames, out);
    if (preflight) {
        for (std::string& message : preflight->problems("preflight")) out.push_back(std::move(message));
    }
    if (links && links->launchArgument &&
        (links->launchArgument->empty() || hasWhiteSpace(*links->launchArgument))) {
        out.push_back("links.launchArgument: " + inQuotes(*links->launchArgument) + " must be one launch argument, like -link");
    }
    const bool settleOK = settle.timeout > 0 && settle.stableFrames >= 1 && settle.threshold >= 0 && settle.threshold <= 1;
    if (!settleOK) out.push_back("settle: timeout must be positive, stableFrames at least 1, threshold within 0...1");
    std::vector<std::string> setNames;
    for (const auto& entry : sets) setNames.push_back(entry.first);
    for (std::string& message : folderProblems(setNames, templateNames)) out.push_back(std::move(message));
    return out;
}

}  // namespace veltrix
