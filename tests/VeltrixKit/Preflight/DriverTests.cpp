// The preflight driver over saved captures.

#include "DriverTestsProject.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/PreflightCheck.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "tests/support/ClaimedSizePng.h"

#include <gtest/gtest.h>

#include <map>
#include <stop_token>

using namespace veltrix;
using veltrix::testing::PreflightProject;

namespace {

std::vector<std::string> sentences(const std::vector<PreflightProblem>& problems) {
    std::vector<std::string> out;
    for (const PreflightProblem& p : problems) out.push_back(p.capture + " " + p.sentence);
    return out;
}

}  // namespace

TEST(PreflightDriver, MissingManifestAndUnknownSet) {
    PreflightProject project;
    EXPECT_EQ(Preflight{project.bundle}.check("s"), PreflightReport{});
    EXPECT_THROW(Preflight{project.bundle}.check("nope"), VeltrixError);
    EXPECT_THROW(Preflight{project.bundle}.check("../s", std::vector<CellRecord>{}), VeltrixError);
}

TEST(PreflightDriver, ManifestThatDoesNotReadIsAnError) {
    PreflightProject project;
    project.write("s/manifest.json", "{ not json");
    EXPECT_ANY_THROW(Preflight{project.bundle}.check("s"));
}

TEST(PreflightDriver, ChoosesCapturedRecordsOfTheSetsCells) {
    PreflightProject project({"en-US"}, {"home", "list", "shop", "more", "about"});
    const std::string clean = PreflightProject::tree({"Garden"});
    CellRecord failed = project.record("en-US", "home", clean);
    failed.status = CellRecord::Status::failed;
    CellRecord skipped = project.record("en-US", "list", clean);
    skipped.status = CellRecord::Status::skipped;
    CellRecord noShot = project.record("en-US", "shop", clean);
    noShot.outputs.clear();
    CellRecord unsettled = project.record("en-US", "more", clean);
    unsettled.status = CellRecord::Status::unsettled;
    CellRecord gone = project.record("en-US", "removed", clean);
    CellRecord noTree = project.record("en-US", "about");
    project.writeManifest({failed, skipped, noShot, unsettled, gone, noTree});

    const PreflightReport report = Preflight{project.bundle}.check("s");
    EXPECT_EQ(report.checked, 2);
    EXPECT_EQ(report.unchecked, (std::vector<std::string>{noTree.id}));
    EXPECT_TRUE(report.passed()) << ::testing::PrintToString(sentences(report.problems));
}

TEST(PreflightDriver, UnreadableTreesLeaveCapturesUnchecked) {
    PreflightProject project({"en-US"}, {"home", "list", "shop"}, R"({"off":["untranslated"]})");
    CellRecord missingFile = project.record("en-US", "home");
    missingFile.accessibilityTree = "_trees/nothing.accessibility.json";
    CellRecord invalid = project.record("en-US", "list", "{ nope");
    CellRecord outside = project.record("en-US", "shop");
    project.write("../outside.json", PreflightProject::tree({"Lorem"}));
    outside.accessibilityTree = "../outside.json";
    const PreflightReport report = Preflight{project.bundle}.check("s", {missingFile, invalid, outside});
    EXPECT_EQ(report.checked, 3);
    EXPECT_EQ(report.unchecked, (std::vector<std::string>{missingFile.id, invalid.id, outside.id}));
    EXPECT_TRUE(report.problems.empty());
}

