/*
 * Checks a decoded project against the rules that decoding leaves open and collects the breaches
 * as Problem values, each with a kind, a place, arguments and a readable line. Project::check owns
 * one Found and hands it to a helper per section, which appends to it, so a fault in one section
 * doesn't hide those in the next. Helpers receive the whole project because sets refer by name to
 * devices, profiles, flows and states. The folder rules need only names and so stand apart, for
 * use before a rename; validate reduces the result to its lines. Template names come from the
 * caller.
 */
#include "VeltrixKit/Core/Overloaded.h"
#include "VeltrixKit/Project/AppClockSetting.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/NameRules.h"
#include "VeltrixKit/Project/Problem.h"
#include "VeltrixKit/Project/Project.h"

#include <QString>
#include <QUrl>

#include <filesystem>
#include <map>
#include <optional>
#include <set>

namespace veltrix {

namespace {

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Judges the text alone; links are followed later, in ProjectBundle::appBuild. Any ".." step is
// refused, even in "a/../b.app", which would end up inside. A trailing slash fails too, as the
// text must end in ".app".
bool isAppBuildInside(const std::string& build) {
    if (build.empty() || !build.ends_with(".app") || build.front() == '/' || build.front() == '~') return false;
    std::string_view rest = build;
    while (true) {
        const auto slash = rest.find('/');
        if (rest.substr(0, slash) == "..") return false;
        // No further slash means the last step has just been tested; substr with npos took all
        // that was left.
        if (slash == std::string_view::npos) return true;
        rest.remove_prefix(slash + 1);
    }
}

// A state's folder is replaced whole on every save, so it must be a folder of
// its own inside the project: not the project folder, nothing above or outside it.
bool isStatePathInside(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.front() == '~') return false;
    // Depth counts the folders below the project. "a/../b" goes 1, 0, 1 and passes; "a/.." ends at
    // 0, the project folder itself, and fails.
    int depth = 0;
    std::string_view rest = path;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view step = rest.substr(0, slash);
        if (step == "..") {
            // Leaving the project must fail at once: "../a/b" would otherwise finish at depth 1
            // and look as if it were inside.
            if (--depth < 0) return false;
        } else if (!step.empty() && step != ".") {
            ++depth;
        }
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return depth > 0;
}

// Tested on decoded characters rather than bytes, so spaces outside ASCII, such as the no-break
// space, count as well.
bool hasWhiteSpace(const std::string& text) {
    const QString q = QString::fromStdString(text);
    return std::any_of(q.begin(), q.end(), [](QChar c) { return c.isSpace(); });
}

bool isAbsoluteURL(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty();
}

using Kind = Problem::Kind;

// The problems found so far; each line is where, a colon, and what.
class Found {
public:
    // The message is built first because at is moved into the problem on the next line. The
    // arguments carry the varying parts separately, so a reader of the problem needn't parse the
    // line.
    void add(Kind kind, std::string at, const std::string& detail, std::vector<std::string> arguments) {
        std::string message = at + ": " + detail;
        problems.push_back({kind, std::move(at), std::move(arguments), std::move(message)});
    }
    // Takes over problems that are already complete, lines included, and keeps their order.
    void add(std::vector<Problem> more) {
        for (Problem& problem : more) problems.push_back(std::move(problem));
    }

