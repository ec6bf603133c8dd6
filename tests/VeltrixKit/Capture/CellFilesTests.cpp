/*
 * Follows the side files and launch settings of one cell: the accessibility tree beside a capture,
 * the tree and screenshot of a failure, the player's notes, and the environment an app is launched
 * with. Commands and screen reads go to a scripted runner and driver, while files are really
 * written to a temporary folder. The tests share those scripted objects across the runners they
 * build, so they can check afterwards what was asked. Troubles with side files show up as warnings
 * or empty paths, not as errors.
 */
#include "VeltrixKit/Capture/CaptureRunner.h"

#include "tests/VeltrixKit/Capture/FlowScripted.h"
#include "tests/VeltrixKit/Simulator/ScriptedRunner.h"
#include "tests/VeltrixKit/Simulator/TempFolder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fstream>

namespace veltrix {
namespace {

using fixtures::node;
using fixtures::screen;

// A file that can't be opened gives a marker text, so it can't be mistaken for an empty file.
QByteArray contents(const std::filesystem::path& file) {
    QFile in(QString::fromStdString(file.string()));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
}

struct CellFilesTest : ::testing::Test {
    fixtures::TempFolder temp;
    std::shared_ptr<fixtures::ScriptedRunner> runner = std::make_shared<fixtures::ScriptedRunner>();
    std::shared_ptr<fixtures::ScriptedDriver> driver = std::make_shared<fixtures::ScriptedDriver>();
    std::vector<std::string> lines;
    Cell cell;

    CellFilesTest() {
        cell.setName = "store";
        cell.position = 2;
        // The name holds ".png" in its middle on purpose, to pin down how the tree's path is
        // derived from the picture's.
        cell.frame.name = "a.png.shot";
        cell.locale = "en-US";
        cell.deviceKey = "phone";
    }

