/*
 * Checks how a stored capture record is judged against the project, the installed app and the app
 * clock as they are now, and how two lists of flow steps are compared. The record tests share one
 * pattern: capturedRecord matches baseProject and the default facts, a test edits the project, the
 * facts or the record, and reasonsOf runs outOfDateReasons over the three. The unedited trio gives
 * an empty list, so a reason in a result comes from the test's own edit. The FlowChange test at
 * the end uses none of these helpers.
 */
#include "VeltrixKit/Core/ManifestDates.h"
#include "VeltrixKit/Records/FlowChange.h"
#include "VeltrixKit/Records/OutOfDateReason.h"

#include <gtest/gtest.h>

#include <functional>

namespace veltrix {

// Failures show the sentence rather than bytes.
void PrintTo(const OutOfDateReason& reason, std::ostream* out) { *out << reason.explanation(); }

namespace {

using R = OutOfDateReason;

// The spare entries matter: "clocked" differs from "clean" by having an app clock, and "other" is
// a state a test can point the frame at. The default facts cover only "demo", so a test that needs
// the age of "other" must add facts for it.
const std::string baseProject = R"({
  "schemaVersion": 1,
  "app": {"bundleId": "com.example.garden"},
  "devices": {"phone": {"simulator": "iPhone 16"}},
  "profiles": {"clean": {"statusBar": {"time": "9:41"}}, "clocked": {"appClock": "9:41"}},
  "states": {"demo": {"path": "states/demo"}, "other": {"path": "states/other"}},
  "flows": {"home": [{"launch": {}}, {"waitFor": {"identifier": "home"}}]},
  "sets": {"store": {"devices": ["phone"], "locales": ["en-US"], "profile": "clean",
                     "frames": [{"flow": "home", "name": "home", "state": "demo"}]}}
})";

// The parse result is dereferenced without a check, so the text must be a date that ManifestDates
// accepts.
QDateTime stampedAt(const char* text) { return *ManifestDates::parse(text); }

// A fixed moment instead of the system clock, so that ages in days come out the same on every run.
const QDateTime now = stampedAt("2026-03-01T12:00:00.000Z");
// Two days old at now (27 February to 1 March 2026), well short of the 15 days at which a StateOld
// reason appears.
const EnvironmentFacts::StateFacts demoFacts{"d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1d1", stampedAt("2026-02-27T12:00:00.000Z")};

// Parses the text afresh on each call, so one test's edit can't reach another. An empty function
// is allowed and leaves the base project as it is; the CaptureStateChanges table relies on that.
Project project(const std::function<void(Project&)>& edit = {}) {
    Project p = Project::decoded(QByteArray::fromStdString(baseProject));
    if (edit) edit(p);
    return p;
}

EnvironmentFacts facts(const std::function<void(EnvironmentFacts&)>& edit = {}) {
    EnvironmentFacts f;
    f.installed["phone"] = InstalledApp{"1.2", "7", "Garden"};
    f.states["demo"] = demoFacts;
    f.clockIsOff = false;
    if (edit) edit(f);
    return f;
}

// A record captured from the base project and facts, so it starts current.
CellRecord capturedRecord(bool clock = false) {
    // Built on the unedited project and facts, whatever the calling test edits later.
    FreshnessChecker checker(project(), facts(), now);
    CellRecord record;
    record.id = "store/en-US/phone/light/home";
    record.frame = "home";
    record.position = 1;
    record.locale = "en-US";
    record.device = "phone";
    record.profile = "clean";
    record.state = "demo";
    // The app name is left unset, so reasons take the name from the installed app, "Garden",
    // unless a test fills it in.
    record.app = {"com.example.garden", "1.2", "7", std::nullopt};
    record.status = CellRecord::Status::captured;
    record.capturedAt = now;
    // The inputs come from the checker itself rather than from written-out fingerprints, so a
    // later check of the same project finds them equal however they are computed.
    record.inputs = checker.inputs("store", project().sets.at("store").frames.at(0));
    // Replaces what the checker recorded for the clock. False agrees with the "clean" profile,
    // which has no app clock; passing true makes a record that differs in the clock alone.
    record.inputs->clock = clock;
    return record;
}