    std::vector<Problem> problems;
};

// A name so long that a file named after it would pass what a disk allows.
std::string tooLongDetail(std::size_t longest) {
    return "too long: the names of the files named after it would pass 255 characters (at most " +
           std::to_string(longest) + " here)";
}

// The tests are independent, so one device can add several problems. Lengths are counted in bytes
// of the key.
void checkDevices(const Project& project, Found& out) {
    for (const auto& [key, slot] : project.devices) {
        const std::string at = "devices." + key;
        if (!isPathSafe(key))
            out.add(Kind::deviceNameCharacters, at, "device names may only use letters, digits, - _ .", {key});
        if (const std::size_t longest = longestDeviceKey(); key.size() > longest)
            out.add(Kind::deviceNameTooLong, at, "the name is " + tooLongDetail(longest),
                    {key, std::to_string(longest)});
        // Either one is enough; only a slot with neither is reported.
        if (!slot.simulator && !slot.udid)
            out.add(Kind::deviceNeedsSimulator, at, "needs a simulator name or a udid", {key});
        // A missing size is fine, but a given one needs both sides to be at least 1.
        if (slot.expectedSize && (slot.expectedSize->width < 1 || slot.expectedSize->height < 1)) {
            out.add(Kind::deviceSizeNotPositive, at + ".expectedSize", "must be positive", {key});
        }
    }
}

void checkProfiles(const Project& project, Found& out) {
    for (const auto& [name, profile] : project.profiles) {
        const std::string at = "profiles." + name;
        // The status bar checks itself and gets the profile's name to place its problems.
        if (profile.statusBar) out.add(profile.statusBar->check(name));
        if (!profile.appClock) continue;
        const auto setting = AppClock::Setting::parse(*profile.appClock);
        if (!setting) {
            out.add(Kind::appClockUnreadable, at + ".appClock",
                    inQuotes(*profile.appClock) + " is not \"status-bar\", \"9:41\" or \"2026-01-13T09:41\"",
                    {name, *profile.appClock});
            // Nothing was parsed, so there is no value for the status-bar test below to look at.
            continue;
        }
        // A clock set to "status-bar" takes its time from the profile's status bar, so that bar
        // must exist, have a time, and have one that parses as a clock setting itself.
        if (std::holds_alternative<AppClock::Setting::StatusBar>(setting->value)) {
            const bool readableTime = profile.statusBar && profile.statusBar->time &&
                                      AppClock::Setting::parse(*profile.statusBar->time).has_value();
            if (!readableTime)
                out.add(Kind::appClockNeedsStatusBarTime, at + ".appClock",
                        "\"status-bar\" needs a statusBar time like 9:41", {name});
        }
    }
}

// Only the path's text is judged; a state whose folder doesn't exist yet is still valid.
void checkStates(const Project& project, Found& out) {
    for (const auto& [name, state] : project.states) {
        if (!isStatePathInside(state.path)) {
            out.add(Kind::statePathOutside, "states." + name + ".path",
                    inQuotes(state.path) + " must be a folder inside the project folder, like \"states/signed-in\"",
                    {name, state.path});
        }
    }
}

const char* const kQueryFields = "give at least one of identifier, label, labelContains, value, type";

struct StepProblem {
    Kind kind;
    std::string field;  // ".openURL", ".waitFor.timeout"
    std::string detail;
};

// At most one problem per step; every kind says what it checks, none falls through.
std::optional<StepProblem> stepProblem(const FlowStep& step) {
    using S = FlowStep;
    using Result = std::optional<StepProblem>;
    return std::visit(
        Overloaded{
            [](const LaunchStep&) -> Result { return std::nullopt; },
            [](const S::OpenURL& open) -> Result {
                if (!isAbsoluteURL(open.url))
                    return StepProblem{Kind::stepURL, ".openURL", inQuotes(open.url) + " is not an absolute URL"};
                return std::nullopt;
            },
            [](const S::WaitFor& waitFor) -> Result {
                // Tested before the timeout, so a step with both faults is reported for its
                // missing query alone.
                if (waitFor.query.isEmpty()) return StepProblem{Kind::stepWaitForQuery, ".waitFor", kQueryFields};
                // Written as a negation so that NaN fails too, since comparing it with 0 gives
                // false.
                if (!(waitFor.query.timeout > 0))
                    return StepProblem{Kind::stepWaitForTimeout, ".waitFor.timeout", "must be positive"};
                return std::nullopt;
            },
            [](const S::Tap& tap) -> Result {
                // Three faults share one kind and one message, which therefore lists all three
                // conditions.
                if (tap.query.isEmpty() || tap.query.absent || !(tap.query.timeout > 0))
                    return StepProblem{Kind::stepTapQuery, ".tap",
                                       std::string(kQueryFields) + "; no absent; a positive timeout"};
                return std::nullopt;
            },
            [](const S::Wait& wait) -> Result {
                // Zero is allowed: a wait of 0 seconds is valid.
                if (wait.seconds < 0) return StepProblem{Kind::stepWaitNegative, ".wait", "must not be negative"};
                return std::nullopt;
            },
            [](const ScrollTarget& scroll) -> Result {
                if (scroll.query.isEmpty() || scroll.query.absent)
                    return StepProblem{Kind::stepScrollToQuery, ".scrollTo", std::string(kQueryFields) + "; no absent"};
                // Both ends belong to the range: 1 and 50 pass, 0 and 51 fail.
                if (scroll.swipes < 1 || scroll.swipes > 50)
                    return StepProblem{Kind::stepScrollToSwipes, ".scrollTo.swipes", "must be 1 to 50"};
                return std::nullopt;
            },
        },
        step.payload);
}

void checkFlows(const Project& project, Found& out) {
    for (const auto& [name, steps] : project.flows) {
        const std::string at = "flows." + name;
        // The empty test must come first, as front() on an empty vector is undefined. A flow that
        // fails here gets this one problem and its steps aren't looked at.
        if (steps.empty() || steps.front().kind() != FlowStep::Kind::launch) {
            out.add(Kind::flowNoLaunch, at, "must start with a launch step", {name});
            continue;
        }
        // Starts after the launch step tested above, while i stays the step's index in the file: a
        // bad URL in the third step of "login" is placed at "flows.login[2].openURL". A later
        // launch step is accepted.
        for (std::size_t i = 1; i < steps.size(); ++i) {
            if (auto problem = stepProblem(steps[i])) {
                const std::string index = std::to_string(i);
                out.add(problem->kind, at + "[" + index + "]" + problem->field, problem->detail, {name, index});
            }
        }
    }
}

// Adds one problem for each value sameIgnoringCase returns; the field name serves both the place
// and the arguments.
void reportRepeats(const std::string& set, const std::string& field, const std::vector<std::string>& list, Found& out) {
    for (const std::string& value : sameIgnoringCase(list))
        out.add(Kind::setListRepeat, "sets." + set + "." + field, inQuotes(value) + " is listed twice",
                {set, field, value});
}

// The project's own folder that a set's captures would land in, when its
// output (relative to the project) puts them there; absolute outputs and
// those that leave the project are the user's.
std::optional<std::string> projectFolderHolding(const std::string& output, const std::string& set) {
    if (output.empty() || output.front() == '/' || output.front() == '~') return std::nullopt;
    // Normalised before the first step is read, so detours don't hide the target: output "." with
    // set "poses" gives "poses", and "captures/../states" with set "x" gives "states/x".
    const std::filesystem::path folder = (std::filesystem::path(output) / set).lexically_normal();
    if (folder.empty()) return std::nullopt;
    const std::string first = folder.begin()->string();
    // Only the first step matters, and it must match whole: "captures/states" is no conflict, nor
    // is "templates-old". An output that leaves the project starts with ".." and matches none.
    for (const char* own : {"templates", "poses", "releases", "states"})
        if (first == own) return first;
    return std::nullopt;
}

// No test ends the function early, so a set's problems all appear in one pass. The order of the
// tests is the order of the messages.
void checkSet(const Project& project, const std::string& name, const CaptureSet& set,
              const std::vector<std::string>& templateNames, Found& out) {
    const std::string at = "sets." + name;
    if (!isPathSafe(name))
        out.add(Kind::setNameCharacters, at, "set names may only use letters, digits, - _ .", {name});
    // The name is tested for emptiness first because front() needs a character.
    if (!name.empty() && (name.front() == '_' || name.front() == '.')) {
        out.add(Kind::setNameReserved, at, "names starting with _ or . are Veltrix's own", {name});
    }
    if (const std::optional<std::string> own = projectFolderHolding(project.output, name))
        out.add(Kind::setFolderInProjectFolder, at,
                "its captures would go into the project's " + *own + " folder; give the set or the output another name",
                {name, *own});
    // The limit is worked out from the template names, so adding a template can make a set name
    // that passed before too long.
    if (const std::size_t longest = longestSetName(templateNames); name.size() > longest)
        out.add(Kind::setNameTooLong, at, "the name is " + tooLongDetail(longest), {name, std::to_string(longest)});
    // A set without a profile is valid; only a named one has to exist.
    if (set.profile && !project.profiles.contains(*set.profile)) {
        out.add(Kind::setProfileMissing, at + ".profile", "no profile named " + inQuotes(*set.profile),
                {name, *set.profile});
    }
    // An empty list is reported once, and the loops over it then simply do nothing.
    auto empty = [&](const char* field) { out.add(Kind::setListEmpty, at + "." + field, "empty", {name, field}); };
    if (set.locales.empty()) empty("locales");

    // Appearances are enum values, so they are turned into their written names for reportRepeats,
    // which compares strings.
    std::vector<std::string> appearanceNames;
    for (Appearance appearance : set.appearances) appearanceNames.emplace_back(rawValue(appearance));
    reportRepeats(name, "locales", set.locales, out);
    reportRepeats(name, "devices", set.devices, out);
    reportRepeats(name, "appearances", appearanceNames, out);

    for (const std::string& locale : set.locales) {
        if (!isLanguageTag(locale))
            out.add(Kind::setLocaleNotTag, at + ".locales", inQuotes(locale) + " is not a language tag like en-US",
                    {name, locale});
    }
    if (set.devices.empty()) empty("devices");
    for (const std::string& device : set.devices) {
        // The lookup is exact: "Phone" does not find a device stored as "phone".
        if (!project.devices.contains(device))
            out.add(Kind::setDeviceMissing, at + ".devices", "no device named " + inQuotes(device), {name, device});
    }
    if (set.appearances.empty()) empty("appearances");
    if (set.frames.empty()) empty("frames");

    std::set<std::string> seenFrames;
    for (std::size_t i = 0; i < set.frames.size(); ++i) {
        const Frame& frame = set.frames[i];
        const std::string index = std::to_string(i);
        const std::string frameAt = at + ".frames[" + index + "]";
        if (!isPathSafe(frame.name)) {
            out.add(Kind::frameNameCharacters, frameAt + ".name",
                    inQuotes(frame.name) + " may only use letters, digits, - _ .", {name, index, frame.name});
        }
        // insert fails from the second use on, so the later frame is reported and not the first;
        // three frames of one name give two problems. Letter case counts here.
        if (!seenFrames.insert(frame.name).second)
            out.add(Kind::frameNameTwice, frameAt + ".name", inQuotes(frame.name) + " is used twice",
                    {name, index, frame.name});
        // Located at the frame, not its name: the name's messages are read as the character rule.
        if (const std::size_t longest = longestFrameName(static_cast<int>(i + 1), set.devices);
            frame.name.size() > longest)
            out.add(Kind::frameNameTooLong, frameAt,
                    "the name " + inQuotes(frame.name) + " is " + tooLongDetail(longest),
                    {name, index, frame.name, std::to_string(longest)});
        if (!project.flows.contains(frame.flow))
            out.add(Kind::frameFlowMissing, frameAt + ".flow", "no flow named " + inQuotes(frame.flow),
                    {name, index, frame.flow});
        // Unlike the flow, the state is optional; a frame without one skips the lookup.
        if (frame.state && !project.states.contains(*frame.state)) {
            out.add(Kind::frameStateMissing, frameAt + ".state", "no state named " + inQuotes(*frame.state),
                    {name, index, *frame.state});
        }
    }
}

void checkSets(const Project& project, const std::vector<std::string>& templateNames, Found& out) {
    // Having no sets is a problem in itself, since each test below runs per set and would stay
    // silent.
    if (project.sets.empty()) out.add(Kind::noSets, "sets", "define at least one set", {});
    std::vector<std::string> names;
    for (const auto& entry : project.sets) names.push_back(entry.first);  // ascending already
    // Map keys are unique, so whatever is found here differs in letter case alone.
    for (const std::string& name : sameIgnoringCase(names)) {
        out.add(Kind::setNameCase, "sets." + name, "another set has this name in other letter case", {name});
    }
    for (const auto& [name, set] : project.sets) checkSet(project, name, set, templateNames, out);
}

}  // namespace

