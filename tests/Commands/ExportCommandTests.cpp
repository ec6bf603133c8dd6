// `veltrix export` and `veltrix reference` on a copy of the sample captured
// once on the stand-in simulator; each test works on its own copy of it.

#include "tests/Commands/ExportCommandFixture.h"

#include "Commands/ExportCommand.h"
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Export/ExportMarker.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RunLease.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixPlatform/PlatformProductEvents.h"
#include "VeltrixPlatform/ProductEventPayload.h"
#include "tests/VeltrixPlatform/PlatformTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <condition_variable>
#include <csignal>
#include <iostream>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace veltrix {
namespace {

namespace fs = std::filesystem;
using exportcommand::CapturedSample;

// Lists the regular files at any depth, as paths relative to the folder with forward slashes. The
// sort makes the result independent of the order the file system returns, so callers can check
// entries by index and compare two listings.
std::vector<std::string> filesUnder(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code error;
    // Both the constructor and increment report through the error code. A folder that doesn't
    // exist therefore gives an empty list instead of an exception, and a failure part way ends the
    // walk with what was found so far.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file()) out.push_back(fs::relative(it->path(), folder).generic_string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ExportCommandTest, ResultLine) {
    // Locales and devices arrive once per picture or in any order, and the line prints each once,
    // sorted: en-US, de-DE, en-US becomes "de-DE, en-US". The count is the number passed in, and
    // an empty third list leaves out the layout clause.
    EXPECT_EQ(ExportCommand::resultLine({"en-US", "de-DE", "en-US"}, {"iphone-6.9"}, {}, 6, "/Volumes/Work/shots"),
              "Exported 6 screenshots (de-DE, en-US; iphone-6.9) to /Volumes/Work/shots");
    EXPECT_EQ(ExportCommand::resultLine({"en-US"}, {"iphone-6.9", "ipad-13"}, {"iPhone", "iPad", "iPhone"}, 2, "/x"),
              "Exported 2 screenshots (en-US; ipad-13, iphone-6.9) in Copperleaf's layout (iPad, iPhone) to /x");
}

void exportsInBothLayouts(CapturedSample& sample) {
    // The helpers called from the last test all run inside one test, so the trace names the helper
    // a failure came from. An ASSERT in a helper returns from that helper alone, and the ones
    // after it still run.
    SCOPED_TRACE("exportsInBothLayouts");
    const fs::path project = sample.copy();
    const fs::path out = project / "shots";
    const auto result =
        testing::runVeltrix({"export", "-p", project.string(), "--appearance", "light", "--to", out.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    // Six frames on two devices in one locale make 12 pictures once a single appearance is picked.
    // The summary goes to stderr, and stdout stays empty.
    EXPECT_EQ(result.err, "Exported 12 screenshots (en-US; ipad-13, iphone-6.9) to " + out.string() + "\n");
    EXPECT_TRUE(result.out.empty());
    const std::vector<std::string> files = filesUnder(out);
    // The 12 pictures and the marker file. In the sorted list the marker comes first because "."
    // sorts before letters, then the iPad's six at 1 to 6 and the iPhone's six at 7 to 12.
    ASSERT_EQ(files.size(), 13u);
    EXPECT_EQ(files[0], ".lumeno-export.json");
    EXPECT_EQ(files[1], "en-US/ipad-13-01-today.png");
    EXPECT_EQ(files[6], "en-US/ipad-13-06-shop.png");
    EXPECT_EQ(files[7], "en-US/iphone-6.9-01-today.png");
    EXPECT_EQ(files[12], "en-US/iphone-6.9-06-shop.png");
    // The plain layout flattens device and frame into one file name under the locale, while the
    // capture keeps device and appearance as folders. The bytes must match, so an export copies
    // the picture and does not encode it again.
    QFile exported(QString::fromStdString((out / "en-US/iphone-6.9-02-garden.png").string()));
    QFile captured(
        QString::fromStdString((project / "captures/app-store/en-US/iphone-6.9/light/02-garden.png").string()));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly) && captured.open(QIODevice::ReadOnly));
    EXPECT_EQ(exported.readAll(), captured.readAll());

    // Without --appearance, the light and dark picture of a frame are both candidates, so the
    // command refuses instead of choosing. The refusal comes before the output folder is created.
    const auto several = testing::runVeltrix({"export", "-p", project.string(), "--to", (project / "b").string()});
    EXPECT_EQ(several.status, 1);
    EXPECT_NE(several.err.find("set app-store has several appearances; pick one with --appearance"), std::string::npos)
        << several.err;
    EXPECT_FALSE(fs::exists(project / "b"));

    const fs::path copperleaf = project / "copperleaf";
    const auto linked = testing::runVeltrix({"export", "-p", project.string(), "--appearance", "dark", "--format",
                                             "copperleaf", "--to", copperleaf.string()});
    EXPECT_EQ(linked.status, 0) << linked.err;
    EXPECT_EQ(linked.err,
              "Exported 12 screenshots (en-US; ipad-13, iphone-6.9) in Copperleaf's layout (iPad, iPhone) "
              "to " +
                  copperleaf.string() + "\n");
    // This layout puts the position after the frame name and groups by device family: the first
    // frame on iphone-6.9 becomes iPhone/today-01.png, and the sixth on ipad-13 becomes
    // iPad/shop-06.png.
    EXPECT_TRUE(fs::exists(copperleaf / "en-US/iPhone/today-01.png"));
    EXPECT_TRUE(fs::exists(copperleaf / "en-US/iPad/shop-06.png"));

    // Bad option values end with the usage status, unlike the refusals above that end with 1.
    // "Light" is refused because appearance values are case-sensitive; the FASTLANE export after
    // this loop shows that format values are not.
    for (const auto& [option, value, message] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"--format", "folders", "--format must be fastlane or copperleaf"},
             {"--format", "deliver", "--format must be fastlane or copperleaf"},
             {"--appearance", "Light", "--appearance must be light or dark"}}) {
        const auto refused = testing::runVeltrix({"export", "-p", project.string(), option, value, "--to", "x"});
        EXPECT_EQ(refused.status, exitStatus::usage) << refused.err;
        EXPECT_NE(refused.err.find(message), std::string::npos) << refused.err;
    }
    // This also exports a second time into a folder that already holds an export, which is
    // accepted because the marker from the first one is there.
    EXPECT_EQ(testing::runVeltrix({"export", "-p", project.string(), "--format", "FASTLANE", "--appearance", "light",
                                   "--to", out.string()})
                  .status,
              0);
}

