/*
 * Runs status through runVeltrix() and compares the exit code and the printed text with what a
 * StatusMac folder should give. A test usually captures the cells with allCaptured(), changes
 * single records through recordOf(), saves them with writeManifest(), then edits the project, the
 * state or the files so that records and disk disagree. That order matters, since a record takes
 * its inputs from the project on disk when it's made. Most reports are compared whole, so the
 * order of cells and of the detail lines under them is tested too.
 */
#include "CommandHarness.h"
#include "Commands/StatusCommand.h"
#include "VeltrixKit/Records/InterruptedSave.h"
#include "VeltrixKit/Records/RenameJournal.h"
#include "VeltrixKit/Records/RunLease.h"
#include "tests/Commands/StatusCommandFixture.h"
#include "tests/support/ClaimedSizePng.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>

namespace veltrix {
namespace {

using statusfixtures::StatusMac;
using testing::runVeltrix;

const std::string phoneHome = "store/en-US/phone/light/home";
const std::string phoneList = "store/en-US/phone/light/list";
const std::string ipadHome = "store/en-US/ipad/light/home";
const std::string ipadList = "store/en-US/ipad/light/list";

// Captures the cells of the project as it is on disk now and writes their PNGs, in matrix order.
// Call it before editing the project or saving the state again, or the records would already match
// the edit.
std::vector<CellRecord> allCaptured(const StatusMac& mac) {
    std::vector<CellRecord> records;
    for (const Cell& cell : mac.cells()) records.push_back(mac.captured(cell));
    return records;
}

// The id must be one of the list's. The reference lasts until the vector grows, so add no records
// while one is in use.
CellRecord& recordOf(std::vector<CellRecord>& records, const std::string& id) {
    return *std::find_if(records.begin(), records.end(), [&](const CellRecord& r) { return r.id == id; });
}

// 0.125 is 12.5%, which goes to 13%, and -0.125 goes to -13%; rounding halves to even would give
// 12. A small negative such as -0.001 prints as 0% without a minus sign, and 12.0 isn't capped at
// 100%.
TEST(StatusCommand, PercentRoundsHalvesAwayFromZero) {
    const std::vector<std::pair<double, std::string>> cases{
        {0.5, "50%"},     {0.125, "13%"}, {0.25, "25%"},  {1.0, "100%"},   {0, "0%"},
        {-0.125, "-13%"}, {-0.001, "0%"}, {0.994, "99%"}, {0.995, "100%"}, {12.0, "1200%"},
    };
    for (const auto& [fraction, text] : cases) EXPECT_EQ(StatusCommand::percent(fraction), text) << fraction;
}

// With no manifest on disk the cells still get their lines, taken from the project, and nothing
// goes to the error stream: a set without a run is a normal answer, though the exit code is 1.
TEST(StatusCommand, SetNeverRunIsNotCaptured) {
    StatusMac mac;
    auto result = runVeltrix({"status", "-p", mac.project()});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, "not captured  " + phoneHome + "\nnot captured  " + phoneList + "\nnot captured  " +
                              ipadHome + "\nnot captured  " + ipadList + "\n0 of 4 current and captured.\n");
    EXPECT_EQ(result.err, "");
}

TEST(StatusCommand, EveryCellCurrentPasses) {
    StatusMac mac;
    std::vector<CellRecord> records = allCaptured(mac);
    CellRecord gone = records.front();                  // a copy: capturing again would rewrite the first cell's file
    gone.id = "store/en-US/phone/light/removed-frame";  // a cell the set no longer has
    records.push_back(gone);
    // Five records, but the total stays 4: the report goes through the project's cells, so a
    // record without a cell adds neither a line nor a count.
    mac.writeManifest(records);
    auto result = runVeltrix({"status", "-p", mac.project(), "--set", "store"});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "captured      " + phoneHome + "\ncaptured      " + phoneList + "\ncaptured      " +
                              ipadHome + "\ncaptured      " + ipadList + "\n4 of 4 current and captured.\n");
}

