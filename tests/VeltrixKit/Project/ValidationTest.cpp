#include "ProjectTestSupport.h"

#include "VeltrixKit/Project/Problem.h"
#include "VeltrixKit/Project/Project.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace veltrix;
using veltrix::testing::fixturePath;
using veltrix::testing::minimalProject;
using veltrix::testing::readBytes;
using Messages = std::vector<std::string>;

// One project that breaks every rule but the one that needs no sets at all,
// written out of order: the messages follow the rules and sorted names.
TEST(Validation, EveryMessageInRuleOrder) {
    const Project project = Project::decoded(readBytes(fixturePath("every-rule.json")));
    const Messages expected{
        "schemaVersion 0 is not supported (expected 1)",
        "app.bundleId is empty",
        "app.build: \"Build/../MyApp.app\" must be a .app inside the project folder, like \"Build/MyApp.app\"",
        "devices.bad key: device names may only use letters, digits, - _ .",
        "devices.bad key: needs a simulator name or a udid",
        "devices.bad key.expectedSize: must be positive",
        "profiles.clock.appClock: \"noon\" is not \"status-bar\", \"9:41\" or \"2026-01-13T09:41\"",
        "profiles.marketing.statusBar.wifiBars: 5 is outside 0...3",
        "profiles.marketing.appClock: \"status-bar\" needs a statusBar time like 9:41",
        "flows.broken: must start with a launch step",
        "flows.home[1].openURL: \"not a url\" is not an absolute URL",
        "flows.home[2].waitFor: give at least one of identifier, label, labelContains, value, type",
        "flows.home[3].waitFor.timeout: must be positive",
        "flows.home[4].tap: give at least one of identifier, label, labelContains, value, type; no absent; a "
        "positive timeout",
        "flows.home[5].wait: must not be negative",
        "flows.home[6].scrollTo: give at least one of identifier, label, labelContains, value, type; no absent",
        "flows.home[7].scrollTo.swipes: must be 1 to 50",
        "sets.store: another set has this name in other letter case",
        "sets._drafts: names starting with _ or . are Veltrix's own",
        "sets._drafts.locales: \"en-us\" is listed twice",
        "sets._drafts.devices: \"Phone\" is listed twice",
        "sets._drafts.appearances: \"dark\" is listed twice",
        "sets._drafts.locales: \"xx\" is not a language tag like en-US",
        "sets._drafts.locales: \"en US\" is not a language tag like en-US",
        "sets._drafts.devices: no device named \"ghost\"",
        "sets._drafts.devices: no device named \"Phone\"",
        "sets._drafts.frames[0].name: \"a/b\" may only use letters, digits, - _ .",
        "sets._drafts.frames[1].state: no state named \"nowhere\"",
        "sets._drafts.frames[2].name: \"home\" is used twice",
        "sets._drafts.frames[2].flow: no flow named \"missing\"",
        "sets.bad set: set names may only use letters, digits, - _ .",
        "sets.bad set.profile: no profile named \"nobody\"",
        "sets.bad set.locales: empty",
        "sets.bad set.devices: empty",
        "sets.bad set.appearances: empty",
        "sets.bad set.frames: empty",
        "preflight.deny[0]: empty",
        "links.launchArgument: \"-link now\" must be one launch argument, like -link",
        "settle: timeout must be positive, stableFrames at least 1, threshold within 0...1",
    };
    const Messages actual = project.validate();
    EXPECT_EQ(actual, expected);
    // Validation reports; it never changes what it examines.
    EXPECT_EQ(project, Project::decoded(readBytes(fixturePath("every-rule.json"))));
}