void exportsAgainAfterAFrameGoes(CapturedSample& sample) {
    SCOPED_TRACE("exportsAgainAfterAFrameGoes");
    const fs::path project = sample.copy();
    const fs::path out = project / "shots";
    ASSERT_EQ(
        testing::runVeltrix({"export", "-p", project.string(), "--appearance", "light", "--to", out.string()}).status,
        0);
    // The marker doesn't list this file, so the next export must neither remove it nor take it for
    // a leftover.
    rendertest::put(out / "notes.txt", "mine");
    // A folder of the user's where a picture that goes was: left, and named.
    fs::remove(out / "en-US/iphone-6.9-06-shop.png");
    rendertest::put(out / "en-US/iphone-6.9-06-shop.png/notes.txt", "mine too");
    CapturedSample::editProject(project, [](QJsonObject& json) {
        // Qt's toObject and toArray return copies, so the shortened frame list has to be stored
        // back at each level. Without these assignments the project would keep all six frames.
        QJsonObject sets = json["sets"].toObject();
        QJsonObject set = sets["app-store"].toObject();
        QJsonArray frames = set["frames"].toArray();
        frames.removeLast();
        set["frames"] = frames;
        sets["app-store"] = set;
        json["sets"] = sets;
    });
    const auto again =
        testing::runVeltrix({"export", "-p", project.string(), "--appearance", "light", "--to", out.string()});
    EXPECT_EQ(again.status, 0) << again.err;
    // Five frames on two devices give 10 pictures. The dropped frame had two: the iPad's is still
    // a file and is removed, while the iPhone's path is now a folder, so it is kept and named.
    // That is why both counts are 1.
    EXPECT_EQ(again.err, "Exported 10 screenshots (en-US; ipad-13, iphone-6.9) to " + out.string() +
                             "\nRemoved 1 left over from the previous export.\nLeft 1 in place where the previous "
                             "export wrote a picture, since it isn't a file now: en-US/iphone-6.9-06-shop.png.\n");
    EXPECT_TRUE(fs::exists(out / "notes.txt"));
    // The folder's content is checked as well as its presence, since a leftover removed
    // recursively would take the user's file with it.
    EXPECT_EQ(rendertest::bytes(out / "en-US/iphone-6.9-06-shop.png/notes.txt"), "mine too");
    EXPECT_FALSE(fs::exists(out / "en-US/ipad-13-06-shop.png"));

    // Another process holds the folder: refused at once.
    const int held = ::open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const auto busy =
        testing::runVeltrix({"export", "-p", project.string(), "--appearance", "light", "--to", out.string()});
    ::close(held);
    EXPECT_EQ(busy.status, 1);
    EXPECT_NE(busy.err.find("Another export is writing to " + out.string()), std::string::npos) << busy.err;

    // A folder it did not write.
    rendertest::put(project / "foreign/readme.txt", "x");
    // The folder has a file but no marker, which is what separates it from the earlier export
    // folder: there, an extra notes.txt was no reason to refuse.
    const auto foreign = testing::runVeltrix(
        {"export", "-p", project.string(), "--appearance", "light", "--to", (project / "foreign").string()});
    EXPECT_EQ(foreign.status, 1);
    EXPECT_NE(foreign.err.find("isn't empty and wasn't written by veltrix; export into an empty folder"),
              std::string::npos)
        << foreign.err;
}