// The framed folder of a set and a template is "<set>.<template>", and set
// names may hold dots, so one folder can have two owners.
std::vector<Problem> Project::folderProblems(const std::vector<std::string>& setNames,
                                             const std::vector<std::string>& templateNames) {
    Found out;
    // A copy for quick lookup; the loops below walk setNames itself, whose order decides which set
    // is reported and which is called the other.
    const std::set<std::string> sets(setNames.begin(), setNames.end());
    std::map<std::string, std::pair<std::string, std::string>> framed;  // folder → first set and template
    for (const std::string& name : setNames) {
        for (const std::string& t : templateNames) {
            const std::string folder = name + "." + t;
            // This asks whether a framed folder is some set's own capture folder. The problem is
            // placed at that set, not at the one being framed.
            if (sets.contains(folder)) {
                out.add(Kind::setFolderIsFramed, "sets." + folder,
                        "its folder is also where set " + name + " is framed with the template " + t,
                        {folder, name, t});
            }
            // emplace keeps the first owner. With sets "a" and "a.b" and templates "b.c" and "c",
            // "a" with "b.c" claims "a.b.c" first; "a.b" with "c" then finds it taken and is
            // reported.
            const auto [first, added] = framed.emplace(folder, std::pair{name, t});
            // One set reaches the same folder twice only when a name is repeated in the lists,
            // which is no conflict between sets.
            if (!added && first->second.first != name) {
                const auto& [otherSet, otherTemplate] = first->second;
                out.add(Kind::setFolderShared, "sets." + name,
                        "framed with the template " + t + ", it shares the folder " + folder + " with set " + otherSet +
                            " framed with " + otherTemplate,
                        {name, t, folder, otherSet, otherTemplate});
            }
        }
    }
    // A member isn't moved from on return by itself; without std::move the vector would be copied.
    return std::move(out.problems);
}

