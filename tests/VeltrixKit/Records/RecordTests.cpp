/*
 * Checks how capture records are stored and judged, from date text and JSON coding to output
 * paths, terminal hints, package reports, and the inputs and environment facts used for freshness.
 * Tests build a value or a file with known content, pass it through the code and compare the exact
 * result. Those that touch the disk work in a temporary folder of their own, which goes away when
 * the test ends. No test leaves state for another, so they can run in any order.
 */
#include "RecordFixtures.h"

#include "VeltrixKit/Core/JsonCoding.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Records/CaptureInputs.h"
#include "VeltrixKit/Records/ClockNote.h"
#include "VeltrixKit/Records/EnvironmentFacts.h"
#include "VeltrixKit/Records/FailureReason.h"
#include "VeltrixKit/Records/Fingerprint.h"
#include "VeltrixKit/Records/FreshnessChecker.h"
#include "VeltrixKit/Records/PackageReport.h"
#include "VeltrixKit/Simulator/CaptureState.h"
#include "VeltrixKit/Simulator/Simctl.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace veltrix;
using namespace recordfixtures;
namespace fs = std::filesystem;

TEST(RecordDates, WriteInUtcWithMillisecondsAndReadBothForms) {
    // The zone offset is 3600 seconds, so 10:41:00.250 local time is 09:41:00.250 in UTC.
    // QDateTime compares instants, which is why the parsed UTC value can equal this local one.
    const QDateTime local(QDate(2026, 1, 13), QTime(10, 41, 0, 250), QTimeZone(3600));
    EXPECT_EQ(ManifestDates::format(local), "2026-01-13T09:41:00.250Z");
    EXPECT_EQ(ManifestDates::parse(ManifestDates::format(local)), local);
    EXPECT_EQ(ManifestDates::parse("2026-01-13T09:41:00Z"), ManifestDates::parse("2026-01-13T09:41:00.000Z"));
    // Each text breaks one rule: no time, no zone, a day that February doesn't have, and a
    // fraction of one digit instead of three.
    for (const char* bad : {"2026-01-13", "2026-01-13T09:41:00", "2026-02-30T09:41:00Z", "2026-01-13T09:41:00.1Z"}) {
        EXPECT_FALSE(ManifestDates::parse(bad)) << bad;
    }
    // A date has to be JSON text. A bare number throws here, while text in a wrong form gives an
    // empty optional from parse.
    EXPECT_THROW(ManifestDates::decodeDate(json::Value::parse("1768297260")), json::DecodingError);
}

TEST(RecordCodec, RequiredKeysOnlyAndEveryFieldSurvives) {
    const CellRecord minimal = record("app-store/en-US/iphone/light/home");
    const json::Value plain = json::Value::parse(json::write(encode(minimal)));
    std::vector<std::string> keys;
    for (const auto& [key, _] : plain.members()) keys.push_back(key);
    // Unset optional fields leave no key at all, not a null, while the empty outputs list is still
    // written. The comparison also fixes the order of the keys, which is alphabetical.
    EXPECT_EQ(keys, (std::vector<std::string>{"app", "appearance", "capturedAt", "device", "frame", "id", "locale",
                                              "outputs", "position", "status"}));

    // A field left at its default would still compare equal if the codec dropped it. A new field
    // on the record therefore needs a value in this block before the round trip can protect it.
    CellRecord full = minimal;
    full.profile = "marketing";
    full.state = "signed-in";
    full.simulator = CellRecord::Simulator{"iPhone 16", "UDID-1", "iOS 18.2"};
    full.app.version = "1.2";
    full.app.build = "42";
    full.app.name = "Example";
    full.outputs = {{"screenshot", "app-store/en-US/iphone/light/01-home.png", 1320, 2868, "abc"}};
    full.settle = SettleResult{true, 1.25, 4, std::nullopt};
    full.error = "Nothing";
    full.failureScreenshot = "_failures/a.png";
    full.failureAccessibilityTree = "_failures/a.json";
    full.accessibilityTree = "_trees/a.accessibility.json";
    full.statusBar = StatusBar{.time = "9:41"};
    full.failure = FailureReason{FailureReason::AnotherAppInFront{"Settings"}};
    full.signedOut = SignedOutEvidence{.foundBy = full.id, .simulator = "iPhone 16"};
    // The last value is a list that is present but empty, which differs from nullopt. The codec
    // has to keep the two apart for the round trip to compare equal.
    full.inputs = CaptureInputs{"0123", "p", std::nullopt, "pk", true, std::vector<FlowStep>{}};
    full.package = PackageReport{"1.0", {"fixtures"}, true, std::nullopt};
    EXPECT_EQ(roundTrip(full), full);
    EXPECT_EQ(roundTrip(minimal), minimal);
}