TEST(PreflightDriver, TextProblemsOnePerCheckAndItemOnTheInnermostElement) {
    PreflightProject project;
    // A cell (id 1) labelled like its text (id 2); then a text that two rules find.
    const std::string tree = R"([{"type":"Window","children":[
        {"type":"Cell","AXLabel":"Lorem","children":[{"type":"StaticText","AXLabel":"Lorem","AXUniqueId":"t"}]},
        {"type":"StaticText","AXLabel":"Lorem %@"}]}])";
    const CellRecord record = project.record("en-US", "home", tree);
    const PreflightReport report = Preflight{project.bundle}.check("s", {record});
    ASSERT_EQ(report.problems.size(), 2u) << ::testing::PrintToString(sentences(report.problems));
    EXPECT_EQ(report.problems[0].element->treeIndex, 2);
    EXPECT_EQ(report.problems[0].element->identifier, "t");
    EXPECT_EQ(report.problems[0].sentence, "\u201cLorem\u201d: Looks like placeholder text.");
    EXPECT_EQ(report.problems[0].text, "Lorem");
    EXPECT_EQ(report.problems[1].element->treeIndex, 3);
    EXPECT_EQ(report.problems[1].text, "Lorem %@");
    EXPECT_EQ(report.problems[1].capture, record.id);
}

TEST(PreflightDriver, SortsByCellThenCheckThenTreeIndex) {
    PreflightProject project({"en-US"}, {"home", "list"});
    const CellRecord list = project.record("en-US", "list", PreflightProject::tree({"Lorem"}));
    const CellRecord home = project.record("en-US", "home", PreflightProject::tree({"NaN", "TODO: x", "Lorem"}));
    const PreflightReport report = Preflight{project.bundle}.check("s", {list, home});
    std::vector<std::string> order;
    for (const PreflightProblem& p : report.problems)
        order.push_back(p.frame + ":" + std::string(rawValue(p.check)) + ":" + std::to_string(p.element->treeIndex));
    EXPECT_EQ(order, (std::vector<std::string>{"home:placeholder:2", "home:placeholder:3", "home:number:1",
                                               "list:placeholder:1"}));
}

TEST(PreflightDriver, IgnoreEntriesMoveEveryEqualCopy) {
    PreflightProject project({"en-US"}, {"home"},
                             R"({"ignore":[{"check":"placeholder","text":"Lorem","element":{"type":"StaticText"}}]})");
    const CellRecord record = project.record("en-US", "home", PreflightProject::tree({"Lorem", "ipsum"}));
    const PreflightReport report = Preflight{project.bundle}.check("s", {record});
    ASSERT_EQ(report.ignored.size(), 1u);
    EXPECT_EQ(report.ignored[0].text, "Lorem");
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0].text, "ipsum");
    EXPECT_FALSE(report.passed());
}

TEST(PreflightDriver, OffChecksStillReadTrees) {
    PreflightProject project({"en-US"}, {"home", "list"}, R"({"off":["placeholder","statusBar","untranslated"]})");
    const CellRecord lorem = project.record("en-US", "home", PreflightProject::tree({"Lorem"}));
    const CellRecord broken = project.record("en-US", "list", "[");
    const PreflightReport report = Preflight{project.bundle}.check("s", {lorem, broken});
    EXPECT_TRUE(report.problems.empty());
    EXPECT_EQ(report.unchecked, (std::vector<std::string>{broken.id}));
}

// Every check's rule finds something in this set, and switching a check off
// takes away its findings and no other's.
TEST(PreflightDriver, EachCheckSwitchedOffTakesAwayOnlyItsOwnFindings) {
    const std::string english = PreflightProject::tree(
        {"Lorem", "NaN", "30 February", "Water your plants today", "Your garden is growing well",
         "Add a new plant to the garden", "Check the soil before watering", "Move the fern out of the sun"});
    const auto found = [&](const std::string& settings) {
        PreflightProject project({"en-US", "de-DE"}, {"home"}, settings);
        const CellRecord base = project.record("en-US", "home", english);
        CellRecord german = project.record("de-DE", "home", english);
        german.statusBar = StatusBar{.time = "9:41"};
        std::map<PreflightCheck, int> counts;
        for (const PreflightProblem& p : Preflight{project.bundle}.check("s", {base, german}).problems)
            ++counts[p.check];
        return counts;
    };
    const std::map<PreflightCheck, int> all = found("{}");
    for (const PreflightCheckRow& row : preflightChecks) {
        EXPECT_GT(all.contains(row.check) ? all.at(row.check) : 0, 0) << row.rawValue;
        std::map<PreflightCheck, int> without = all;
        without.erase(row.check);
        EXPECT_EQ(found(R"({"off":[")" + std::string(row.rawValue) + R"("]})"), without) << row.rawValue;
    }
}