// The same problems as data: a kind, a place and the names they are about,
// so no reader has to take the line apart.
TEST(Validation, EachProblemHasItsKindPlaceAndArguments) {
    const Project project = Project::decoded(readBytes(fixturePath("every-rule.json")));
    const std::vector<Problem> found = project.check();
    EXPECT_EQ(messagesOf(found), project.validate());
    for (const Problem& problem : found) EXPECT_NE(problem.kind, Problem::Kind::other) << problem.message;
    using K = Problem::Kind;
    const std::vector<Problem> expected{
        {K::bundleIDMissing, "app.bundleId", {}, "app.bundleId is empty"},
        {K::statusBarValue,
         "profiles.marketing.statusBar.wifiBars",
         {"marketing", "wifiBars", "5 is outside 0...3"},
         "profiles.marketing.statusBar.wifiBars: 5 is outside 0...3"},
        {K::stepScrollToSwipes,
         "flows.home[7].scrollTo.swipes",
         {"home", "7"},
         "flows.home[7].scrollTo.swipes: must be 1 to 50"},
        {K::setListRepeat,
         "sets._drafts.devices",
         {"_drafts", "devices", "Phone"},
         "sets._drafts.devices: \"Phone\" is listed twice"},
        {K::frameFlowMissing,
         "sets._drafts.frames[2].flow",
         {"_drafts", "2", "missing"},
         "sets._drafts.frames[2].flow: no flow named \"missing\""},
        {K::setListEmpty, "sets.bad set.frames", {"bad set", "frames"}, "sets.bad set.frames: empty"},
        {K::preflightSetting, "preflight.deny[0]", {"empty"}, "preflight.deny[0]: empty"},
    };
    for (const Problem& problem : expected)
        EXPECT_NE(std::find(found.begin(), found.end(), problem), found.end()) << problem.message;

    // A set whose name holds a dot is named whole, not split at the dot.
    EXPECT_EQ(
        Project::folderProblems({"a", "a.listing"}, {"listing"}),
        (std::vector<Problem>{{K::setFolderIsFramed,
                               "sets.a.listing",
                               {"a.listing", "a", "listing"},
                               "sets.a.listing: its folder is also where set a is framed with the template listing"}}));
}