TEST(RecordCodec, StrictOnStatusAndRequiredKeysButDropsUnknownKeys) {
    QByteArray text = json::write(encode(record("a/b")));
    CellRecord out;
    // QByteArray::replace edits in place, so each bad variant is made from a copy and the next
    // case starts from the good text again.
    EXPECT_THROW(decode(json::Value::parse(QByteArray(text).replace("\"captured\"", "\"ok\"")), out),
                 json::DecodingError);
    // Renaming the key leaves the required bundleId missing inside the nested app object, so
    // strictness has to reach below the top level.
    EXPECT_THROW(decode(json::Value::parse(QByteArray(text).replace("\"bundleId\"", "\"bundle\"")), out),
                 json::DecodingError);
    // An unknown key is no error, but it isn't carried along either: reading a record and writing
    // it again loses the key.
    text.replace("\"device\"", "\"later\": 5, \"device\"");
    decode(json::Value::parse(text), out);
    EXPECT_FALSE(json::write(encode(out)).contains("later"));
}

TEST(RecordCodec, UnreadableFailureReasonKeepsTheRecord) {
    QByteArray text = json::write(encode(record("a/b", CellRecord::Status::failed)));
    // The key names a failure reason, but its value has a shape that can't be read as one. The
    // reason falls back to Other and the rest of the record, such as its failed status, still
    // loads.
    text.replace("\"device\"", "\"failure\": {\"sizeMismatch\": {\"expected\": [1, 2]}}, \"device\"");
    CellRecord out;
    decode(json::Value::parse(text), out);
    EXPECT_EQ(out.status, CellRecord::Status::failed);
    ASSERT_TRUE(out.failure);
    EXPECT_TRUE(out.failure->is<FailureReason::Other>());
}

TEST(RecordPaths, TreePath) {
    // The cases show that each ".png" in the path is replaced, not just the ending, so
    // "a/x.png-y.png" changes in two places. A path without ".png" only gains the "_trees/"
    // prefix.
    const std::pair<const char*, const char*> cases[] = {
        {"app-store/en-US/iphone/light/01-home.png", "_trees/app-store/en-US/iphone/light/01-home.accessibility.json"},
        {"a/b.jpg", "_trees/a/b.jpg"},
        {"a/x.png-y.png", "_trees/a/x.accessibility.json-y.accessibility.json"},
    };
    for (const auto& [image, tree] : cases) EXPECT_EQ(CellRecord::treePath(image), tree) << image;
}

TEST(RecordPaths, OutputsExistOnlyInsideTheOutputRoot) {
    QTemporaryDir dir;
    // The root sits one level below the temporary folder so that "../outside.png" names a file
    // that does exist. The refusal then has to come from where the file is, not from its absence.
    const fs::path root = path(dir.path()) / "out";
    writeFile(root / "s/01-home.png", "png");
    writeFile(path(dir.path()) / "outside.png", "png");
    // The link leads back to the parent folder, so "link/outside.png" looks like a path inside the
    // root and is found to be outside only once the link is resolved.
    fs::create_directory_symlink(path(dir.path()), root / "link");

    CellRecord r = record("s/home");
    // A record without outputs has nothing that could be missing, so the answer is true.
    EXPECT_TRUE(r.outputsExist(root));
    const std::pair<const char*, bool> cases[] = {
        {"s/01-home.png", true}, {"s/02-gone.png", false},    {"../outside.png", false},
        {"/etc/passwd", false},  {"link/outside.png", false},
    };
    for (const auto& [stored, exists] : cases) {
        r.outputs = {{"screenshot", stored, 1, 1, std::nullopt}};
        EXPECT_EQ(r.outputsExist(root), exists) << stored;
    }
}