TEST(PreflightDriver, StatusBarOverridesUnlikeTheMajority) {
    PreflightProject project({"en-US"}, {"home", "list", "shop", "more"});
    const std::string tree = PreflightProject::tree({"Garden"});
    CellRecord plain = project.record("en-US", "home", tree);
    CellRecord overridden = project.record("en-US", "list", tree);
    overridden.statusBar = StatusBar{.time = "9:41"};
    CellRecord profiled = project.record("en-US", "shop", tree);
    profiled.profile = "demo";
    CellRecord empty = project.record("en-US", "more", tree);
    empty.statusBar = StatusBar{};  // names nothing: counts as no override
    const PreflightReport report = Preflight{project.bundle}.check("s", {plain, overridden, profiled, empty});
    EXPECT_EQ(sentences(report.problems),
              (std::vector<std::string>{overridden.id +
                                        " Captured with a status bar override, where the rest of the set has none."}));
    EXPECT_EQ(report.problems[0].text, "an override where the rest have none");

    // Two of one override and one without: the one without is reported.
    CellRecord second = project.record("en-US", "home", tree);
    second.statusBar = StatusBar{.time = "9:41"};
    const PreflightReport other = Preflight{project.bundle}.check("s", {second, overridden, empty});
    EXPECT_EQ(sentences(other.problems),
              (std::vector<std::string>{
                  empty.id + " Captured without a status bar override, so it shows the real time and signal."}));
}

TEST(PreflightDriver, KeyOfAnOverride) {
    EXPECT_EQ(Preflight::key(std::nullopt), "");
    EXPECT_EQ(Preflight::key(StatusBar{}), "{}");
    EXPECT_EQ(Preflight::key(StatusBar{.time = "9:41"}), R"({"time":"9:41"})");
    StatusBar one, other;
    decode(json::Value::parse(R"({"time":"9:41","batteryLevel":100})"), one);
    decode(json::Value::parse(R"({"batteryLevel":100,"time":"9:41"})"), other);
    EXPECT_EQ(Preflight::key(one), R"({"batteryLevel":100,"time":"9:41"})");
    EXPECT_EQ(Preflight::key(one), Preflight::key(other));
}

TEST(PreflightDriver, UntranslatedScreensAgainstTheBaseLocale) {
    PreflightProject project({"en-US", "de-DE"}, {"home"}, R"({"off":["statusBar"]})");
    const std::string english = PreflightProject::tree(
        {"Water your plants today", "Your garden is growing well", "Add a new plant to the garden",
         "Check the soil before watering", "Move the fern out of the sun"});
    const CellRecord base = project.record("en-US", "home", english);
    const CellRecord german = project.record("de-DE", "home", english);
    const PreflightReport report = Preflight{project.bundle}.check("s", {base, german});
    ASSERT_EQ(report.problems.size(), 1u) << ::testing::PrintToString(sentences(report.problems));
    const PreflightProblem& p = report.problems[0];
    EXPECT_EQ(p.check, PreflightCheck::untranslated);
    EXPECT_EQ(p.capture, german.id);
    EXPECT_FALSE(p.element);
    EXPECT_TRUE(p.sentence.starts_with("Not translated: 5 of its texts are as in en-US, and none translated (\u201c"))
        << p.sentence;

    // Without a base locale there is nothing to compare with.
    EXPECT_TRUE(Preflight::translationProblems({base, german}, {}, std::nullopt).empty());
}