TEST(StatusCommand, EachOutcomeWithItsDetails) {
    StatusMac mac;
    // The records say 1.2, so both iPad cells differ from the installed app. The expected report
    // gives that reason for the list cell alone; the skipped home cell keeps its own label and
    // details.
    mac.install(statusfixtures::ipadUDID, "1.3", "9");
    std::vector<CellRecord> records = allCaptured(mac);

    CellRecord& failed = recordOf(records, phoneHome);
    failed.status = CellRecord::Status::failed;
    failed.outputs.clear();
    failed.error = "Timed out waiting for the list.";
    ClosestMatch match;
    match.type = "Button";
    match.label = "Lists";
    match.identifier = "lists";
    match.differences = {{ClosestMatch::Difference::Field::identifier, "list", "lists"}};
    ElementWaitFailure wait;
    wait.closest = {match};
    failed.failure = FailureReason{FailureReason::ElementWait{wait}};

    CellRecord& unsettled = recordOf(records, phoneList);
    unsettled.status = CellRecord::Status::unsettled;
    // The rectangle holds shares of the screen: x 0.5, y 0.125, width 0.25 and height 1.0 print as
    // 50%, 13% and 25% × 100%, with 12.5 rounded up as percent() does.
    unsettled.settle = SettleResult{false, 15, 40, UnitRect{0.5, 0.125, 0.25, 1.0}};

    CellRecord& skipped = recordOf(records, ipadHome);
    skipped.status = CellRecord::Status::skipped;
    skipped.outputs.clear();
    skipped.error = "The app showed a sign-in screen.";
    skipped.signedOut = SignedOutEvidence{ipadHome, "iPad Air",
                                          SignedOutEvidence::SecureField{"SecureTextField", "Password", "password"}};
    mac.writeManifest(records);

    auto result = runVeltrix({"status", "-p", mac.project()});
    EXPECT_EQ(result.status, 1);
    // explanation() supplies part of the expected text, so this test fixes where it stands, not
    // its wording. Labels fill 14 characters, which leaves "never settled" a single space.
    EXPECT_EQ(result.out, "failed        " + phoneHome +
                              "\n"
                              "    Timed out waiting for the list.\n"
                              "    closest: Button \"Lists\" #lists: " +
                              match.explanation() +
                              "\n"
                              "never settled " +
                              phoneList +
                              "\n"
                              "    kept changing at x 50%, y 13%, 25% × 100% of the screen\n"
                              "signed out    " +
                              ipadHome +
                              "\n"
                              "    The app showed a sign-in screen.\n"
                              "    sign-in field: SecureTextField \"Password\" #password (secure)\n"
                              "    If this is the screen you meant to capture, add a waitFor step for it to the flow.\n"
                              "out of date   " +
                              ipadList +
                              "\n"
                              "    Captured with garden 1.2; the simulator now has 1.3\n"
                              "0 of 4 current and captured.\n");
}

const std::string beingCapturedLine =
    "store is being captured now, by a run in Terminal or another window; its captures may still change, so ask "
    "again when it's finished.\n";