TEST(RecordHints, TerminalHint) {
    CellRecord own = record("s/a", CellRecord::Status::skipped);
    // The evidence names the record's own id, which makes it the one that found the sign-out. Its
    // wait hint is expected even though the failure below is of the kind that gives the dismiss
    // hint in the loop further down.
    own.signedOut = SignedOutEvidence{.foundBy = "s/a", .simulator = "x"};
    own.failure = FailureReason{FailureReason::AnotherAppInFront{std::nullopt}};
    EXPECT_EQ(own.terminalHint(), std::string(waitForHint));

    CellRecord later = own;
    // With a new id the evidence now points at another record, s/a. The hint belongs to the finder
    // alone, so this one gets none.
    later.id = "s/b";
    later.failure = FailureReason{};
    EXPECT_EQ(later.terminalHint(), std::nullopt);

    // No name, a blank name and SpringBoard with white space around it all lead to the dismiss
    // hint, so the name has to be trimmed before it is judged.
    for (std::optional<std::string> name : {std::optional<std::string>{}, std::optional<std::string>{"  "},
                                            std::optional<std::string>{" SpringBoard\n"}}) {
        CellRecord r = record("s/c", CellRecord::Status::failed);
        r.failure = FailureReason{FailureReason::AnotherAppInFront{name}};
        EXPECT_EQ(r.terminalHint(), std::string(dismissHint));
    }
    CellRecord named = record("s/d", CellRecord::Status::failed);
    // A real app name takes the hint away, although the kind of failure is the same as in the
    // loop.
    named.failure = FailureReason{FailureReason::AnotherAppInFront{"Settings"}};
    EXPECT_EQ(named.terminalHint(), std::nullopt);
}

TEST(RecordPackage, ReadsOnlyWellFormedReportsAndClears) {
    QTemporaryDir dir;
    const std::string container = dir.path().toStdString();
    const fs::path file = fs::path(container) / std::string(PackageReport::relativePath);
    EXPECT_FALSE(PackageReport::read(container));
    // Clearing when there is no report has to pass quietly, since nothing has been written yet.
    PackageReport::clear(container);

    // The three texts are not JSON at all, lack the features list, and give captureMode as text.
    // Each has to read as no report instead of throwing out of read.
    for (const char* bad : {"not json", R"({"version":"1","captureMode":true})",
                            R"({"version":"1","features":[],"captureMode":"yes"})"}) {
        writeFile(file, bad);
        EXPECT_FALSE(PackageReport::read(container)) << bad;
    }
    // A null fixtureSet counts as absent and the unknown key x is ignored, so the report equals
    // one built with nullopt.
    writeFile(file, R"({"version":"2.1","features":["fixtures"],"captureMode":true,"fixtureSet":null,"x":1})");
    const std::optional<PackageReport> report = PackageReport::read(container);
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, (PackageReport{"2.1", {"fixtures"}, true, std::nullopt}));
    EXPECT_EQ(json::write(encode(*report), {false, true, false, false}),
              R"({"captureMode":true,"features":["fixtures"],"version":"2.1"})");
    PackageReport::clear(container);
    EXPECT_FALSE(PackageReport::read(container));
}

TEST(RecordInputs, FlowIsTheOnlyRequiredKey) {
    CaptureInputs inputs;
    decode(json::Value::parse(R"({"flow":"f"})"), inputs);
    EXPECT_EQ(inputs, CaptureInputs{"f"});
    // The target still holds the flow "f" from the decode above. An old value doesn't stand in for
    // the required key, so this still throws.
    EXPECT_THROW(decode(json::Value::parse(R"({"package":"p"})"), inputs), json::DecodingError);
}

