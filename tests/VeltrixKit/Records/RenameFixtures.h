#pragma once
// A small output folder on disk for the rename tests: sets with captures,
// evidence, trees and framed folders, and a listing of every file in it.

#include "VeltrixKit/Records/CellRecord.h"
#include "VeltrixKit/Records/RenderManifest.h"
#include "VeltrixKit/Records/RunLease.h"
#include "VeltrixKit/Records/RunManifest.h"

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>
#include <QTimeZone>

#include <unistd.h>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace renamefixtures {

namespace fs = std::filesystem;

inline QDateTime when() { return QDateTime(QDate(2026, 1, 13), QTime(9, 41, 0, 250), QTimeZone::utc()); }

inline void put(const fs::path& file, const QByteArray& bytes) {
    fs::create_directories(file.parent_path());
    QFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) throw std::runtime_error("fixture write");
}

inline QByteArray contents(const fs::path& file) {
    QFile in(QString::fromStdString(file.string()));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
}

// Every regular file under the root with its bytes, except the lock files,
// which stay after a rename by design.
inline std::map<std::string, QByteArray> files(const fs::path& root) {
    std::map<std::string, QByteArray> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), root).generic_string();
        if (relative.ends_with(".lock")) continue;
        if (it->is_regular_file()) out[relative] = contents(it->path());
    }
    return out;
}

// Names of hidden rename and save leftovers anywhere under the root (lock files aside).
inline std::vector<std::string> leftovers(const fs::path& root) {
    std::vector<std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (name.ends_with(".lock")) continue;
        if (name.find(".lumeno-rename-") != std::string::npos || name.find(".lumeno-aside-") != std::string::npos ||
            name.find("veltrix-rename-") != std::string::npos || name.find(".lumeno-before-") != std::string::npos ||
            name.find(".lumeno-save-journal") != std::string::npos) {
            out.push_back(fs::relative(it->path(), root).generic_string());
        }
    }
    return out;
}

// A captured cell of `set` with its PNG and tree on disk; `failed` gives
// failure evidence in place of the capture.
inline veltrix::CellRecord cell(const fs::path& root, const std::string& set, const std::string& frame, int position,
                                veltrix::Appearance appearance, bool failed = false) {
    using veltrix::CellRecord;
    const std::string look(veltrix::rawValue(appearance));
    const std::string relative = set + "/en-US/iphone/" + look + "/0" + std::to_string(position) + "-" + frame + ".png";
    CellRecord r;
    r.id = set + "/en-US/iphone/" + look + "/" + frame;
    r.frame = frame;
    r.position = position;
    r.locale = "en-US";
    r.device = "iphone";
    r.appearance = appearance;
    r.app.bundleId = "com.example.moss";
    r.capturedAt = when();
    if (failed) {
        r.status = CellRecord::Status::failed;
        r.error = "It failed.";
        r.failureScreenshot = "_failures/" + relative;
        r.failureAccessibilityTree = "_failures/" + CellRecord::treePath(relative).substr(7);
        put(root / *r.failureScreenshot, QByteArray::fromStdString("evidence " + relative));
        put(root / *r.failureAccessibilityTree, QByteArray::fromStdString("evidence tree " + relative));
    } else {
        r.status = CellRecord::Status::captured;
        r.outputs = {{"screenshot", relative, 10, 20, std::nullopt}};
        r.accessibilityTree = CellRecord::treePath(relative);
        put(root / relative, QByteArray::fromStdString("png " + relative));
        put(root / *r.accessibilityTree, QByteArray::fromStdString("tree " + relative));
    }
    return r;
}

inline void writeRun(const fs::path& root, const std::string& set, std::vector<veltrix::CellRecord> cells) {
    put(veltrix::RunManifest::file(root, set),
        veltrix::RunManifest::encoded(veltrix::RunManifest::make(set, when(), std::move(cells))));
}

inline veltrix::RunManifest readRun(const fs::path& root, const std::string& set) {
    return veltrix::RunManifest::load(veltrix::RunManifest::file(root, set), set);
}

// "<set>.<templ>" framed from the given captures, one picture per capture.
inline void writeFramed(const fs::path& root, const std::string& set, const std::string& templ,
                        const std::vector<veltrix::CellRecord>& from) {
    veltrix::RenderManifest manifest{1, set, "/p/templates/" + templ + ".json", when(), {}};
    const std::string folder = set + "." + templ;
    for (const veltrix::CellRecord& c : from) {
        veltrix::RenderManifest::Record r;
        r.id = c.id;
        r.frame = c.frame;
        r.locale = c.locale;
        r.device = c.device;
        r.appearance = c.appearance;
        r.status = veltrix::RenderManifest::Record::Status::rendered;
        r.output = folder + c.outputs.at(0).path.substr(set.size());
        r.width = 10;
        r.height = 20;
        r.sources = {c.outputs.at(0).path};
        r.renderedAt = when();
        manifest.frames.push_back(r);
        put(root / *r.output, "framed");
    }
    put(root / folder / "manifest.json", veltrix::RenderManifest::encoded(manifest));
}

inline veltrix::RenderManifest readFramed(const fs::path& folder) {
    return veltrix::RenderManifest::decoded(contents(folder / "manifest.json"));
}

// Two sets whose names differ only in letter case, as Linux allows.
inline void writeHomeAndhome(const fs::path& root) {
    writeRun(root, "Home", {cell(root, "Home", "home", 1, veltrix::Appearance::light)});
    writeRun(root, "home", {cell(root, "home", "feed", 1, veltrix::Appearance::light)});
}

// Marks the set as being captured by this process, as a run does, for as long as the lease is kept.
[[nodiscard]] inline veltrix::RunLease markBusy(const fs::path& root, const std::string& set) {
    return veltrix::RunLease::take(set, root);
}

// An output folder named "captures" inside a fresh temporary folder.
struct OutputFolder {
    QTemporaryDir temp;
    fs::path root = fs::path(temp.path().toStdString()) / "captures";
    OutputFolder() { fs::create_directories(root); }
};

}  // namespace renamefixtures