// The record a working run writes ahead of the picture it replaces reads as
// that cell being captured; one an earlier, killed run left is a failure.
TEST(StatusCommand, TheCellARunIsCapturingNowIsNotAFailure) {
    StatusMac mac;
    std::vector<CellRecord> records = allCaptured(mac);
    const RunLease run = RunLease::take("store", mac.outputRoot());
    // The two records get the same status and error, so the date alone tells them apart. phoneHome
    // is given the present time, after the lease was taken, and reads as the run's own; ipadHome
    // keeps the fixed date from capturedRecord() and reads as a failure.
    for (const std::string& id : {phoneHome, ipadHome}) {
        CellRecord& unfinished = recordOf(records, id);
        unfinished.status = CellRecord::Status::failed;
        unfinished.outputs.clear();
        unfinished.error = std::string(CellRecord::interruptedSentence);
    }
    recordOf(records, phoneHome).capturedAt = QDateTime::currentDateTimeUtc();  // by the run at work
    mac.writeManifest(records);

    const auto result = runVeltrix({"status", "-p", mac.project()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "capturing     " + phoneHome +
                              "\n    being captured now, by a run in Terminal or another window\n"
                              "captured      " +
                              phoneList + "\nfailed        " + ipadHome + "\n    " +
                              std::string(CellRecord::interruptedSentence) + "\ncaptured      " + ipadList +
                              "\n2 of 4 current and captured.\n" + beingCapturedLine);
}

// Every capture current, but a run holds the set: a gate of status and
// export must not pass its first half while export refuses the set.
TEST(StatusCommand, ASetBeingCapturedNowIsNotCurrentYet) {
    StatusMac mac;
    mac.writeManifest(allCaptured(mac));
    ASSERT_EQ(runVeltrix({"status", "-p", mac.project()}).status, 0);
    {
        // Released at the end of this block. The count is 4 of 4 both with and without the lease,
        // so the exit code and the last line carry the difference.
        const RunLease run = RunLease::take("store", mac.outputRoot());
        const auto during = runVeltrix({"status", "-p", mac.project()});
        EXPECT_EQ(during.status, 1);
        EXPECT_TRUE(during.out.ends_with("4 of 4 current and captured.\n" + beingCapturedLine)) << during.out;
    }
    const auto after = runVeltrix({"status", "-p", mac.project()});
    EXPECT_EQ(after.status, 0) << after.out;
    EXPECT_TRUE(after.out.ends_with("4 of 4 current and captured.\n")) << after.out;
}

TEST(StatusCommand, DeletedCaptureFileAndEditedProject) {
    StatusMac mac;
    mac.writeManifest(allCaptured(mac));
    // The record stays, so the cell reads as file missing and not as not captured.
    std::filesystem::remove(mac.outputRoot() / "store/en-US/phone/light/01-home.png");
    // The list flow gains a step and the demo state is saved again.
    std::string edited = statusfixtures::projectText;
    // A length of 0 inserts without removing anything: the list flow becomes launch, wait,
    // waitFor. The home flow is untouched, which is why the iPad's home cell stays current.
    edited.replace(edited.find(R"({"waitFor": {"identifier": "list"}})"), 0, R"({"wait": 1}, )");
    mac.writeProject(edited);
    // Moves the state's creation time from an hour ago to now. The list frame alone uses demo, so
    // the two list cells get both reasons.
    mac.saveState(0);

    auto result = runVeltrix({"status", "-p", mac.project()});
    EXPECT_EQ(result.status, 1);
    const std::string reasons =
        "    Its flow, list, was edited after this capture\n"
        "    Its capture state, demo, was saved again after this capture\n";
    EXPECT_EQ(result.out, "file missing  " + phoneHome + "\nout of date   " + phoneList + "\n" + reasons +
                              "captured      " + ipadHome + "\nout of date   " + ipadList + "\n" + reasons +
                              "1 of 4 current and captured.\n");
}

// A capture is judged by what its file holds, not by its name: one cut
// short, one holding JPEG bytes and one replaced by another picture are not
// current; a slot pointed at another simulator makes its captures out of date.
TEST(StatusCommand, CapturesWhoseFilesNoLongerHoldThem) {
    StatusMac mac;
    std::vector<CellRecord> records = allCaptured(mac);
    for (CellRecord& record : records)
        record.simulator = CellRecord::Simulator{record.device == "ipad" ? "iPad Air" : "iPhone 16", "U", "iOS 18.2"};
    mac.writeManifest(records);
    const auto file = [&](const std::string& name) { return mac.outputRoot() / ("store/en-US/" + name); };
    const auto replace = [&](const std::string& name, const QByteArray& bytes) {
        QFile out(QString::fromStdString(file(name).string()));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        // Later than the capture, as any later write is.
        const auto written = std::filesystem::last_write_time(file(name));
        std::filesystem::last_write_time(file(name), written + std::chrono::seconds(2));
    };
    // Read before the first replace(), which overwrites this very file.
    QFile original(QString::fromStdString(file("phone/light/01-home.png").string()));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray png = original.readAll();
    const QByteArray jpeg = veltrix::testing::encodedPicture(4, 4, Qt::red, "JPEG");
    const QByteArray other = veltrix::testing::encodedPicture(4, 4, Qt::red);
    // A PNG ends with a 12-byte IEND chunk: length, type and checksum, 4 bytes each. Dropping 6
    // bytes cuts it in the middle of the type, with the picture data before it intact.
    replace("phone/light/01-home.png", png.left(png.size() - 6));
    replace("phone/light/02-list.png", jpeg);
    // A whole PNG, but without the record's stamp, so the cell is out of date and needs no review.
    replace("ipad/light/01-home.png", other);
    std::string edited = statusfixtures::projectText;
    // 10 is the length of "iPad Air" with its two quotes. The scripted simulators include no iPad
    // Pro, so this also leaves the ipad slot without an installed app to read, which gives the
    // report's last line.
    edited.replace(edited.find(R"("iPad Air")"), 10, R"("iPad Pro")");
    mac.writeProject(edited);

    auto result = runVeltrix({"status", "-p", mac.project()});
    EXPECT_EQ(result.status, 1);
    // A damaged file is named twice, first as a review problem and then as a reason for being out
    // of date; the review label wins. The phone slot still names iPhone 16, so its cells get no
    // simulator line.
    EXPECT_EQ(
        result.out,
        "needs review  " + phoneHome +
            "\n    Its screenshot can't be read: it's cut short or its data doesn't match its checksums."
            "\n    Its file is damaged: it's cut short or its data doesn't match its checksums\n"
            "needs review  " +
            phoneList +
            "\n    Its screenshot can't be read: it holds a JPEG picture, not a PNG."
            "\n    Its file is damaged: it holds a JPEG picture, not a PNG\n"
            "out of date   " +
            ipadHome +
            "\n    Its file was changed on disk since it was captured"
            "\n    Captured on iPad Air (iOS 18.2); its device slot now names iPad Pro\n"
            "out of date   " +
            ipadList +
            "\n    Captured on iPad Air (iOS 18.2); its device slot now names iPad Pro\n"
            "0 of 4 current and captured.\n"
            "Couldn't read the installed app for ipad, so its version wasn't compared. `veltrix check` says why.\n");
}

TEST(StatusCommand, PreflightProblemsComeBeforeReasons) {
    StatusMac mac;
    std::vector<CellRecord> records = allCaptured(mac);
    CellRecord& placeholder = recordOf(records, phoneHome);
    placeholder.accessibilityTree = CellRecord::treePath(placeholder.outputs.front().path);
    const std::filesystem::path tree = mac.outputRoot() / *placeholder.accessibilityTree;
    std::filesystem::create_directories(tree.parent_path());
    std::ofstream(tree)
        << R"([{"type":"Window","children":[{"type":"StaticText","AXLabel":"Lorem ipsum","AXUniqueId":"title","children":[]}]}])";
    mac.writeManifest(records);
    std::string edited = statusfixtures::projectText;
    // Replaces the whole home flow, so both home cells get the flow reason. The phone's also has
    // the placeholder text and reads needs review; the iPad's has no tree and reads out of date.
    edited.replace(edited.find(R"("home": [{"launch": {}}])"), std::string(R"("home": [{"launch": {}}])").size(),
                   R"("home": [{"launch": {}}, {"wait": 1}])");
    mac.writeProject(edited);

    auto result = runVeltrix({"status", "-p", mac.project()});
    EXPECT_EQ(result.status, 1);
    const std::string flowReason = "    Its flow, home, was edited after this capture\n";
    EXPECT_EQ(result.out, "needs review  " + phoneHome +
                              "\n    “Lorem”: Looks like placeholder text. (StaticText \"Lorem ipsum\" #title)\n" +
                              flowReason + "captured      " + phoneList + "\nout of date   " + ipadHome + "\n" +
                              flowReason + "captured      " + ipadList + "\n2 of 4 current and captured.\n");
}

TEST(StatusCommand, DevicesWhoseInstalledAppWasNotRead) {
    struct Case {
        const char* name;
        bool developerTools;
        bool phoneInstalled;
        std::string devices;
    };
    // With both slots unread they're listed alphabetically, ipad before phone, although the matrix
    // starts with phone.
    const std::vector<Case> cases{
        {"one slot without the app", true, false, "phone"},
        {"no developer tools", false, true, "ipad, phone"},
    };
    for (const Case& c : cases) {
        StatusMac mac;
        // Takes the place of the answer the constructor scripted. The records aren't affected,
        // since capturedRecord() writes a fixed version and asks no simulator.
        if (!c.developerTools) mac.runner->set("/usr/bin/xcode-select -p", 2, "", "xcode-select: error");
        if (!c.phoneInstalled) mac.uninstall(statusfixtures::phoneUDID);
        mac.writeManifest(allCaptured(mac));
        auto result = runVeltrix({"status", "-p", mac.project()});
        // An unread version doesn't count against a capture, so the count stays 4 of 4, but the
        // exit code is 1 because the comparison wasn't made.
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_TRUE(result.out.ends_with("4 of 4 current and captured.\nCouldn't read the installed app for " +
                                         c.devices + ", so its version wasn't compared. `veltrix check` says why.\n"))
            << c.name << "\n"
            << result.out;
    }
}

// A save killed while it moved the set's captures to a new name leaves
// them half moved: status says so rather than count them missing, and puts
// nothing right itself (the next open or run does); a live save is no reason.
TEST(StatusCommand, AnInterruptedSaveIsNamedRatherThanItsCapturesCountedMissing) {
    StatusMac mac;
    mac.writeManifest(allCaptured(mac));
    const std::filesystem::path root(mac.project());
    const auto count = [&] { return runVeltrix({"status", "-p", mac.project()}); };
    {
        RenameJournal journal;
        journal.keepLog(InterruptedSave::logFile(root), root, mac.outputRoot());
        // The manifest moves with the set's folder, so while the journal lives the cells read as
        // not captured. After the block the log and the moved folder stay behind, which is the
        // state that makes status stop with an error.
        journal.move(mac.outputRoot() / "store", mac.outputRoot() / ".lumeno-rename-A");
        EXPECT_TRUE(count().out.starts_with("not captured  ")) << "a live save";
        // Gone without a commit or a rollback, as a process killed here.
    }
    const auto result = count();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: " + InterruptedSave::interruptedSentence() + "\n");
    EXPECT_TRUE(std::filesystem::exists(InterruptedSave::logFile(root)));
    EXPECT_TRUE(std::filesystem::exists(mac.outputRoot() / ".lumeno-rename-A"));

    // The folder is back under its old name, so the same manifest and pictures pass again without
    // a new capture.
    ASSERT_EQ(InterruptedSave::repair(root).outcome, InterruptedSave::Repair::Outcome::undone);
    EXPECT_EQ(count().status, 0) << count().out;
}

TEST(StatusCommand, ErrorsBeforeAnyCellLine) {
    StatusMac mac;
    auto unknown = runVeltrix({"status", "-p", mac.project(), "--set", "../../elsewhere"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.out, "");
    EXPECT_TRUE(unknown.err.starts_with("Error: ")) << unknown.err;
    // Nothing was asked of the simulators for a set the project lacks.
    EXPECT_TRUE(mac.runner->calls.empty());

    std::filesystem::create_directories(mac.outputRoot() / "store");
    // Well-formed JSON with a number where the list of records belongs. A missing manifest means
    // not captured, but one that can't be read is an error, so the set isn't taken for one that
    // was never run.
    std::ofstream(mac.outputRoot() / "store/manifest.json") << "{\"cells\": 3}";
    auto unreadable = runVeltrix({"status", "-p", mac.project()});
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(unreadable.out, "");
    EXPECT_TRUE(unreadable.err.starts_with("Error: ")) << unreadable.err;
}

}  // namespace
}  // namespace veltrix