    CaptureRunner runner_() {
        ProjectBundle bundle;
        bundle.root = temp.path();
        bundle.project.output = (temp / "out").string();
        bundle.project.app.bundleID = "com.example.moss";
        return CaptureRunner(bundle, Simctl(runner), driver, [this](const std::string& l) { lines.push_back(l); });
    }
    std::filesystem::path out() const { return temp / "out"; }
};

TEST_F(CellFilesTest, TreeIsSavedBesideTheCaptureAndRemovedWhenTheScreenGaveNone) {
    // Each ".png" in the picture's path is replaced, not just the ending: "02-a.png.shot.png"
    // becomes "02-a.accessibility.json.shot.accessibility.json".
    const std::string expected = "_trees/store/en-US/phone/light/02-a.accessibility.json.shot.accessibility.json";
    ASSERT_EQ(cell.relativePath(), "store/en-US/phone/light/02-a.png.shot.png");
    auto path = runner_().saveTree(QByteArray("[1]"), cell);
    ASSERT_EQ(path, expected);
    EXPECT_EQ(contents(out() / expected), "[1]");

    // Having no tree also deletes the one from an earlier capture; otherwise an old tree would sit
    // beside a new picture.
    EXPECT_EQ(runner_().saveTree(std::nullopt, cell), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(out() / expected));
    EXPECT_TRUE(lines.empty());
}

TEST_F(CellFilesTest, TreeThatCannotBeWrittenWarnsOnceAndLeavesNothing) {
    std::filesystem::create_directories(out());
    // A plain file where the folder should go makes the write fail.
    std::ofstream(out() / "_trees") << "in the way";
    EXPECT_EQ(runner_().saveTree(QByteArray("[1]"), cell), std::nullopt);
    ASSERT_EQ(lines.size(), 1u);
    // Only the start is compared, because the rest is the reason of the failure and its wording
    // can vary.
    EXPECT_EQ(lines[0].rfind(
                  "    ⚠︎ couldn't save the screen's accessibility tree, so preflight can't check its text: ", 0),
              0u);
}

TEST_F(CellFilesTest, FailureTreeFindsTheFirstPasswordFieldInWalkOrder) {
    auto password = node("TextField", "Password", {0, 0, 10, 10});
    password["subrole"] = "AXSecureTextField";
    auto shown = screen({node("StaticText", "Sign in"), password});
    // The raw tree is handed in, so the driver must not be asked for another; the snapshot count
    // at the end checks that.
    auto tree = runner_().saveFailureTree(cell, "U1", shown.raw);
    ASSERT_TRUE(tree.path);
    EXPECT_EQ(contents(out() / *tree.path), shown.raw);
    // Counted over the walked elements, with the app at 0 and the "Sign in" text at 1.
    EXPECT_EQ(tree.secureFieldIndex, 2);
    ASSERT_TRUE(tree.secureField);
    EXPECT_EQ(tree.secureField->label, "Password");
    EXPECT_EQ(driver->snapshots, 0);
}

TEST_F(CellFilesTest, FailureTreeOfBadJsonIsKeptAndAMissingReaderWritesNothing) {
    // Bytes that don't parse are still kept on disk for a person to read; just the elements and
    // the password field stay empty.
    auto bad = runner_().saveFailureTree(cell, "U1", QByteArray("not json"));
    ASSERT_TRUE(bad.path);
    EXPECT_EQ(contents(out() / *bad.path), "not json");
    EXPECT_FALSE(bad.elements);
    EXPECT_FALSE(bad.secureFieldIndex);

    // Cleared first, so the check below proves that the second call creates not even a folder.
    std::filesystem::remove_all(out());
    driver->fail(VeltrixError::accessibilityReaderMissing());
    // Without a raw tree the runner asks the driver, which now fails; that must not escape as an
    // error while a failure is being recorded.
    auto missing = runner_().saveFailureTree(cell, "U1", std::nullopt);
    EXPECT_FALSE(missing.path);
    EXPECT_FALSE(missing.raw);
    EXPECT_FALSE(std::filesystem::exists(out()));
    // The screenshot is still taken.
    EXPECT_EQ(runner_().saveFailureScreenshot(cell, "U1"), "_failures/" + cell.relativePath());
    EXPECT_EQ(runner->lines().back(), "/usr/bin/xcrun simctl io U1 screenshot --type=png " +
                                          (out() / "_failures" / cell.relativePath()).string());
}

TEST_F(CellFilesTest, CellPlayerLogsItsNotesIndentedAndSendsThemAsProgress) {
    std::vector<RunEvent> events;
    auto capture = runner_();
    // Set before player() is called, since the player has to come out with the same limit.
    capture.linkClaimTimeout = 7;
    capture.onEvent = [&](const RunEvent& event) { events.push_back(event); };
    driver->answer(screen({node("Button", "Save", {0, 0, 10, 10})}));
    ElementQuery query;
    query.label = "Save";
    auto player = capture.player(cell, "U9");
    EXPECT_EQ(player.udid, "U9");
    EXPECT_EQ(player.linkClaimTimeout, 7);
    player.waitFor(query, false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("    found label \"Save\" after ", 0), 0u);
    ASSERT_EQ(events.size(), 1u);
    // The event carries the same note without the four spaces that indent it in the log.
    EXPECT_EQ(events[0], RunEvent::progress(cell, lines[0].substr(4)));
}

TEST_F(CellFilesTest, LaunchStepVariablesWinOverThePackageAndTheClockAddsItsOwn) {
    PackageSettings package;
    package.fixtures = "garden";
    LaunchStep step;
    step.environment = {{"LUMENO_FIXTURES", "mine"}, {"OTHER", "1"}};
    auto plain = runner_().launchEnvironment(step, std::nullopt, package);
    // The step's own value beats the package's "garden", while the package's other variables still
    // come through.
    EXPECT_EQ(plain.at("LUMENO_FIXTURES"), "mine");
    EXPECT_EQ(plain.at("OTHER"), "1");
    for (const auto& [name, value] : package.environment())
        if (name != "LUMENO_FIXTURES") {
            EXPECT_EQ(plain.at(name), value);
        }

    ClockPlan clock;
    // launchEnvironment would build a missing library. A file with any content is enough to
    // prevent that here.
    clock.library = temp / "libclock.dylib";
    std::ofstream(clock.library) << "built";
    auto clocked = runner_().launchEnvironment(step, clock, package);
    // The clock is applied last, on top of the merged environment; the next check makes sure that
    // it really changed something.
    EXPECT_EQ(clocked, clock.environment(plain));
    EXPECT_NE(clocked, plain);
    EXPECT_TRUE(runner->calls.empty());  // the library is there, so nothing is built
}

TEST_F(CellFilesTest, LaunchOfACellPassesItsLocaleAndPrefixedEnvironment) {
    cell.locale = "fr-FR";
    LaunchStep step;
    step.environment = {{"A", "1"}};
    runner_().perform(FlowStep::launch(step), cell, "U1", std::nullopt, PackageSettings{});
    ASSERT_EQ(runner->calls.size(), 1u);
    // The brackets are the list form in which launch arguments pass AppleLanguages.
    EXPECT_EQ(runner->calls[0].arguments[6], "(fr-FR)");
    // simctl hands variables with the SIMCTL_CHILD_ prefix on to the launched app, with the prefix
    // removed.
    EXPECT_EQ(runner->calls[0].environment.at("SIMCTL_CHILD_A"), "1");
    EXPECT_EQ(runner->calls[0].environment.count("SIMCTL_CHILD_LUMENO_CAPTURE"), 1u);
}

}  // namespace
}  // namespace veltrix
