/*
 * Writes the project that the export tests work on and gives them ways to change it. The default
 * constructor puts project.json in place, then captures: one picture per cell, and one manifest
 * recording them all. Bundles, listings and manifests are made from the files on disk at the time
 * of the call, so a test edits a file or a record first and asks for a new listing afterwards.
 * Export output goes to a folder beside the captures.
 */
#pragma once
// A small project on disk for export tests: an iPhone and an iPad slot at
// App Store sizes, two locales, light and dark, two frames, solid-colour
// captures with their run manifest.

#include "VeltrixKit/Core/ManifestDates.h"
#include "VeltrixKit/Export/ExportJob.h"
#include "VeltrixKit/Export/ExportMarker.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "tests/VeltrixKit/Render/RenderFixture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace veltrix::exporttest {

namespace fs = std::filesystem;

using rendertest::bytes;
using rendertest::put;

// Encoding a screenshot-sized PNG is slow, so each picture is encoded once
// per test process; a few shades are enough to tell files apart.
inline void writePNG(const fs::path& file, int width, int height, int shade, bool alpha = false) {
    static std::map<std::tuple<int, int, int, bool>, QByteArray> cache;
    static std::mutex mutex;
    QByteArray encoded;
    {
        // Held through the encoding, so two threads that want the same picture don't both encode
        // it. The bytes are copied out under the lock and the file is written after it is
        // released.
        std::lock_guard lock(mutex);
        // The shade is reduced before the lookup, so shades 1 and 7 share an entry, both with hue
        // 60. Files six shades apart therefore have equal bytes if size and alpha match.
        QByteArray& slot = cache[{width, height, shade % 6, alpha}];
        if (slot.isEmpty()) {
            QImage picture(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            // Alpha 128 makes the whole picture half see-through, for tests of pictures an export
            // refuses.
            picture.fill(QColor::fromHsv((shade % 6) * 60, 200, 220, alpha ? 128 : 255));
            QBuffer buffer(&slot);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
        }
        encoded = slot;
    }
    fs::create_directories(file.parent_path());
    QFile out(QString::fromStdString(file.string()));
    // A short write counts as a failure too; otherwise a test would go on with a cut picture.
    if (!out.open(QIODevice::WriteOnly) || out.write(encoded) != encoded.size()) {
        throw std::runtime_error("png " + file.string());
    }
}

// Every item under the folder (links as "-> target"), with a file's bytes.
inline std::map<std::string, QByteArray> tree(const fs::path& folder) {
    std::map<std::string, QByteArray> out;
    std::error_code error;
    // With the error code overloads a missing folder gives an empty map instead of an exception,
    // and an error on the way ends the walk with what was found so far.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string rel = fs::relative(it->path(), folder).generic_string();
        // Has to come before the regular-file test, which follows links and would list a link to a
        // file as the file itself.
        if (it->is_symlink()) {
            out[rel] = QByteArray("-> ") + QByteArray::fromStdString(fs::read_symlink(it->path()).string());
        } else if (it->is_regular_file()) {
            out[rel] = bytes(it->path());
        } else {
            // The trailing slash marks a folder, so an empty folder that appears or goes also
            // shows when two trees are compared.
            out[rel + "/"] = {};
        }
    }
    return out;
}

struct ExportFixture {
    QTemporaryDir dir;
    // Initialised from dir, so it has to stay declared after it.
    fs::path root{dir.path().toStdString()};
    std::vector<std::string> frames{"home", "list"};
    std::vector<std::string> locales{"en-US", "de-DE"};
    // The map is walked by key, so pad is captured before phone, the reverse of the device order
    // in project.json.
    std::map<std::string, std::pair<int, int>> sizes{{"phone", {1320, 2868}}, {"pad", {2064, 2752}}};

    // Over a project another one wrote, left as it is: no folder of its own.
    explicit ExportFixture(const fs::path& existing) : root(existing) { dir.remove(); }

