#pragma once
// A project in a temporary folder with one set, and the saved captures that
// preflight reads: records, trees and the set's run manifest.

#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Preflight/Preflight.h"
#include "VeltrixKit/Records/RunManifest.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <filesystem>
#include <string>
#include <vector>

namespace veltrix::testing {

class PreflightProject {
public:
    // One set "s" with the given locales and frames, device "phone", light and dark.
    explicit PreflightProject(const std::vector<std::string>& locales = {"en-US"},
                              const std::vector<std::string>& frames = {"home", "list"},
                              const std::string& preflight = "{}") {
        const std::string frameList = text::joined(
            frames, ",", [](const std::string& frame) { return R"({"flow":"home","name":")" + frame + "\"}"; });
        const std::string localeList =
            text::joined(locales, ",", [](const std::string& locale) { return "\"" + locale + "\""; });
        const std::string text = R"({"schemaVersion":1,"app":{"bundleId":"com.example.garden"},
            "devices":{"phone":{"simulator":"iPhone 16 Pro Max"}},"flows":{"home":[{"launch":{}}]},
            "sets":{"s":{"devices":["phone"],"appearances":["light","dark"],"locales":[)" +
                                 localeList + R"(],"frames":[)" + frameList + R"(]}},
            "preflight":)" + preflight +
                                 "}";
        bundle.root = dir.path().toStdString();
        bundle.project = Project::decoded(QByteArray::fromStdString(text));
        writeFile(bundle.root / "project.json", text);
    }

    std::filesystem::path output() const { return bundle.outputRoot(); }

    static std::string id(const std::string& locale, const std::string& frame,
                          Appearance appearance = Appearance::light) {
        return "s/" + locale + "/phone/" + std::string(rawValue(appearance)) + "/" + frame;
    }

    // A captured record with a screenshot output, its picture written when
    // none is there; `tree` (when not empty) is written as its saved
    // accessibility tree.
    CellRecord record(const std::string& locale, const std::string& frame, const std::string& tree = "",
                      Appearance appearance = Appearance::light) {
        CellRecord r;
        r.id = id(locale, frame, appearance);
        r.frame = frame;
        r.locale = locale;
        r.device = "phone";
        r.appearance = appearance;
        r.status = CellRecord::Status::captured;
        const std::string image = "s/" + locale + "/phone/" + std::string(rawValue(appearance)) + "/" + frame + ".png";
        r.outputs = {{.kind = "screenshot", .path = image, .width = 10, .height = 20}};
        // The picture on disk, as a run leaves it; a test puts its own there first.
        if (!std::filesystem::exists(output() / image)) {
            std::filesystem::create_directories((output() / image).parent_path());
            QImage picture(10, 20, QImage::Format_RGB32);
            picture.fill(Qt::white);
            picture.save(QString::fromStdString((output() / image).string()), "PNG");
        }
        r.capturedAt = QDateTime(QDate(2026, 1, 13), QTime(9, 41), Qt::UTC);
        if (!tree.empty()) {
            r.accessibilityTree = CellRecord::treePath(image);
            write(*r.accessibilityTree, tree);
        }
        return r;
    }

    void write(const std::string& relative, const std::string& bytes) const { writeFile(output() / relative, bytes); }

    static void writeFile(const std::filesystem::path& file, const std::string& bytes) {
        std::filesystem::create_directories(file.parent_path());
        QFile out(QString::fromStdString(file.string()));
        out.open(QIODevice::WriteOnly);
        out.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    void writeManifest(const std::vector<CellRecord>& records) const {
        RunManifest::make("s", QDateTime(QDate(2026, 1, 13), QTime(10, 0), Qt::UTC), records)
            .write(RunManifest::file(output(), "s"));
    }

    // A tree of one window holding the given static texts (label each).
    static std::string tree(const std::vector<std::string>& labels) {
        const std::string children = text::joined(labels, ",", [](const std::string& label) {
            return R"({"type":"StaticText","AXLabel":")" + label + R"(","children":[]})";
        });
        return R"([{"type":"Window","children":[)" + children + "]}]";
    }

    QTemporaryDir dir;
    ProjectBundle bundle;
};

}  // namespace veltrix::testing
