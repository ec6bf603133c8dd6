// Times the store's save of one frame rename carried by 2,000 captures (the
// captures and their trees moved through the journal, the run manifest and
// project.json rewritten) against the same files moved by bare rename(2) in
// the same run. The goal is at most three times the bare moves.

#include "SaveBench.h"

#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "bench/Files.h"
#include "bench/Median.h"
#include "tests/support/Store.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace veltrix;
using namespace veltrix::ui;
namespace fs = std::filesystem;

namespace {

// Writes one captured project to a temporary folder, along with the list of file moves that a
// rename of its frame should cause. Each run then takes two new copies of that folder: the store
// renames and saves in one, and plain rename calls replay the list in the other. Both sides
// therefore start from the same files, and the ratio of their medians is what gets judged. The
// result also depends on a check that the store really moved a capture.
constexpr int kLocales = 20;
constexpr int kDevices = 50;
constexpr int kRuns = 9;
constexpr double kGoalRatio = 3.0;
// The list must keep exactly kLocales entries: a shorter one still compiles but leaves null
// pointers, which cannot be turned into the strings built from them below.
const char* const kLanguages[kLocales] = {"en", "de", "fr", "es", "it", "ja", "ko", "nl", "pt", "ru",
                                          "sv", "da", "fi", "nb", "pl", "tr", "zh", "ar", "he", "el"};

std::string slot(int d) { return "phone-" + std::to_string(d); }

// Set "s" with the frames home and feed; home captured in every locale,
// device and appearance. Answers the files a rename of home moves.
std::vector<std::pair<fs::path, fs::path>> makeProject(const fs::path& folder) {
    Project p;
    p.app.bundleID = "org.example.garden";
    p.flows["main"] = {FlowStep::launch()};
    CaptureSet set;
    for (const char* language : kLanguages) set.locales.push_back(language);
    for (int d = 0; d < kDevices; ++d) {
        p.devices[slot(d)].simulator = "iPhone " + std::to_string(d);
        set.devices.push_back(slot(d));
    }
    set.frames = {Frame{"home", "main", std::nullopt, std::nullopt}, Frame{"feed", "main", std::nullopt, std::nullopt}};
    p.sets["s"] = set;
    bench::put(folder / "project.json", p.encoded());

    const fs::path output = folder / "captures";
    std::vector<CellRecord> cells;
    // Ends with 4,000 pairs: 20 locales x 50 devices x 2 appearances, with a picture and a tree
    // for each.
    std::vector<std::pair<fs::path, fs::path>> moves;
    for (const char* language : kLanguages) {
        for (int d = 0; d < kDevices; ++d) {
            for (Appearance look : {Appearance::light, Appearance::dark}) {
                const std::string cell =
                    std::string("s/") + language + "/" + slot(d) + "/" + std::string(rawValue(look));
                CellRecord r;
                r.id = cell + "/home";
                r.frame = "home";
                // Home is the first frame of the set, hence the 01 in its file names. A rename
                // keeps the position, so the target is 01-start.png.
                r.position = 1;
                r.locale = language;
                r.device = slot(d);
                r.appearance = look;
                r.app.bundleId = p.app.bundleID;
                r.capturedAt = QDateTime::currentDateTimeUtc();
                r.status = CellRecord::Status::captured;
                const std::string picture = cell + "/01-home.png";
                r.outputs = {{"screenshot", picture, 10, 20, std::nullopt}};
                r.accessibilityTree = CellRecord::treePath(picture);
                // The contents are tiny because a rename within one folder does not depend on file
                // size, and small files keep the repeated copies cheap.
                bench::put(output / picture, "png");
                bench::put(output / *r.accessibilityTree, "tree");
                // The pairs are recorded before r is moved into cells, since they still read its
                // tree path.
                moves.push_back({output / picture, output / (cell + "/01-start.png")});
                moves.push_back({output / *r.accessibilityTree, output / CellRecord::treePath(cell + "/01-start.png")});
                cells.push_back(std::move(r));
            }
        }
    }
    bench::put(RunManifest::file(output, "s"),
               RunManifest::encoded(RunManifest::make("s", QDateTime::currentDateTimeUtc(), cells)));
    return moves;
}

}  // namespace

int saveBench() {
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    const fs::path original = root / "original";
    const auto moves = makeProject(original);
    int copies = 0;
    // Each call copies the original into a new numbered folder, because a rename uses up its
    // files. The first run takes copy-1 for the save and copy-2 for the bare moves, and nine runs
    // make 18 copies.
    const auto fresh = [&] {
        const fs::path to = root / ("copy-" + std::to_string(++copies));
        fs::copy(original, to, fs::copy_options::recursive);
        return to;
    };

    SimulatorClaims claims{SimulatorClaims::Listing{}};
    bool saved = true;
    std::vector<double> saves;
    std::vector<double> bare;
    // A save and the bare moves take turns, so both meet the machine's load alike.
    for (int i = 0; i < kRuns; ++i) {
        {
            const fs::path folder = fresh();
            ProjectStore store(folder, claims, nullptr);
            store.renameFrame("home", "start", "s");
            // Only the save is timed; opening the store and renaming the frame in memory happen
            // before it. One round is all a copy allows, as the rename is no longer pending after
            // it.
            saves.push_back(bench::medianMs(1, [&] { store.save({}); }));
            // Looks at one capture as a sample: first locale, first device, light. Once a run
            // fails, saved stays false for the rest.
            saved = saved && !store.isDirty() && fs::exists(folder / "captures/s/en/phone-0/light/01-start.png");
        }
        const fs::path folder = fresh();
        // The moves name paths under the original folder, so each is rebased onto this copy.
        // Building the strings here keeps path work out of the bare timing.
        std::vector<std::pair<std::string, std::string>> paths;
        for (const auto& [from, to] : moves)
            paths.emplace_back((folder / from.lexically_relative(original)).string(),
                               (folder / to.lexically_relative(original)).string());
        // A failed move aborts the whole bench, since a partly finished pass would look faster
        // than it is and spoil the ratio.
        bare.push_back(bench::medianMs(1, [&] {
            for (const auto& [from, to] : paths)
                if (::rename(from.c_str(), to.c_str()) != 0) std::abort();
        }));
    }
    std::sort(saves.begin(), saves.end());
    std::sort(bare.begin(), bare.end());
    // Index 4 of the nine sorted times, with four on either side.
    const double save = saves[saves.size() / 2];
    const double moved = bare[bare.size() / 2];
    const double ratio = save / moved;
    std::printf(
        "save of a frame rename carried by %d captures (%zu files): median %.1f ms; "
        "bare rename(2) of the same files: %.1f ms; ratio %.2f (goal <= %.1f)\n",
        kLocales * kDevices * 2, moves.size(), save, moved, ratio, kGoalRatio);
    if (!saved) std::printf("the save did not move the captures\n");
    // The ratio alone is not enough: a save that moved nothing would be very quick and pass. With
    // both conditions, 30 ms against 12 ms gives 2.5 and returns 0.
    return saved && ratio <= kGoalRatio ? 0 : 1;
}