    ExportFixture() {
        // The names here have to match frames, locales and the keys of sizes: capture() writes
        // from those members, while a listing goes by this file.
        put(root / "project.json", R"json({"schemaVersion": 1, "app": {"bundleId": "com.example.moss"},
  "devices": {"phone": {"simulator": "iPhone 16 Pro Max", "expectedSize": [1320, 2868]},
              "pad": {"simulator": "iPad Pro 13-inch (M4)"}},
  "flows": {"f": [{"launch": {}}]},
  "sets": {"store": {"devices": ["phone", "pad"], "locales": ["en-US", "de-DE"], "appearances": ["light", "dark"],
    "frames": [{"flow": "f", "name": "home"}, {"flow": "f", "name": "list"}]}}})json");
        capture();
    }

    ProjectBundle bundle() const { return ProjectBundle{root, Project::decoded(bytes(root / "project.json"))}; }
    fs::path outputRoot() const { return root / "captures"; }
    fs::path destination() const { return root / "out"; }
    ExportListing listing(ExportLayout layout = ExportLayout::fastlane) const {
        return ExportListing(bundle(), layout);
    }
    ExportJob job(std::optional<fs::path> templateFile = std::nullopt,
                  std::optional<Appearance> look = Appearance::light,
                  ExportLayout layout = ExportLayout::fastlane) const {
        return ExportJob(bundle(), layout, "store", std::move(templateFile), look);
    }

    static std::string relative(const std::string& locale, const std::string& device, const std::string& look,
                                std::size_t index, const std::string& frame) {
        // The index counts from zero and the name from one: index 0 with "home" ends in
        // 01-home.png. The fixed "0" keeps two digits up to index 8.
        return "store/" + locale + "/" + device + "/" + look + "/0" + std::to_string(index + 1) + "-" + frame + ".png";
    }

    // Solid-colour captures for every cell, recorded as captured.
    void capture() const {
        std::vector<CellRecord> cells;
        int shade = 0;
        for (const auto& [device, size] : sizes) {
            for (const std::string look : {"light", "dark"}) {
                for (const std::string& locale : locales) {
                    for (std::size_t i = 0; i < frames.size(); ++i) {
                        const std::string rel = relative(locale, device, look, i, frames[i]);
                        // Two devices, two looks, two locales and two frames make 16 pictures.
                        // Neighbours such as home and list differ in shade, but shades come round
                        // again after six.
                        writePNG(outputRoot() / rel, size.first, size.second, shade++);
                        cells.push_back(record(locale, device, look, i, rel, size));
                    }
                }
            }
        }
        writeManifest(cells);
    }

    CellRecord record(const std::string& locale, const std::string& device, const std::string& look, std::size_t i,
                      const std::string& rel, std::pair<int, int> size) const {
        CellRecord r;
        // The id leaves out the frame's number, unlike the path: store/en-US/phone/light/home.
        // This is the form editRecord looks for.
        r.id = "store/" + locale + "/" + device + "/" + look + "/" + frames[i];
        r.frame = frames[i];
        // Counted from one, to agree with the number in the file name.
        r.position = static_cast<int>(i + 1);
        r.locale = locale;
        r.device = device;
        r.appearance = look == "dark" ? Appearance::dark : Appearance::light;
        r.app.bundleId = "com.example.moss";
        r.status = CellRecord::Status::captured;
        r.outputs.push_back({std::string(CellRecord::Output::screenshotKind), rel, size.first, size.second});
        r.capturedAt = ManifestDates::now();
        return r;
    }

    void writeManifest(const std::vector<CellRecord>& cells) const {
        RunManifest::make("store", ManifestDates::now(), cells).write(RunManifest::file(outputRoot(), "store"));
    }
    RunManifest manifest() const { return RunManifest::load(RunManifest::file(outputRoot(), "store"), "store"); }

    // Edits the record of one capture id in the manifest.
    template <class Edit>
    void editRecord(const std::string& id, Edit&& edit) const {
        // The whole manifest is loaded and written back around the edit. An id that matches no
        // record changes nothing and raises no error, so a misspelt one goes unnoticed here.
        RunManifest m = manifest();
        for (CellRecord& r : m.cells) {
            if (r.id == id) edit(r);
        }
        m.write(RunManifest::file(outputRoot(), "store"));
    }

    std::vector<ExportItem> items(Appearance look = Appearance::light,
                                  ExportLayout layout = ExportLayout::fastlane) const {
        return listing(layout).items("store", std::nullopt, look);
    }
};

}  // namespace veltrix::exporttest