namespace {
// The set "store" has a profile, package settings and a flow to find, while "bare" names a profile
// the project doesn't define. The tests below use the pair for the found and the not found case.
Project inputsProject() {
    return Project::decoded(R"({
      "schemaVersion": 1, "devices": {},
      "app": {"bundleId": "com.example.app"},
      "profiles": {"shop": {}},
      "flows": {"home": [{"launch": {}}, {"waitFor": {"identifier": "home", "timeout": 5}}]},
      "sets": {"store": {"profile": "shop", "package": {"captureMode": true, "fixtures": "demo"},
                         "locales": ["en-US"], "devices": [], "frames": []},
               "bare": {"profile": "missing", "locales": ["en-US"], "devices": [], "frames": []}}
    })");
}
}  // namespace

TEST(RecordInputs, FingerprintsFromTheProject) {
    const Project project = inputsProject();
    // The facts are given by hand, so nothing is read from a simulator or the disk. The state's
    // fingerprint "cafe" should come back unchanged, and the absent clock fact should leave the
    // clock input unset.
    FreshnessChecker checker(project, EnvironmentFacts{{}, {{"signed-in", {"cafe", {}}}}, std::nullopt},
                             QDateTime::currentDateTimeUtc());
    const QRegularExpression hex("^[0-9a-f]{32}$");

    const CaptureInputs home = checker.inputs("store", Frame{"home", "home", "signed-in", std::nullopt});
    for (const auto& value : {home.flow, *home.profile, *home.package}) {
        EXPECT_TRUE(hex.match(QString::fromStdString(value)).hasMatch()) << value;
    }
    EXPECT_EQ(home.state, "cafe");
    EXPECT_EQ(home.steps, project.flows.at("home"));
    EXPECT_FALSE(home.clock);
    // Asking the same checker again must give an equal answer, or an unchanged frame would look as
    // if its inputs had changed.
    EXPECT_EQ(checker.inputs("store", Frame{"home", "home", "signed-in", std::nullopt}), home);

    // Keys in another order are the same flow.
    Project reordered = project;
    reordered.flows.at("home") = json::decodeArray<FlowStep>(
        json::Value::parse(R"([{"launch": {}}, {"waitFor": {"timeout": 5, "identifier": "home"}}])"));
    FreshnessChecker other(reordered, {}, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(other.inputs("store", Frame{"home", "home"}).flow, home.flow);

    const CaptureInputs missing = checker.inputs("bare", Frame{"x", "nowhere", "unknown-state", std::nullopt});
    // A flow that can't be found is fingerprinted as an empty list and missing package settings as
    // an empty object. A profile or state that can't be found is left unset instead, and so are
    // the steps.
    EXPECT_EQ(missing.flow, Fingerprint::of("[]"));
    EXPECT_FALSE(missing.steps);
    EXPECT_FALSE(missing.profile);
    EXPECT_FALSE(missing.state);
    EXPECT_EQ(missing.package, Fingerprint::of("{}"));

    // A frame's own fields override the set's one by one.
    const auto package = [&](std::optional<PackageSettings> frame) {
        return checker.inputs("store", Frame{"home", "home", std::nullopt, frame}).package;
    };
    // The frame repeats the "demo" fixtures that the set already has, so the merged settings and
    // their fingerprint stay the same.
    EXPECT_EQ(package(PackageSettings{std::nullopt, "demo"}), package(std::nullopt));
    // The frame turns captureMode off but says nothing of fixtures. The merge gives false with the
    // set's "demo", not false alone.
    EXPECT_EQ(package(PackageSettings{false, std::nullopt}), Fingerprint::ofValue(PackageSettings{false, "demo"}));
}

TEST(RecordFacts, StateFactsFollowTheBytesOfStateJson) {
    QTemporaryDir dir;
    const fs::path folder = path(dir.path());
    EXPECT_FALSE(EnvironmentFacts::StateFacts::at(folder));
    // An empty object is valid JSON but lacks what the metadata needs, so it yields no facts, just
    // like the missing file above.
    writeFile(folder / "state.json", "{}");
    EXPECT_FALSE(EnvironmentFacts::StateFacts::at(folder));

    CaptureStateMetadata metadata{"com.example.app",
                                  *ManifestDates::parse("2026-01-13T09:41:00Z"),
                                  "iPhone",
                                  "iOS 18",
                                  std::nullopt,
                                  std::nullopt,
                                  {}};
    writeFile(folder / "state.json", encodedStateFile(metadata));
    const auto first = EnvironmentFacts::StateFacts::at(folder);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->createdAt, metadata.createdAt);
    // The fingerprint is taken over the encoded file as a whole. One second more in createdAt
    // changes the text, so the fingerprint has to change too.
    EXPECT_EQ(first->fingerprint, Fingerprint::of(encodedStateFile(metadata)));
    metadata.createdAt = metadata.createdAt.addSecs(1);
    writeFile(folder / "state.json", encodedStateFile(metadata));
    EXPECT_NE(EnvironmentFacts::StateFacts::at(folder)->fingerprint, first->fingerprint);
}