TEST(Validation, SingleRulesAndTheirEdges) {
    struct Case {
        const char* what;
        std::function<void(Project&)> change;
        Messages expected;
    };
    const auto set = [](Project& p) -> CaptureSet& { return p.sets.at("store"); };
    const auto step = [](Project& p, FlowStep s) { p.flows.at("home").push_back(std::move(s)); };
    const auto clockProfile = [](const char* clock, std::optional<std::string> time) {
        return [=](Project& p) {
            Profile profile;
            profile.appClock = clock;
            if (time) {
                profile.statusBar = StatusBar{};
                profile.statusBar->time = time;
            }
            p.profiles["clean"] = profile;
        };
    };
    const std::string badBuild = "\" must be a .app inside the project folder, like \"Build/MyApp.app\"";
    const std::string badState = "\" must be a folder inside the project folder, like \"states/signed-in\"";
    const std::string statusBarClock = "profiles.clean.appClock: \"status-bar\" needs a statusBar time like 9:41";
    ElementQuery label;
    label.label = "";  // present, though empty
    ElementQuery goneLabel = label;
    goneLabel.absent = true;
    ElementQuery more;
    more.identifier = "more";

    const Case cases[] = {
        {"minimal project", [](Project&) {}, {}},
        {"no sets", [](Project& p) { p.sets.clear(); }, {"sets: define at least one set"}},
        {"build inside", [](Project& p) { p.app.build = "Build/MyApp.app"; }, {}},
        {"build ..x", [](Project& p) { p.app.build = "Build/..x.app"; }, {}},
        {"build case",
         [](Project& p) { p.app.build = "Build/MyApp.APP"; },
         {"app.build: \"Build/MyApp.APP" + badBuild}},
        {"build absolute",
         [](Project& p) { p.app.build = "/Users/me/MyApp.app"; },
         {"app.build: \"/Users/me/MyApp.app" + badBuild}},
        {"build home", [](Project& p) { p.app.build = "~/MyApp.app"; }, {"app.build: \"~/MyApp.app" + badBuild}},
        {"build empty", [](Project& p) { p.app.build = ""; }, {"app.build: \"" + badBuild}},
        {"state inside", [](Project& p) { p.states["in"] = StateReference{"states/./in/../signed-in/"}; }, {}},
        {"state dot", [](Project& p) { p.states["dot"] = StateReference{"."}; }, {"states.dot.path: \"." + badState}},
        {"state folding to the project",
         [](Project& p) { p.states["s"] = StateReference{"states/.."}; },
         {"states.s.path: \"states/.." + badState}},
        {"state empty", [](Project& p) { p.states["s"] = StateReference{""}; }, {"states.s.path: \"" + badState}},
        {"state above", [](Project& p) { p.states["up"] = StateReference{".."}; }, {"states.up.path: \".." + badState}},
        {"state beside",
         [](Project& p) { p.states["s"] = StateReference{"states/../../victim"}; },
         {"states.s.path: \"states/../../victim" + badState}},
        {"state absolute",
         [](Project& p) { p.states["s"] = StateReference{"/tmp/victim"}; },
         {"states.s.path: \"/tmp/victim" + badState}},
        {"state home", [](Project& p) { p.states["s"] = StateReference{"~"}; }, {"states.s.path: \"~" + badState}},
        {"state under home",
         [](Project& p) { p.states["s"] = StateReference{"~/states/s"}; },
         {"states.s.path: \"~/states/s" + badState}},
        {"udid only",
         [](Project& p) {
             p.devices["phone"] = DeviceSlot{std::nullopt, "UDID", std::nullopt, std::nullopt};
         },
         {}},
        {"device key",
         [](Project& p) { p.devices["ph\xC3\xB6ne"] = p.devices["phone"]; },
         {"devices.ph\xC3\xB6ne: device names may only use letters, digits, - _ ."}},
        {"clock on status bar", clockProfile("status-bar", "9:41"), {}},
        {"clock on dated status bar", clockProfile("status-bar", "2026-01-13T09:41"), {}},
        {"clock without status bar", clockProfile("status-bar", std::nullopt), {statusBarClock}},
        {"clock on unreadable time", clockProfile("status-bar", "noon"), {statusBarClock}},
        {"fixed clock", clockProfile("9:41", std::nullopt), {}},
        {"empty flow", [](Project& p) { p.flows["home"].clear(); }, {"flows.home: must start with a launch step"}},
        {"wait for empty label", [&](Project& p) { step(p, FlowStep::waitFor(label)); }, {}},
        {"wait for absence", [&](Project& p) { step(p, FlowStep::waitFor(goneLabel)); }, {}},
        {"one swipe",
         [&](Project& p) {
             step(p, FlowStep::scrollTo({more, ScrollDirection::up, 1}));
         },
         {}},
        {"fifty swipes",
         [&](Project& p) {
             step(p, FlowStep::scrollTo({more, ScrollDirection::down, 50}));
         },
         {}},
        {"no swipes",
         [&](Project& p) {
             step(p, FlowStep::scrollTo({more, ScrollDirection::down, 0}));
         },
         {"flows.home[1].scrollTo.swipes: must be 1 to 50"}},
        {"link url", [&](Project& p) { step(p, FlowStep::openURL("garden://plants/12")); }, {}},
        {"locales",
         [&](Project& p) {
             set(p).locales = {"en-US", "en_US", "en_GB", "de", "zh-Hans", "zh_Hant_TW", "zh-Hant-TW", "no", "es-419"};
         },
         {}},
        // A locale is a folder name: only the subtags the store's locales have, each of bounded length.
        {"locales of other shapes",
         [&](Project& p) {
             set(p).locales = {
                 "en-" + std::string(300, 'a'), "en_" + std::string(300, 'a'), "en-US-x", "de-DE-1996", "en-", "en_"};
         },
         {"sets.store.locales: \"en-" + std::string(300, 'a') + "\" is not a language tag like en-US",
          "sets.store.locales: \"en_" + std::string(300, 'a') + "\" is not a language tag like en-US",
          "sets.store.locales: \"en-US-x\" is not a language tag like en-US",
          "sets.store.locales: \"de-DE-1996\" is not a language tag like en-US",
          "sets.store.locales: \"en-\" is not a language tag like en-US",
          "sets.store.locales: \"en_\" is not a language tag like en-US"}},
        {"made-up locales",
         [&](Project& p) {
             set(p).locales = {"und", "123", "-US", "e"};
         },
         {"sets.store.locales: \"und\" is not a language tag like en-US",
          "sets.store.locales: \"123\" is not a language tag like en-US",
          "sets.store.locales: \"-US\" is not a language tag like en-US",
          "sets.store.locales: \"e\" is not a language tag like en-US"}},
        {"repeated locales",
         [&](Project& p) {
             set(p).locales = {"en-US", "en-us", "en-US"};
         },
         {"sets.store.locales: \"en-us\" is listed twice", "sets.store.locales: \"en-US\" is listed twice"}},
        {"empty locales", [&](Project& p) { set(p).locales.clear(); }, {"sets.store.locales: empty"}},
        {"device twice missing",
         [&](Project& p) {
             set(p).devices = {"phone", "tablet", "tablet"};
         },
         {"sets.store.devices: \"tablet\" is listed twice", "sets.store.devices: no device named \"tablet\"",
          "sets.store.devices: no device named \"tablet\""}},
        {"frames in other case",
         [&](Project& p) {
             set(p).frames = {Frame{"Home", "home", {}, {}}, Frame{"home", "home", {}, {}}};
         },
         {}},
        {"frame name",
         [&](Project& p) { set(p).frames[0].name = ".."; },
         {"sets.store.frames[0].name: \"..\" may only use letters, digits, - _ ."}},
        {"set name with a dot", [](Project& p) { p.sets["store.v2"] = p.sets["store"]; }, {}},
        {"set folder on the project's poses",
         [](Project& p) {
             p.output = ".";
             p.sets["poses"] = p.sets["store"];
         },
         {"sets.poses: its captures would go into the project's poses folder; give the set or the output another "
          "name"}},
        {"output in the project's templates",
         [](Project& p) { p.output = "./captures/../templates"; },
         {"sets.store: its captures would go into the project's templates folder; give the set or the output another "
          "name"}},
        {"set folder beside the project's folders",
         [](Project& p) {
             p.output = ".";
             p.sets["releases-2"] = p.sets["store"];
             p.sets.erase("store");
         },
         {}},
        {"absolute output", [](Project& p) { p.output = "/tmp/states"; }, {}},
        {"hidden set",
         [](Project& p) { p.sets[".hidden"] = p.sets["store"]; },
         {"sets..hidden: names starting with _ or . are Veltrix's own"}},
        {"link argument", [](Project& p) { p.links = LinkSettings{"-link"}; }, {}},
        {"empty link argument",
         [](Project& p) { p.links = LinkSettings{""}; },
         {"links.launchArgument: \"\" must be one launch argument, like -link"}},
        {"link argument with a no-break space",
         [](Project& p) { p.links = LinkSettings{"-link\xC2\xA0x"}; },
         {"links.launchArgument: \"-link\xC2\xA0x\" must be one launch argument, like -link"}},
        {"no link argument", [](Project& p) { p.links = LinkSettings{}; }, {}},
        {"settle edges",
         [](Project& p) {
             p.settle = SettleOptions{0.1, -1, 1, 1, -1};
         },
         {}},
        {"settle frames",
         [](Project& p) { p.settle.stableFrames = 0; },
         {"settle: timeout must be positive, stableFrames at least 1, threshold within 0...1"}},
        {"settle threshold",
         [](Project& p) { p.settle.threshold = -0.1; },
         {"settle: timeout must be positive, stableFrames at least 1, threshold within 0...1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project project = minimalProject();
        c.change(project);
        EXPECT_EQ(project.validate(), c.expected);
    }
}

// Set names may hold dots, and a framed folder is "<set>.<template>": a set
// whose folder another set is framed into, or two sets framed into one
// folder, are refused at their set.
TEST(Validation, FoldersThatTwoSetsWouldShare) {
    Project project = veltrix::testing::minimalProject();
    const CaptureSet set = project.sets.at("store");
    EXPECT_EQ(project.validate({"listing", "z"}), Messages{});
    project.sets["store.listing"] = set;
    EXPECT_EQ(project.validate(), Messages{});
    EXPECT_EQ(project.validate({"listing"}),
              Messages{"sets.store.listing: its folder is also where set store is framed with the template listing"});
    project.sets.erase("store.listing");
    project.sets["store.a"] = set;
    EXPECT_EQ(project.validate({"a.z", "z"}),
              Messages{"sets.store.a: framed with the template z, it shares the folder store.a.z with set store framed "
                       "with a.z"});
}

// A set or frame name whose files would pass 255 characters is refused where
// it stands; the set's limit comes down with the templates' names.
TEST(Validation, NamesWhoseFilesWouldBeTooLong) {
    Project project = veltrix::testing::minimalProject();
    CaptureSet set = project.sets.at("store");
    set.frames[0].name = std::string(183, 'f');
    project.sets.clear();
    project.sets[std::string(300, 's')] = set;
    const std::string at = "sets." + std::string(300, 's');
    const std::string tail = "too long: the names of the files named after it would pass 255 characters (at most ";
    EXPECT_EQ(project.validate(),
              (Messages{at + ": the name is " + tail + "241 here)",
                        at + ".frames[0]: the name \"" + std::string(183, 'f') + "\" is " + tail + "182 here)"}));
    project.sets.clear();
    set.frames[0].name = "home";
    project.sets[std::string(230, 's')] = set;
    EXPECT_EQ(project.validate({"listing"}), Messages{});
    EXPECT_EQ(project.validate({std::string(30, 't')}),
              Messages{"sets." + std::string(230, 's') + ": the name is " + tail + "224 here)"});

    // A device key is a folder and the front of every exported file's name.
    project = veltrix::testing::minimalProject();
    project.devices[std::string(246, 'd')] = project.devices.at("phone");
    EXPECT_EQ(project.validate(), Messages{});
    project.devices[std::string(247, 'd')] = project.devices.at("phone");
    EXPECT_EQ(project.validate(), Messages{"devices." + std::string(247, 'd') + ": the name is " + tail + "246 here)"});
    // Named by a set, it is refused at the device alone: its frames are not told they may have no name at all.
    project.sets.at("store").devices.push_back(std::string(247, 'd'));
    EXPECT_EQ(project.validate(), Messages{"devices." + std::string(247, 'd') + ": the name is " + tail + "246 here)"});
    // Beside a key that fits, the frame's room is what that key leaves.
    project.sets.at("store").devices.push_back(std::string(240, 'd'));
    project.devices[std::string(240, 'd')] = project.devices.at("phone");
    project.sets.at("store").frames[0].name = "homepage";
    EXPECT_EQ(project.validate(), (Messages{"devices." + std::string(247, 'd') + ": the name is " + tail + "246 here)",
                                            "sets.store.frames[0]: the name \"homepage\" is " + tail + "7 here)"}));
}

// A status-bar date and time that the clocks skip on the machine's own zone
// still name a moment (the calendar moves them on), so the project is as
// valid there as anywhere.
TEST(Validation, ATimeTheClocksSkipIsValidInEveryZone) {
    Project project = minimalProject();
    project.profiles["spring"] = Profile{.statusBar = StatusBar{.time = "2:30", .date = "2026-03-08"}};
    const QByteArray was = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    for (const char* zone : {"UTC", "America/St_Johns", "America/New_York"}) {
        qputenv("TZ", zone);
        EXPECT_EQ(project.validate(), Messages{}) << zone;
    }
    if (hadZone)
        qputenv("TZ", was);
    else
        qunsetenv("TZ");
}
