/*
 * Writes a throwaway render project to disk and drives the real runner over it, so tests can
 * compare files, records and log lines between renders. Constructing a fixture writes the project,
 * pose, template and captures in turn; a test may then edit any of them before calling render().
 * State passes between steps through files: bundle() and runner() read the project and template
 * again on each call, so an edit takes effect at the next render. Only the log lines are kept in
 * memory.
 */
#pragma once
// A small project on disk for render tests: one phone slot, two locales, two
// appearances, three frames, solid-colour captures with their run manifest,
// a drawn pose in the project's poses/ and a template with small canvases.

#include "VeltrixKit/Core/ManifestDates.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixKit/Render/Runner/RenderRunner.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace veltrix::rendertest {

namespace fs = std::filesystem;

// Creates missing parent folders and replaces any existing content. A file that can't be opened
// throws, so a test stops there instead of running on a half-built project.
inline void put(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    QFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly)) throw std::runtime_error("fixture write " + file.string());
    out.write(text.data(), static_cast<qint64>(text.size()));
}

// An unreadable file gives a marker instead of an error, so a before-and-after comparison also
// holds for a file that was absent both times.
inline QByteArray bytes(const fs::path& file) {
    QFile in(QString::fromStdString(file.string()));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
}

// Every file under the folder with its bytes, manifests aside.
inline std::map<std::string, QByteArray> pictures(const fs::path& folder) {
    std::map<std::string, QByteArray> out;
    std::error_code error;
    // The error code keeps a missing folder from throwing: the loop never starts and the map is
    // empty, which tests read as no pictures.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file() && it->path().extension() == ".png") {
            // Keys are relative to the folder with forward slashes, such as
            // en-US/phone/light/01-home.png, so two trees can be compared.
            out[fs::relative(it->path(), folder).generic_string()] = bytes(it->path());
        }
    }
    return out;
}

// The 30 by 60 screen has the same 1:2 shape as the 60 by 120 captures.
inline const std::string smallPose = R"({"schemaVersion": 1, "scale": 1,
  "flat": {"screen": [30, 60], "cornerRadius": 4, "bezel": 3, "rim": 1, "island": [10, 3, 2]}})";

inline const std::string defaultTemplate = R"({"schemaVersion": 1, "canvas": {"phone": [90, 180]},
  "defaults": {"device": {"pose": "small"}, "background": {"color": "#DDEEDD"},
               "caption": {"headline": {"en": "Hello", "de": "Hallo"}}}})";

struct RenderFixture {
    // Declared before root, whose initializer reads its path; members are initialized in
    // declaration order. The folder is deleted with the fixture.
    QTemporaryDir dir;
    fs::path root{dir.path().toStdString()};

    // A fixture over a project another one wrote, left as it is: no folder of its own.
    explicit RenderFixture(const fs::path& existing) : root(existing) { dir.remove(); }

    // Must match the frame names and order in project.json, since capture() builds record ids,
    // positions and file names from this list.
    std::vector<std::string> frames{"home", "list", "detail"};
    // Grows across renders, so a test that compares one render's log clears it first.
    std::vector<std::string> lines;
    std::mutex linesMutex;

    RenderFixture() {
        put(root / "project.json", R"({"schemaVersion": 1, "app": {"bundleId": "com.example.moss"},
  "devices": {"phone": {"simulator": "iPhone 16", "expectedSize": [1320, 2868]}},
  "flows": {"f": [{"launch": {}}]},
  "sets": {"store": {"devices": ["phone"], "locales": ["en-US", "de-DE"], "appearances": ["light", "dark"],
    "frames": [{"flow": "f", "name": "home"}, {"flow": "f", "name": "list"}, {"flow": "f", "name": "detail"}]}}})");
        put(root / "poses" / "small" / "pose.json", smallPose);
        writeTemplate(defaultTemplate);
        capture();
    }

    ProjectBundle bundle() const { return ProjectBundle{root, Project::decoded(bytes(root / "project.json"))}; }

    fs::path templateFile() const { return root / "templates" / "t.json"; }
    fs::path framed() const { return root / "captures" / "store.t"; }
    fs::path manifestFile() const { return framed() / "manifest.json"; }

    void writeTemplate(const std::string& text) const { put(templateFile(), text); }

    // Solid-colour captures for every cell, recorded as captured.
    void capture(CellRecord::Status status = CellRecord::Status::captured) const {
        std::vector<CellRecord> cells;
        int shade = 0;
        for (const std::string locale : {"en-US", "de-DE"}) {
            for (const std::string look : {"light", "dark"}) {
                for (std::size_t i = 0; i < frames.size(); ++i) {
                    const std::string relative =
                        "store/" + locale + "/phone/" + look + "/0" + std::to_string(i + 1) + "-" + frames[i] + ".png";
                    QImage picture(60, 120, QImage::Format_RGB32);
                    // Each cell gets its own hue: twelve cells step by 29 from 0 to 319, short of
                    // the wrap at 360, so a mixed-up capture shows in the pixels.
                    picture.fill(QColor::fromHsv((shade++ * 29) % 360, 200, 220));
                    fs::create_directories((root / "captures" / relative).parent_path());
                    picture.save(QString::fromStdString((root / "captures" / relative).string()));
                    CellRecord r;
                    // The id has no position number while the file name does:
                    // store/en-US/phone/light/home is stored as 01-home.png.
                    r.id = "store/" + locale + "/phone/" + look + "/" + frames[i];
                    r.frame = frames[i];
                    r.position = static_cast<int>(i + 1);
                    r.locale = locale;
                    r.device = "phone";
                    r.appearance = look == "dark" ? Appearance::dark : Appearance::light;
                    r.app.bundleId = "com.example.moss";
                    r.status = status;
                    r.outputs.push_back({std::string(CellRecord::Output::screenshotKind), relative, 60, 120});
                    r.capturedAt = QDateTime::currentDateTimeUtc();
                    cells.push_back(std::move(r));
                }
            }
        }
        // Replaces the set's whole manifest, so calling capture() again with another status
        // changes every cell's record.
        RunManifest::make("store", QDateTime::currentDateTimeUtc(), cells)
            .write(RunManifest::file(root / "captures", "store"));
    }

    RenderRunner runner(int threads = 1) {
        auto [tmpl, url] = RenderRunner::loadTemplate("t", bundle());
        // The log callback holds this fixture's address, so the runner must not outlive it.
        RenderRunner r{bundle(), tmpl, url, [this](const std::string& line) {
                           std::lock_guard lock(linesMutex);
                           lines.push_back(line);
                       }};
        r.threads = threads;
        return r;
    }

    RenderSummary render(int threads = 1, const MatrixFilter& filter = {}) {
        return runner(threads).run("store", filter);
    }

    RenderManifest manifest() const { return RenderManifest::decoded(bytes(manifestFile())); }

    bool temporaryLeft() const {
        std::error_code error;
        // With no such folder the iterator starts at its end and the answer is false.
        for (fs::directory_iterator it(root / "captures" / ".lumeno", error), end; !error && it != end;
             it.increment(error)) {
            if (it->path().filename().string().rfind("render-", 0) == 0) return true;
        }
        return false;
    }
};

// Records with their dates set aside, for comparing two renders.
inline std::vector<RenderManifest::Record> undated(std::vector<RenderManifest::Record> records) {
    // A null date on both sides lets whole records be compared with ==. The vector is taken by
    // value, so the caller's dates stay.
    for (auto& r : records) r.renderedAt = QDateTime();
    return records;
}

}  // namespace veltrix::rendertest