// With no template names the framed-folder rules have nothing to combine and find nothing.
std::vector<std::string> Project::validate() const { return messagesOf(check()); }

std::vector<std::string> Project::validate(const std::vector<std::string>& templateNames) const {
    return messagesOf(check(templateNames));
}

std::vector<Problem> Project::check(const std::vector<std::string>& templateNames) const {
    Found out;
    // A wrong version doesn't end the check. The message spells out the expected 1, so it must
    // change together with currentSchemaVersion.
    if (schemaVersion != currentSchemaVersion) {
        const std::string version = std::to_string(schemaVersion);
        out.problems.push_back({Kind::schemaUnsupported,
                                "schemaVersion",
                                {version},
                                "schemaVersion " + version + " is not supported (expected 1)"});
    }
    // Pushed directly, not through add, because this line has no colon between place and detail.
    if (app.bundleID.empty())
        out.problems.push_back({Kind::bundleIDMissing, "app.bundleId", {}, "app.bundleId is empty"});
    if (app.build && !isAppBuildInside(*app.build)) {
        out.add(Kind::appBuildOutside, "app.build",
                inQuotes(*app.build) + " must be a .app inside the project folder, like \"Build/MyApp.app\"",
                {*app.build});
    }
    // The order of these calls sets the order of the lines the user reads.
    checkDevices(*this, out);
    checkProfiles(*this, out);
    checkFlows(*this, out);
    checkStates(*this, out);
    checkSets(*this, templateNames, out);
    if (preflight) {
        // Its lines are "<where>: <what>", and no place it names holds a colon.
        for (std::string& message : preflight->problems("preflight")) {
            // Splits at the first colon and space: "preflight.x: too low" gives the place
            // "preflight.x" and the detail "too low". Without a colon the whole line becomes the
            // place. Both parts are copied out before message is moved.
            const std::size_t colon = message.find(": ");
            std::string at = message.substr(0, colon);
            std::string detail = colon == std::string::npos ? std::string() : message.substr(colon + 2);
            out.problems.push_back({Kind::preflightSetting, std::move(at), {std::move(detail)}, std::move(message)});
        }
    }
    // Leaving the argument out is fine; when given, it has to be a single word, so "-link now" and
    // empty text are refused.
    if (links && links->launchArgument && (links->launchArgument->empty() || hasWhiteSpace(*links->launchArgument))) {
        out.add(Kind::launchArgument, "links.launchArgument",
                inQuotes(*links->launchArgument) + " must be one launch argument, like -link",
                {*links->launchArgument});
    }
    // Stated as what must hold, so NaN fails as well. The three settings share one problem, and a
    // threshold of exactly 0 or 1 passes.
    const bool settleOK =
        settle.timeout > 0 && settle.stableFrames >= 1 && settle.threshold >= 0 && settle.threshold <= 1;
    if (!settleOK)
        out.add(Kind::settle, "settle", "timeout must be positive, stableFrames at least 1, threshold within 0...1",
                {});
    // Map order gives the ascending names that folderProblems is documented to take.
    std::vector<std::string> setNames;
    for (const auto& entry : sets) setNames.push_back(entry.first);
    out.add(folderProblems(setNames, templateNames));
    return std::move(out.problems);
}

}  // namespace veltrix