void exportsFramedImagesUntilACaptureChanges(CapturedSample& sample) {
    SCOPED_TRACE("exportsFramedImagesUntilACaptureChanges");
    const fs::path project = sample.copy();
    fs::copy(veltrix::testing::sourcePath("/SampleProject/templates"), project / "templates");
    // The render has to come first: the export with -t copies what it left under
    // app-store.listing, not the plain captures.
    const auto render = testing::runVeltrix({"render", "-p", project.string(), "-t", "listing"});
    ASSERT_EQ(render.status, 0) << render.err;
    const fs::path out = project / "framed";
    const std::vector<std::string> arguments{"export",       "-p",    project.string(), "-t",        "listing",
                                             "--appearance", "light", "--to",           out.string()};
    const auto framed = testing::runVeltrix(arguments);
    EXPECT_EQ(framed.status, 0) << framed.err;
    QFile exported(QString::fromStdString((out / "en-US/iphone-6.9-03-plant.png").string()));
    QFile rendered(
        QString::fromStdString((project / "captures/app-store.listing/en-US/iphone-6.9/light/03-plant.png").string()));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly) && rendered.open(QIODevice::ReadOnly));
    EXPECT_EQ(exported.readAll(), rendered.readAll());

    SystemProcessRunner runner;
    // Capturing one cell again after the render makes the framed pictures older than their source.
    // The templates and the rendered files themselves are untouched, so the change of capture
    // alone has to be noticed.
    const auto again = runner.run(
        veltrix::testing::buildPath("/bin/veltrix"),
        {"run", "-p", project.string(), "--frame", "today", "--device", "iphone-6.9", "--appearance", "light"}, {}, {});
    ASSERT_EQ(again.exitCode, 0) << again.stderr;
    // The same refusal must come with and without --ignore-preflight: that option doesn't let an
    // outdated render through. The whole of stderr is compared, so no warning or summary line may
    // be added around it.
    for (const bool ignore : {false, true}) {
        std::vector<std::string> withOption = arguments;
        if (ignore) withOption.push_back("--ignore-preflight");
        const auto stale = testing::runVeltrix(withOption);
        EXPECT_EQ(stale.status, 1);
        EXPECT_EQ(stale.err,
                  "Error: Export stopped; nothing was written:\n  - The template or its captures changed "
                  "after the last render. Run `veltrix render` again first.\n");
    }
}