TEST(PreflightDriver, LargeSetsGiveTheSameReportInOrder) {
    std::vector<std::string> frames;
    for (int i = 0; i < 40; ++i) frames.push_back("f" + std::to_string(100 + i));
    PreflightProject project({"en-US"}, frames, R"({"off":["statusBar"]})");
    std::vector<CellRecord> records;
    for (const std::string& frame : frames)
        records.push_back(project.record("en-US", frame, PreflightProject::tree({"Lorem"})));
    const PreflightReport report = Preflight{project.bundle}.check("s", records);
    ASSERT_EQ(report.problems.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(report.problems[i].frame, frames[i]);

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(Preflight{project.bundle}.check("s", records, Cancellation(stop.get_token())), Cancelled);
}

TEST(PreflightDriver, ASearchThatTimesOutKeepsItsFindingsAndLeavesTheCaptureUnchecked) {
    PreflightProject project({"en-US"}, {"home", "list"}, R"({"off":["statusBar"]})");
    // The unformatted-number rule gives up on the zeros after finding the first number.
    const std::string label = "0.30000000000000004 and 1," + std::string(5000, '0') + "x";
    const CellRecord slow = project.record("en-US", "home", PreflightProject::tree({label}));
    const CellRecord quick = project.record("en-US", "list", PreflightProject::tree({"Garden"}));
    const PreflightReport report = Preflight{project.bundle}.check("s", {slow, quick});
    ASSERT_EQ(report.problems.size(), 1u) << ::testing::PrintToString(sentences(report.problems));
    EXPECT_EQ(report.problems[0].sentence, "\u201c0.30000000000000004\u201d: A number shown without formatting.");
    EXPECT_EQ(report.unchecked, (std::vector<std::string>{slow.id}));
    EXPECT_EQ(report.checked, 2);
}

TEST(PreflightDriver, ADuplicatedIdCountsAsItsFirstRecord) {
    PreflightProject project({"en-US"}, {"home"}, R"({"off":["statusBar"]})");
    const CellRecord first = project.record("en-US", "home", PreflightProject::tree({"Lorem"}));
    CellRecord later = first;
    later.accessibilityTree = "_trees/later.accessibility.json";
    project.write(*later.accessibilityTree, PreflightProject::tree({"Garden"}));
    project.writeManifest({first, later});
    const PreflightReport report = Preflight{project.bundle}.check("s");
    EXPECT_EQ(report.checked, 1);
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0].text, "Lorem");
}

TEST(PreflightDriver, AScreenshotThatDoesNotReadIsAProblem) {
    PreflightProject project({"en-US"}, {"home", "list", "shop"});
    const std::string tree = PreflightProject::tree({"Garden"});
    const QByteArray png = veltrix::testing::encodedPicture(10, 200, Qt::white);
    const QByteArray jpeg = veltrix::testing::encodedPicture(10, 200, Qt::white, "JPEG");

    CellRecord whole = project.record("en-US", "home", tree);
    CellRecord cut = project.record("en-US", "list", tree);
    CellRecord other = project.record("en-US", "shop", tree);
    for (CellRecord* r : {&whole, &cut, &other}) r->outputs.front().height = 200;
    project.write(whole.outputs.front().path, png.toStdString());
    // Cut off after the rows the strip check reads: only the whole file tells.
    project.write(cut.outputs.front().path, png.left(png.size() - 14).toStdString());
    project.write(other.outputs.front().path, jpeg.toStdString());

    const PreflightReport report = Preflight{project.bundle}.check("s", {whole, cut, other});
    EXPECT_EQ(sentences(report.problems),
              (std::vector<std::string>{
                  cut.id + " Its screenshot can't be read: it's cut short or its data doesn't match its checksums.",
                  other.id + " Its screenshot can't be read: it holds a JPEG picture, not a PNG."}));
    for (const PreflightProblem& problem : report.problems) {
        EXPECT_EQ(problem.check, PreflightCheck::statusBar);
        EXPECT_EQ(problem.text, "unreadable screenshot");
    }
}
