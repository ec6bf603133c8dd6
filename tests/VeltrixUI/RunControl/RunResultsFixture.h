#pragma once
// The run controller's fixture over a real project folder: the set "store"
// with the frames today and garden on a phone and a tablet, and helpers that
// write its run manifest and the files the records name.

#include "VeltrixKit/Records/RunManifest.h"
#include "tests/VeltrixUI/RunControl/RunControllerFixture.h"

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

namespace veltrix::testing {

class RunResultsFixture : public RunControllerFixture {
protected:
    RunResultsFixture() {
        bundle.root = folder() / "project";
        CaptureSet& set = bundle.project.sets["store"];
        set.frames = {today.frame, garden.frame};
        set.locales = {"en-US"};
        set.devices = {"phone", "tablet"};
        set.appearances = {Appearance::light};
        std::filesystem::create_directories(outputRoot());
    }

    std::filesystem::path folder() const { return std::filesystem::path(temporary.path().toStdString()); }
    std::filesystem::path outputRoot() const { return bundle.outputRoot(); }
    std::filesystem::path manifestFile() const { return RunManifest::file(outputRoot(), "store"); }

    static void touch(const std::filesystem::path& file) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "png";
    }
    // A record with one screenshot, whose file is written.
    CellRecord saved(const Cell& cell, CellRecord::Status status = CellRecord::Status::captured) {
        CellRecord record = recordOf(cell, status);
        record.outputs.push_back({"screenshot", cell.id() + ".png", 2, 1, std::nullopt});
        writeScreenshot(outputRoot(), record.outputs.back());
        return record;
    }
    void writeManifest(const std::vector<CellRecord>& records) {
        RunManifest::make("store", QDateTime::fromSecsSinceEpoch(1'700'000'000), records).write(manifestFile());
    }
    void reload() { controller.load("store", bundle, PendingRenames{}); }

    QTemporaryDir temporary;
};

}  // namespace veltrix::testing