// Default arguments are evaluated at each call, so a test names just the part it changed and gets
// a fresh base for the rest. The set is fixed to "store"; another set needs a direct call to
// outOfDateReasons.
std::vector<R> reasonsOf(const CellRecord& record, const Project& p = project(), const EnvironmentFacts& f = facts(),
                         const QDateTime& when = now) {
    FreshnessChecker checker(p, f, when);
    return outOfDateReasons(checker, record, "store");
}

TEST(OutOfDate, EveryReasonHasItsSentence) {
    // The flag in ClockChanged tells how the clock was at capture, not how it is now: true reads
    // "was on for this capture, and it's off now".
    const std::vector<std::pair<R, std::string>> cases{
        {{R::AppChanged{"Garden", "1.2", "1.3"}}, "Captured with Garden 1.2; the simulator now has 1.3"},
        {{R::OtherApp{"com.example.old"}},
         "Captured from com.example.old, which isn't the app this project captures now"},
        {{R::FlowChanged{"home"}}, "Its flow, home, was edited after this capture"},
        {{R::ProfileChanged{"clean"}}, "Its profile, clean, was edited after this capture"},
        {{R::StateChanged{"demo"}}, "Its capture state, demo, was saved again after this capture"},
        {{R::StateOld{"demo", 15}}, "Its capture state, demo, is 15 days old"},
        {{R::ClockChanged{true}}, "The app clock was on for this capture, and it's off now"},
        {{R::ClockChanged{false}}, "The app clock was off for this capture, and it's on now"},
        {{R::PackageChanged{}}, "Its settings for Veltrix for iOS were edited after this capture"},
    };
    for (const auto& [reason, sentence] : cases) EXPECT_EQ(reason.explanation(), sentence);
}

TEST(OutOfDate, OnlyJudgedRecordsOfFramesThatStillExist) {
    EXPECT_TRUE(reasonsOf(capturedRecord()).empty());
    // Drops the waitFor step, which is enough to make a judged record out of date. Without such an
    // edit, the empty results below would prove nothing about status or frame.
    const Project edited = project([](Project& p) { p.flows["home"].pop_back(); });
    CellRecord unsettled = capturedRecord();
    unsettled.status = CellRecord::Status::unsettled;
    EXPECT_EQ(reasonsOf(unsettled, edited), std::vector<R>{{R::FlowChanged{"home"}}});
    for (auto status : {CellRecord::Status::failed, CellRecord::Status::skipped}) {
        CellRecord record = capturedRecord();
        record.status = status;
        EXPECT_TRUE(reasonsOf(record, edited).empty());
    }
    CellRecord renamed = capturedRecord();
    renamed.frame = "gone";
    EXPECT_TRUE(reasonsOf(renamed, edited).empty());
    // Called directly because reasonsOf passes "store". The record still has its store id, so it
    // is the set argument that finds no frame here.
    FreshnessChecker checker(edited, facts(), now);
    EXPECT_TRUE(outOfDateReasons(checker, capturedRecord(), "no-such-set").empty());
}