// A one-cell run in a set of many cells folds its journal into the manifest
// when it ends; a run killed after its save leaves the journal, and status,
// export, render and a reference's save read the cell from it.
void readsTheJournalAKilledRunLeaves(CapturedSample& sample) {
    SCOPED_TRACE("readsTheJournalAKilledRunLeaves");
    const fs::path project = sample.copy();
    fs::copy(veltrix::testing::sourcePath("/SampleProject/templates"), project / "templates");
    // Three forms of the manifest are used below: 23 cells without the shot, 24 after a real run,
    // and 23 again with the missing record in the journal.
    const fs::path file = RunManifest::file(project / "captures", "app-store");
    const std::string shot = "app-store/en-US/iphone-6.9/light/01-today.png";
    // The cell's record is dropped from the manifest, so a reader of the
    // manifest alone would miss it once it is only in the journal.
    RunManifest alone = RunManifest::loadWithoutJournal(file, "app-store");
    // Six frames, two devices and two appearances make 24 cells, and exactly one has this path,
    // which leaves 23. The cell's picture stays on disk; only its record goes.
    std::erase_if(alone.cells, [&](const CellRecord& r) { return r.screenshot() && r.screenshot()->path == shot; });
    ASSERT_EQ(alone.cells.size(), 23u);
    alone.write(file);

    const auto run = testing::runVeltrix(
        {"run", "-p", project.string(), "--frame", "today", "--device", "iphone-6.9", "--appearance", "light"});
    ASSERT_EQ(run.status, 0) << run.err;
    // A run that ends normally leaves no journal beside the manifest. Loading without the journal
    // then proves that the record is in the manifest itself, where it was added at the end.
    EXPECT_FALSE(fs::exists(RunManifest::journalOf(file)));
    const RunManifest folded = RunManifest::loadWithoutJournal(file, "app-store");
    ASSERT_EQ(folded.cells.size(), 24u);
    ASSERT_TRUE(folded.cells.back().screenshot());
    EXPECT_EQ(folded.cells.back().screenshot()->path, shot);

    // Recreates what a killed run leaves: the 23-cell manifest goes back first, then the real
    // record of the finished run is appended to the journal. Taking the record from that run keeps
    // it in agreement with the picture on disk.
    alone.write(file);
    RunManifest::appendToJournal(file, {folded.cells.back()}, folded.updatedAt);
    const auto status = testing::runVeltrix({"status", "-p", project.string()});
    // A reader that skipped the journal would find a record for only 23 of the 24 cells here.
    EXPECT_NE(status.out.find("24 of 24 current and captured."), std::string::npos) << status.out << status.err;
    const fs::path out = project / "shots";
    const auto exported =
        testing::runVeltrix({"export", "-p", project.string(), "--appearance", "light", "--to", out.string()});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_TRUE(fs::exists(out / "en-US/iphone-6.9-01-today.png"));
    const auto render = testing::runVeltrix({"render", "-p", project.string(), "-t", "listing"});
    EXPECT_EQ(render.status, 0) << render.err;
    EXPECT_TRUE(fs::exists(project / "captures/app-store.listing/en-US/iphone-6.9/light/01-today.png"));
    const auto saved = testing::runVeltrix({"reference", "save", "-p", project.string(), "--name", "1.0"});
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_TRUE(saved.out.ends_with("  1.0  24 captures\n")) << saved.out;
    // The four commands above read the journal without folding it in or deleting it. If one of
    // them had, the commands after it would have read the cell from the manifest and proved
    // nothing about the journal.
    EXPECT_TRUE(fs::exists(RunManifest::journalOf(file)));
}

// A completed export reports one usage event through the installed
// environment; a refused one reports nothing.
void reportsACompletedExport(CapturedSample& sample) {
    SCOPED_TRACE("reportsACompletedExport");
    const std::string suite = "app.veltrix.Veltrix.tests";
    testing::ScopedFolderVariable config{"XDG_CONFIG_HOME"};
    testing::ScopedFolderVariable data{"XDG_DATA_HOME"};
    // Sharing is turned on under the same suite name that the reporter and the environment get
    // below, so the first export's silence comes from its refusal and not from the setting.
    UsageSharing(suite).set(true);
    testing::HttpsTestServer server;
    const CommandEnvironment environment{
        std::make_shared<PlatformProductEvents>(QUrl(QString::fromStdString(server.baseURL())), "0.1.0", 3,
                                                UsageSharing(suite), testing::sessionTrusting(server)),
        suite};
    const fs::path project = sample.copy();
    // Refused because the sample has two appearances and none is picked, the same refusal as in
    // exportsInBothLayouts.
    const auto refused =
        testing::runVeltrix({"export", "-p", project.string(), "--to", (project / "a").string()}, nullptr, environment);
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(server.requests().empty());
    const auto exported = testing::runVeltrix(
        {"export", "-p", project.string(), "--appearance", "dark", "--to", (project / "a").string()}, nullptr,
        environment);
    EXPECT_EQ(exported.status, 0) << exported.err;
    const auto requests = server.requests();
    // The server has been up for both exports, so a total of one request means the refused export
    // sent none and the completed one sent no duplicate.
    ASSERT_EQ(requests.size(), 1u);
    ProductEventPayload payload;
    decode(json::Value::parse(QByteArray::fromStdString(requests[0].body)), payload);
    EXPECT_EQ(payload.event, "own_app_export_completed");
    EXPECT_EQ(payload.surface, "cli");
}