namespace {
// Answers every program with the same failure, as a machine without the developer tools.
class NoToolsRunner : public ProcessRunner {
public:
    // Lets the test confirm that a tool was tried at least once, so the empty result isn't merely
    // the outcome of never asking.
    int calls = 0;
    ProcessResult run(const std::string&, const std::vector<std::string>&, const Environment&,
                      const Cancellation&) override {
        ++calls;
        return ProcessResult{1, "", "not installed"};
    }
};
}  // namespace

TEST(RecordFacts, ReadWithoutDeveloperToolsStillFillsStatesAndTheClock) {
    QTemporaryDir dir;
    ProjectBundle bundle;
    bundle.root = path(dir.path());
    bundle.project.app.bundleID = "com.example.app";
    bundle.project.states = {{"signed-in", {"states/signed-in"}}, {"broken", {"states/broken"}}};
    bundle.project.devices = {{"iphone", DeviceSlot{}}};
    const CaptureStateMetadata metadata{"com.example.app",
                                        *ManifestDates::parse("2026-01-13T09:41:00Z"),
                                        "iPhone",
                                        "iOS 18",
                                        std::nullopt,
                                        std::nullopt,
                                        {}};
    writeFile(bundle.root / "states/signed-in/state.json", encodedStateFile(metadata));
    // The cut-off JSON can't be read, so this state drops out of the facts without taking
    // "signed-in" with it. That is why one state is expected, not two.
    writeFile(bundle.root / "states/broken/state.json", "{");

    auto runner = std::make_shared<NoToolsRunner>();
    const Simctl simctl(runner);
    const SimulatorApps apps{bundle.root / "devices"};
    const EnvironmentFacts facts = EnvironmentFacts::read(bundle, simctl, apps);
    EXPECT_TRUE(facts.installed.empty());
    EXPECT_EQ(facts.states.size(), 1u);
    EXPECT_EQ(facts.states.at("signed-in").createdAt, metadata.createdAt);
    // With no clock note on disk the answer is a definite false, not an unknown nullopt.
    EXPECT_EQ(facts.clockIsOff, false);
    EXPECT_GE(runner->calls, 1);

    const auto note = ClockNote::file(bundle.outputRoot());
    // A note left by another app doesn't count for this project. The next write puts this app's
    // bundle id in the same file, and only then does the fact turn true.
    ClockNote{"com.other.app", ManifestDates::now(), "iPhone"}.write(note);
    EXPECT_EQ(EnvironmentFacts::read(bundle, simctl, apps).clockIsOff, false);
    ClockNote{"com.example.app", ManifestDates::now(), "iPhone"}.write(note);
    EXPECT_EQ(EnvironmentFacts::read(bundle, simctl, apps).clockIsOff, true);
    EXPECT_EQ(EnvironmentFacts::read(bundle, simctl, apps), EnvironmentFacts::read(bundle, simctl, apps));
}