// Versions are compared first, and differing versions are shown without builds. Builds decide when
// the versions are equal or one is missing: 1.2 (7) against 1.2 (8), or against "build 8" when the
// installed app has no version. A side with neither value gives no reason, and neither does a
// change of name alone. The recorded name comes before the installed one, and with neither the
// last part of the bundle id is shown, as "garden". A different bundle id gives OtherApp alone,
// even though the versions differ too.
TEST(OutOfDate, InstalledVersionAgainstTheRecordedOne) {
    struct Case {
        CellRecord::App recorded;
        std::optional<InstalledApp> installed;
        std::vector<R> expected;
    };
    const std::string id = "com.example.garden";
    const std::vector<Case> cases{
        {{id, "1.2", "7", std::nullopt}, InstalledApp{"1.3", "7", "Garden"}, {{R::AppChanged{"Garden", "1.2", "1.3"}}}},
        {{id, "1.2", "7", std::nullopt},
         InstalledApp{"1.3", "9", std::nullopt},
         {{R::AppChanged{"garden", "1.2", "1.3"}}}},
        {{id, "1.2", "7", "Recorded"},
         InstalledApp{"1.2", "8", "Installed"},
         {{R::AppChanged{"Recorded", "1.2 (7)", "1.2 (8)"}}}},
        {{id, "1.2", "7", std::nullopt},
         InstalledApp{std::nullopt, "8", "Garden"},
         {{R::AppChanged{"Garden", "1.2 (7)", "build 8"}}}},
        {{id, std::nullopt, "7", std::nullopt},
         InstalledApp{std::nullopt, "8", "Garden"},
         {{R::AppChanged{"Garden", "build 7", "build 8"}}}},
        {{id, "1.2", "7", "Old name"}, InstalledApp{"1.2", "7", "New name"}, {}},
        {{id, "1.2", "7", std::nullopt}, InstalledApp{std::nullopt, std::nullopt, "Garden"}, {}},
        {{id, std::nullopt, std::nullopt, std::nullopt}, InstalledApp{"1.3", "8", "Garden"}, {}},
        {{id, "1.2", "7", std::nullopt}, std::nullopt, {}},
        {{"com.example.old", "1.0", "1", std::nullopt},
         InstalledApp{"1.3", "8", "Garden"},
         {{R::OtherApp{"com.example.old"}}}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        CellRecord record = capturedRecord();
        record.app = cases[i].recorded;
        const EnvironmentFacts f = facts([&](EnvironmentFacts& f) {
            // No installed app means an empty map, which is not the same as an entry whose version
            // and build are unset; the table has a row for each.
            if (cases[i].installed)
                f.installed["phone"] = *cases[i].installed;
            else
                f.installed.clear();
        });
        EXPECT_EQ(reasonsOf(record, project(), f), cases[i].expected) << "case " << i;
    }
}

TEST(OutOfDate, RecordWithoutInputsGetsOnlyAppAndAgeReasons) {
    CellRecord record = capturedRecord();
    record.inputs.reset();
    record.app.bundleId = "com.example.old";
    // Flow, profile and state are all edited, yet with no recorded inputs there is nothing to
    // compare them with, so none of the three is reported.
    const Project edited = project([](Project& p) {
        p.flows["home"].pop_back();
        p.profiles["clean"].appClock = "9:41";
        p.sets["store"].frames[0].state = "other";
    });
    // The age is that of the state the frame names now, "other", not of the record's "demo". From
    // 1 January 00:00 to 1 March 12:00 is 59 days and a half, and the half day is dropped.
    const EnvironmentFacts f = facts([](EnvironmentFacts& f) {
        f.states["other"] = {"0123456789abcdef0123456789abcdef", stampedAt("2026-01-01T00:00:00.000Z")};
    });
    EXPECT_EQ(reasonsOf(record, edited, f),
              (std::vector<R>{{R::OtherApp{"com.example.old"}}, {R::StateOld{"other", 59}}}));
}

TEST(OutOfDate, ProfileChangeWinsOverTheClock) {
    // This edit changes the profile and also turns the clock on, since the default facts say it
    // isn't off. The record had it off, so ClockChanged{false} would fit as well, but the profile
    // reason stands alone.
    const Project edited = project([](Project& p) { p.profiles["clean"].appClock = "9:41"; });
    EXPECT_EQ(reasonsOf(capturedRecord(false), edited), std::vector<R>{{R::ProfileChanged{"clean"}}});

    // A set that dropped its profile reports the record's profile name.
    const Project dropped = project([](Project& p) { p.sets["store"].profile.reset(); });
    EXPECT_EQ(reasonsOf(capturedRecord(), dropped), std::vector<R>{{R::ProfileChanged{"clean"}}});
}

TEST(OutOfDate, ClockSwitchedOnOrOff) {
    // The set's profile is "clocked" both at capture and now, so only the clock can change.
    const Project clocked = project([](Project& p) { p.sets["store"].profile = "clocked"; });
    // The inputs are taken from the clocked project so that the profile fingerprint matches;
    // otherwise ProfileChanged would hide the clock reason under test.
    auto record = [&](std::optional<bool> clock) {
        FreshnessChecker checker(clocked, facts(), now);
        CellRecord r = capturedRecord();
        r.profile = "clocked";
        r.inputs = checker.inputs("store", clocked.sets.at("store").frames.at(0));
        r.inputs->clock = clock;
        return r;
    };
    struct Case {
        std::optional<bool> recorded;
        std::optional<bool> clockIsOff;
        std::vector<R> expected;
    };
    // The second value is inverted against the first: {true, true} means on at capture and off
    // now. An unset value on either side means the clock isn't known, and no reason is given.
    const std::vector<Case> cases{
        {true, true, {{R::ClockChanged{true}}}},
        {false, false, {{R::ClockChanged{false}}}},
        {true, false, {}},
        {false, true, {}},
        {true, std::nullopt, {}},
        {std::nullopt, true, {}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const EnvironmentFacts f = facts([&](EnvironmentFacts& f) { f.clockIsOff = cases[i].clockIsOff; });
        EXPECT_EQ(reasonsOf(record(cases[i].recorded), clocked, f), cases[i].expected) << "case " << i;
    }
    // Without an app clock in the profile the clock is off now.
    EXPECT_EQ(reasonsOf(capturedRecord(true)), std::vector<R>{{R::ClockChanged{true}}});
}

TEST(OutOfDate, PackageSettingsOnlyWithARecordedFingerprint) {
    const Project edited = project([](Project& p) { p.sets["store"].frames[0].package = PackageSettings{{}, "big"}; });
    EXPECT_EQ(reasonsOf(capturedRecord(), edited), std::vector<R>{{R::PackageChanged{}}});
    // A record with its other inputs but no package fingerprint stays silent about the same edit.
    CellRecord old = capturedRecord();
    old.inputs->package.reset();
    EXPECT_TRUE(reasonsOf(old, edited).empty());
}

TEST(OutOfDate, CaptureStateChanges) {
    struct Case {
        std::function<void(Project&)> editProject;
        std::function<void(EnvironmentFacts&)> editFacts;
        std::vector<R> expected;
    };
    // When the frame names another state, the reason carries the new name, "other"; when it names
    // none, the recorded "demo" is used. A state whose facts are gone can't be compared and gives
    // no reason.
    const std::vector<Case> cases{
        {[](Project& p) { p.sets["store"].frames[0].state = "other"; }, {}, {{R::StateChanged{"other"}}}},
        {[](Project& p) { p.sets["store"].frames[0].state.reset(); }, {}, {{R::StateChanged{"demo"}}}},
        {{},
         [](EnvironmentFacts& f) { f.states["demo"].fingerprint = "ffffffffffffffffffffffffffffffff"; },
         {{R::StateChanged{"demo"}}}},
        {{}, [](EnvironmentFacts& f) { f.states.erase("demo"); }, {}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(reasonsOf(capturedRecord(), project(cases[i].editProject), facts(cases[i].editFacts)),
                  cases[i].expected)
            << "case " << i;
    }
    // A record made before states had facts, for a state that has them now.
    CellRecord unrecorded = capturedRecord();
    // Unlike the package and the clock, a missing state fingerprint counts as a change once the
    // state has facts.
    unrecorded.inputs->state.reset();
    EXPECT_EQ(reasonsOf(unrecorded), std::vector<R>{{R::StateChanged{"demo"}}});
}

// Age is cut down to whole days before it is compared, so an hour short of 15 days is still 14 and
// gives nothing. A creation time after now gives no reason either.
TEST(OutOfDate, StateAgeInWholeDays) {
    struct Case {
        const char* createdAt;
        std::vector<R> expected;
    };
    const std::vector<Case> cases{
        {"2026-02-14T13:00:00.000Z", {}},                           // 14 days 23 hours
        {"2026-02-14T12:00:00.000Z", {{R::StateOld{"demo", 15}}}},  // exactly 15 days
        {"2026-03-02T12:00:00.000Z", {}},                           // later than now
    };
    for (const auto& c : cases) {
        const EnvironmentFacts f =
            facts([&](EnvironmentFacts& f) { f.states["demo"].createdAt = stampedAt(c.createdAt); });
        CellRecord record = capturedRecord();
        // Keeps the recorded fingerprint equal to the current one, so StateChanged can't join the
        // age reason.
        record.inputs->state = f.states.at("demo").fingerprint;
        EXPECT_EQ(reasonsOf(record, project(), f), c.expected) << c.createdAt;
    }
}

TEST(OutOfDate, ReasonsComeInTheirOrder) {
    CellRecord record = capturedRecord();
    // One edit for each reason: flow, profile and package. The package settings are changed on the
    // set here, not on the frame, and are reported in the same way.
    const Project edited = project([](Project& p) {
        p.flows["home"].pop_back();
        p.profiles["clean"].contentSize = ContentSize::large;
        p.sets["store"].package = PackageSettings{true, std::nullopt};
    });
    // A new fingerprint and an old creation date give two separate reasons for one state. 30
    // January to 1 March is 30 days.
    const EnvironmentFacts f = facts([](EnvironmentFacts& f) {
        f.installed["phone"].version = "2.0";
        f.states["demo"] = {"ffffffffffffffffffffffffffffffff", stampedAt("2026-01-30T12:00:00.000Z")};
    });
    EXPECT_EQ(reasonsOf(record, edited, f), (std::vector<R>{{R::AppChanged{"Garden", "1.2", "2.0"}},
                                                            {R::FlowChanged{"home"}},
                                                            {R::ProfileChanged{"clean"}},
                                                            {R::PackageChanged{}},
                                                            {R::StateChanged{"demo"}},
                                                            {R::StateOld{"demo", 30}}}));
}

TEST(FlowChanges, ShortestDifferenceInTheWalkOrder) {
    using K = FlowChange::Kind;
    // Both b and d are waits, but with different arguments, so they count as different steps:
    // replacing one by the other is a removal followed by an addition, not a change of its own
    // kind.
    const FlowStep a = FlowStep::launch();
    const FlowStep b = FlowStep::wait(1);
    const FlowStep c = FlowStep::openURL("x://c");
    const FlowStep d = FlowStep::wait(2);
    struct Case {
        std::vector<FlowStep> from;
        std::vector<FlowStep> to;
        std::vector<FlowChange> expected;
    };
    const std::vector<Case> cases{
        {{a, b}, {a, b}, {{K::same, a}, {K::same, b}}},
        {{}, {a, b}, {{K::added, a}, {K::added, b}}},
        {{a, b}, {}, {{K::removed, a}, {K::removed, b}}},
        {{a, b, c}, {a, d, c}, {{K::same, a}, {K::removed, b}, {K::added, d}, {K::same, c}}},
        {{a, b}, {a, b, c}, {{K::same, a}, {K::same, b}, {K::added, c}}},
        {{a, b, c}, {a}, {{K::same, a}, {K::removed, b}, {K::removed, c}}},
        {{a, b, c}, {b, c}, {{K::removed, a}, {K::same, b}, {K::same, c}}},
        {{}, {}, {}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(FlowChange::changes(cases[i].from, cases[i].to), cases[i].expected) << "case " << i;
    }
    // Every new step once, in order, and no more edits than needed: the
    // longest common run of these two lists is two steps long.
    const std::vector<FlowStep> from{a, b, c, d, a}, to{d, a, c, b, b};
    // Several shortest answers exist here, such as keeping a then c, or d then a, so the test
    // checks what they have in common instead of one exact list. Same and added steps together
    // must rebuild the new list.
    std::vector<FlowStep> kept;
    std::size_t removed = 0, same = 0;
    for (const FlowChange& change : FlowChange::changes(from, to)) {
        if (change.kind == K::removed) {
            ++removed;
            continue;
        }
        if (change.kind == K::same) ++same;
        kept.push_back(change.step);
    }
    EXPECT_EQ(kept, to);
    EXPECT_EQ(same, 2u);
    // Five old steps less the two that are kept.
    EXPECT_EQ(removed, 3u);
}

}  // namespace
}  // namespace veltrix