// A manifest that points out of the output folder at a real App Store-size
// picture, and a capture replaced by a link, are refused with nothing written.
void refusesSourcesOutsideTheOutputFolder(CapturedSample& sample) {
    SCOPED_TRACE("refusesSourcesOutsideTheOutputFolder");
    const fs::path project = sample.copy();
    const fs::path root = project / "captures";
    const std::string shot = "app-store/en-US/iphone-6.9/light/01-today.png";
    // Paths in the manifest are relative to the captures folder, so "../outside.png" leads to this
    // copy. Being a real capture, it can be refused only for where it is.
    fs::copy_file(root / shot, project / "outside.png");
    QFile manifestFile(QString::fromStdString((root / "app-store/manifest.json").string()));
    ASSERT_TRUE(manifestFile.open(QIODevice::ReadOnly));
    QByteArray manifest = manifestFile.readAll();
    manifestFile.close();
    // The quotes are part of the search text, so only a complete JSON string equal to the path is
    // replaced, not a longer string that contains it.
    manifest.replace(QByteArray::fromStdString("\"" + shot + "\""), "\"../outside.png\"");
    rendertest::put(root / "app-store/manifest.json", manifest.toStdString());
    const std::string garden = "app-store/en-US/ipad-13/light/02-garden.png";
    fs::rename(root / garden, project / "garden.png");
    // The link resolves to the very picture that was there, so opening it or reading its size
    // would succeed. The export has to look at the entry itself to tell it from a plain file.
    fs::create_symlink(project / "garden.png", root / garden);

    const fs::path out = project / "shots";
    // With --ignore-preflight the run still has to refuse, so this rule is not one of the checks
    // that option turns off.
    const auto result = testing::runVeltrix(
        {"export", "-p", project.string(), "--appearance", "light", "--ignore-preflight", "--to", out.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("app-store/en-US/iphone-6.9/light/today: its picture ../outside.png isn't a plain file "
                              "inside the output folder"),
              std::string::npos)
        << result.err;
    // Both bad sources are reported by the one run: the command collects the problems instead of
    // stopping at the first.
    EXPECT_NE(result.err.find("app-store/en-US/ipad-13/light/garden: its picture " + garden +
                              " isn't a plain file inside the output folder"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists(out));
}

// A set the project lacks, with no references saved under its name, is
// refused as `status` refuses it, rather than listed as nothing.
TEST(ReferenceCommand, ListingASetTheProjectLacksIsRefused) {
    QTemporaryDir dir;
    const fs::path project = fs::path(dir.path().toStdString()) / "project";
    fs::copy(testing::fixture("two-sets"), project, fs::copy_options::recursive);
    const auto unknown = testing::runVeltrix({"reference", "list", "-p", project.string(), "--set", "nope"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err, "Error: Unknown set \"nope\".\n");
    // A set the project does have, but without references, is an empty list and a success. Both
    // cases print nothing on stdout, so the status and stderr are what tell them apart.
    const auto none = testing::runVeltrix({"reference", "list", "-p", project.string(), "--set", "screens"});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.out, "");
}

void savesComparesAndReviewsARelease(CapturedSample& sample) {
    SCOPED_TRACE("savesComparesAndReviewsARelease");
    const fs::path project = sample.copy();
    const auto saved = testing::runVeltrix({"reference", "save", "-p", project.string(), "--name", "1.0"});
    ASSERT_EQ(saved.status, 0) << saved.err;
    ASSERT_TRUE(saved.out.ends_with("  1.0  24 captures\n")) << saved.out;
    // The saved line begins with the reference's id, a UUID in its 36-character text form,
    // followed by two spaces, the name and the count. The list command must print the same line,
    // which is checked next.
    const std::string id = saved.out.substr(0, 36);
    EXPECT_EQ(testing::runVeltrix({"reference", "list", "-p", project.string()}).out, saved.out);

    const auto compared = testing::runVeltrix({"reference", "compare", "-p", project.string(), "--reference", id});
    EXPECT_EQ(compared.status, 0) << compared.err;
    std::vector<std::string> lines;
    // Splits on newlines and keeps only terminated lines, so an unterminated last line would be
    // missing from the count. The 25 expected are 24 captures and the summary.
    for (std::size_t at = 0, next; (next = compared.out.find('\n', at)) != std::string::npos; at = next + 1) {
        lines.push_back(compared.out.substr(at, next - at));
    }
    ASSERT_EQ(lines.size(), 25u) << compared.out;
    EXPECT_EQ(lines[0], "needs review  identical  today \u00B7 iphone-6.9 \u00B7 en-US \u00B7 light");
    for (std::size_t i = 0; i < 24; ++i) EXPECT_EQ(lines[i].rfind("needs review  identical  ", 0), 0u) << lines[i];
    EXPECT_EQ(lines[24], "0 of 24 reviewed. Human review is separate from preflight and export validation.");

    // Two of the iPhone's light screenshots swapped.
    const fs::path light = project / "captures/app-store/en-US/iphone-6.9/light";
    // The swap goes through a third name because renaming straight onto 01-today.png would destroy
    // it. The manifest isn't touched, so the comparison can notice the change only from the files'
    // content.
    fs::rename(light / "01-today.png", light / "swap.png");
    fs::rename(light / "02-garden.png", light / "01-today.png");
    fs::rename(light / "swap.png", light / "02-garden.png");
    const auto json =
        testing::runVeltrix({"reference", "compare", "-p", project.string(), "--reference", id, "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const QJsonArray rows = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).array();
    ASSERT_EQ(rows.size(), 24);
    std::vector<std::string> changed;
    for (const auto& row : rows) {
        if (row.toObject()["change"].toString() == "changed") {
            changed.push_back(row.toObject()["key"].toObject()["frame"].toString().toStdString());
        }
    }
    // Only the two swapped cells differ, and they come in frame order. The other 22 rows,
    // including the dark pictures of the same frames, must not say "changed".
    EXPECT_EQ(changed, (std::vector<std::string>{"today", "garden"}));
    // No capture has been reviewed yet, and the field is left out in that case instead of being
    // written empty.
    EXPECT_EQ(json.out.find("reviewedAt"), std::string::npos);

    // The third row is the third frame, plant, on the iPhone in light, following the order of the
    // text output. The run further down captures exactly this cell again, so a different row order
    // would break the token check there.
    const QJsonObject plant = rows[2].toObject();
    const std::string capture = plant["id"].toString().toStdString();
    const std::string token = plant["token"].toString().toStdString();
    // Kept as one list because the same command runs twice: it is accepted now and must be refused
    // once the picture behind the token has been captured again.
    const std::vector<std::string> review{"reference", "review",    "-p",    project.string(), "--reference",
                                          id,          "--capture", capture, "--token",        token};
    const auto marked = testing::runVeltrix(review);
    EXPECT_EQ(marked.status, 0) << marked.err;
    EXPECT_EQ(marked.out, "Marked reviewed.\n");
    const auto after =
        testing::runVeltrix({"reference", "compare", "-p", project.string(), "--reference", id, "--json"});
    const QJsonObject reviewed = QJsonDocument::fromJson(QByteArray::fromStdString(after.out)).array()[2].toObject();
    EXPECT_TRUE(reviewed.contains("reviewedAt")) << after.out;
    EXPECT_TRUE(reviewed["reviewedAt"].toString().endsWith("Z"));

    // Captured again: the old token is refused.
    SystemProcessRunner runner;
    const auto again = runner.run(
        veltrix::testing::buildPath("/bin/veltrix"),
        {"run", "-p", project.string(), "--frame", "plant", "--device", "iphone-6.9", "--appearance", "light"}, {}, {});
    ASSERT_EQ(again.exitCode, 0) << again.stderr;
    const auto refused = testing::runVeltrix(review);
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.out.empty());
    EXPECT_NE(
        refused.err.find("This capture changed or cannot be reviewed. Refresh the comparison and inspect it again."),
        std::string::npos)
        << refused.err;

    // A run of the set in progress.
    {
        // The lease is held by this object until the block ends, so the save meets a set that
        // looks busy although no capture is running. It has to be taken on the project's own
        // output root, or the save would not see it.
        RunLease lease = RunLease::take("app-store", ProjectBundle::load(project.string()).outputRoot());
        const auto active = testing::runVeltrix({"reference", "save", "-p", project.string(), "--name", "1.1"});
        EXPECT_EQ(active.status, 1);
        EXPECT_NE(
            active.err.find("A capture run is active. Wait for it to finish before saving or comparing a release."),
            std::string::npos)
            << active.err;
    }
}

// What an export folder shows: its pictures' bytes and the marker's list.
std::map<std::string, QByteArray> exported(const fs::path& folder) {
    std::map<std::string, QByteArray> out;
    for (const std::string& path : filesUnder(folder)) {
        // Staging entries count by name alone. A finished export has none, so a single one left
        // behind makes the map differ from both expected states.
        if (path.starts_with(ExportJournal::stagingPrefix)) {
            out[path] = "staging";
            continue;
        }
        QFile file(QString::fromStdString((folder / path).string()));
        const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
        // Only the decoded file list of the marker is compared, so anything else stored in it
        // can't make two equal exports look different. A marker that can't be decoded yields a
        // placeholder, which then fails the comparison.
        if (path == ExportMarker::fileName) {
            const auto marker = ExportMarker::decoded(content);
            for (const std::string& listed : marker ? marker->files : std::vector<std::string>{"<unreadable>"})
                out[path] += QByteArray::fromStdString(listed + "\n");
        } else {
            out[path] = content;
        }
    }
    return out;
}

// Run by the test below in a process of its own: `export` of the dark
// pictures, its writer's `at`th file step held until a signal has stopped
// the export's token; with no step given, each step's kind on a line.
TEST(ExportCommandChild, SignalledAtAStep) {
    const QByteArray project = qgetenv("VELTRIX_EXPORT_CHILD_PROJECT");
    // An ordinary run of the whole test program has no such variable and skips here; the parent
    // test sets it for the process it starts.
    if (project.isEmpty()) GTEST_SKIP() << "run by ASignalAtEveryStepOfAnExportLeavesOneWholeExport";
    const int at = qgetenv("VELTRIX_EXPORT_CHILD_STEP").toInt();
    int steps = 0;
    const auto step = [&](const std::string& kind, const Cancellation& cancellation) {
        // Counting starts at 1, so a step number of 0, also the result for an unset variable,
        // matches no step and the export runs through. With 3, two steps pass and the third is
        // held before its work is done.
        ++steps;
        if (at == 0) std::cout << "step " << kind << std::endl;
        if (steps != at) return;
        // std::endl flushes, which matters because the parent waits for this line before it sends
        // the signal. Left in a buffer, it would keep both processes waiting.
        std::cout << "reached " << at << std::endl;
        std::mutex mutex;
        std::condition_variable_any stopped;
        std::unique_lock lock(mutex);
        std::stop_token token = cancellation.token();
        // The predicate is always false and nobody notifies, so the wait can end only when stop is
        // requested on the token. That ties the release to the signal's handling, with no timing
        // guess.
        stopped.wait(lock, token, [] { return false; });
    };
    auto command = std::make_unique<ExportCommand>();
    command->adjustWriter = [&](ExportWriter& writer, const Cancellation& cancellation) {
        // The cancellation is captured by value because these functions run after adjustWriter has
        // returned, when its reference parameter may no longer be valid. The step comes before the
        // real copy or move, so a held step has not changed any file yet.
        writer.copy = [&, cancellation](const fs::path& from, const fs::path& to) {
            step("copy", cancellation);
            ExportWriter::copyFile(from, to);
        };
        writer.move = [&, cancellation](const fs::path& from, const fs::path& to) {
            step("move", cancellation);
            ExportWriter::moveItem(from, to);
        };
        writer.checkpoint = [&, cancellation](std::string_view name) { step(std::string(name), cancellation); };
    };
    std::vector<std::unique_ptr<Command>> commands;
    commands.push_back(std::move(command));
    CommandTree tree(std::move(commands));
    const auto result =
        testing::runVeltrix({"export", "-p", project.toStdString(), "--appearance", "dark", "--ignore-preflight",
                             "--to", qgetenv("VELTRIX_EXPORT_CHILD_TO").toStdString()},
                            &tree);
    // The export's status is printed because the process itself ends with the test program's own
    // exit code. The message goes to stderr, where the parent looks for it.
    std::cout << "status " << result.status << std::endl;
    std::cerr << result.err;
}

// Ctrl-C at any step of an export over an earlier one leaves the earlier
// export whole (stopped before its swap, its staging gone) or the new one
// (the swap let finish), and the command says which, with status 130. The
// steps take SIGINT, SIGTERM, SIGHUP (a closed terminal) and SIGQUIT in turn,
// each handled alike with its own status.
TEST_F(CapturedSample, ASignalAtEveryStepOfAnExportLeavesOneWholeExport) {
    const fs::path project = copy();
    const fs::path out = project / "shots";
    const auto exportInto = [&](const std::string& appearance, const fs::path& to) {
        const auto result = testing::runVeltrix(
            {"export", "-p", project.string(), "--appearance", appearance, "--ignore-preflight", "--to", to.string()});
        ASSERT_EQ(result.status, 0) << result.err;
    };
    // Both expected states come from undisturbed exports: the dark one in a separate folder, the
    // light one in the folder under test. They must differ, or the check for one or the other
    // would hold whatever happened.
    exportInto("dark", project / "new");
    const auto after = exported(project / "new");
    exportInto("light", out);
    const auto before = exported(out);
    ASSERT_NE(before, after);

    const auto child = [&](int at, QProcess& process) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VELTRIX_EXPORT_CHILD_PROJECT", QString::fromStdString(project.string()));
        environment.insert("VELTRIX_EXPORT_CHILD_TO", QString::fromStdString(out.string()));
        environment.insert("VELTRIX_EXPORT_CHILD_STEP", QString::number(at));
        process.setProcessEnvironment(environment);
        // Starts this same test program again, filtered to the child test, with the project,
        // target and step passed in the environment.
        process.start(QString::fromStdString(fs::read_symlink("/proc/self/exe").string()),
                      {"--gtest_filter=ExportCommandChild.*"});
    };
    // The steps an export of these pictures takes, and where each kind starts and ends.
    std::vector<std::string> kinds;
    {
        QProcess dry;
        child(0, dry);
        ASSERT_TRUE(dry.waitForFinished(120'000));
        for (const QByteArray& line : dry.readAllStandardOutput().split('\n'))
            if (line.startsWith("step ")) kinds.push_back(line.mid(5).toStdString());
        // The dry run completes the dark export, which also shows that the child produces the
        // expected new state. The light export is then put back as the starting point for the
        // signalled runs.
        ASSERT_EQ(exported(out), after);
        exportInto("light", out);
    }
    std::vector<int> chosen;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // Picks the first and last step of each stretch of one kind: copy, copy, copy, move gives
        // 1, 3 and 4. The end checks come first so that neither neighbour is read out of range,
        // and 1 is added because the child counts from 1.
        if (i == 0 || i + 1 == kinds.size() || kinds[i] != kinds[i - 1] || kinds[i] != kinds[i + 1])
            chosen.push_back(static_cast<int>(i) + 1);
    }
    ASSERT_GE(kinds.size(), 28u);  // recovered, 12 copies, journal, 24 moves, marker

    const std::vector<std::pair<int, std::string>> stops{
        {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};
    for (std::size_t turn = 0; turn < chosen.size(); ++turn) {
        const int at = chosen[turn];
        // The signals rotate with the turn, so turn 4 takes SIGINT again.
        const auto& [signal, name] = stops[turn % stops.size()];
        SCOPED_TRACE("step " + std::to_string(at) + ", " + kinds[at - 1] + ", " + name);
        QProcess process;
        child(at, process);
        std::string line;
        // GoogleTest's own output comes before the awaited line and is skipped. If the child ends
        // early, the loop stops too and the assertion below shows its stderr.
        while (!line.starts_with("reached ") && process.state() != QProcess::NotRunning) {
            if (process.canReadLine()) {
                line = process.readLine().trimmed().toStdString();
            } else {
                process.waitForReadyRead(60'000);
            }
        }
        ASSERT_EQ(line, "reached " + std::to_string(at)) << process.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(120'000));
        const std::string said = process.readAllStandardError().toStdString();
        // The expected status is 128 plus the signal number: 130 for SIGINT, 143 for SIGTERM, 129
        // for SIGHUP and 131 for SIGQUIT.
        EXPECT_NE(process.readAllStandardOutput().indexOf("status " + QByteArray::number(128 + signal)), -1) << said;
        EXPECT_NE(said.find("Stopped by " + name + ": "), std::string::npos) << said;

        const auto now = exported(out);
        EXPECT_TRUE(now == before || now == after) << said;
        // A finished swap leaves the dark export in place, so the light one is exported again for
        // the next turn. In the other case the folder already holds it. The message has to agree
        // with the state found on disk.
        if (now == after) {
            EXPECT_NE(said.find("so it was finished: all 12 are in " + out.string()), std::string::npos) << said;
            exportInto("light", out);
        } else {
            EXPECT_NE(said.find("nothing was exported, and " + out.string() + " is as it was."), std::string::npos)
                << said;
        }
    }
}

// Capturing the sample takes most of a minute and each test runs in a process
// of its own, so one test holds every check on the one capture.
TEST_F(CapturedSample, ExportsPlainAndFramedImagesAndKeepsReleases) {
    // Each helper takes its own copy of the sample, so edits to the project, manifest or captures
    // in one don't reach the next.
    exportsInBothLayouts(*this);
    exportsAgainAfterAFrameGoes(*this);
    refusesSourcesOutsideTheOutputFolder(*this);
    reportsACompletedExport(*this);
    exportsFramedImagesUntilACaptureChanges(*this);
    savesComparesAndReviewsARelease(*this);
    readsTheJournalAKilledRunLeaves(*this);
}

}  // namespace
}  // namespace veltrix
