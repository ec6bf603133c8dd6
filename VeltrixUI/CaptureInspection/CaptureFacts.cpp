/*
 * Builds the label and value rows for one capture and loads its picture from disk. The rows come
 * in two stages: first what the cell and project can tell without a record, then, past an early
 * return, what only the record holds. The picture path ends in a null image instead of an
 * exception when the record file can't be opened.
 */
#include "VeltrixUI/CaptureInspection/CaptureFacts.h"

#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/Project.h"
#include "VeltrixKit/Records/CellRecord.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixUI/Support/Formats.h"

#include <QImageReader>

namespace veltrix::ui::CaptureFacts {

std::vector<Row> rows(const Cell& cell, const CellRecord* record, const std::optional<Project>& project,
                      const std::string& locale) {
    std::vector<Row> rows;
    // Skips a row whose value is absent, so callers pass optionals straight in. Plain strings
    // always make a row.
    const auto add = [&rows](std::string label, const std::optional<std::string>& value, bool monospaced = false) {
        if (value) rows.push_back({std::move(label), *value, monospaced});
    };
    add("Flow", cell.frame.flow);
    // The record's own profile wins; the project's present one stands in only when the record is
    // missing or names none.
    std::optional<std::string> profile = record ? record->profile : std::nullopt;
    if (!profile && project) {
        const auto set = project->sets.find(cell.setName);
        if (set != project->sets.end()) profile = set->second.profile;
    }
    add("Profile", profile);
    add("Capture state", record && record->state ? record->state : cell.frame.state);
    // Everything below dereferences the record.
    if (!record) return rows;
    if (record->settle)
        add("Settle", Formats::number(record->settle->seconds, 1, locale) + " s, " +
                          std::to_string(record->settle->screenshots) + " screenshots");
    if (!record->outputs.empty())
        add("Size",
            std::to_string(record->outputs.front().width) + " \u00D7 " + std::to_string(record->outputs.front().height),
            true);
    if (record->simulator) add("Simulator", record->simulator->name + ", " + record->simulator->runtime);
    add("App", record->app.version.value_or("?") + " (" + record->app.build.value_or("?") + ")");
    // For any other status a missing package is stated outright, while a failed or skipped capture
    // gets no such row.
    if (record->status != CellRecord::Status::failed && record->status != CellRecord::Status::skipped)
        add("Veltrix for iOS", record->package ? packageText(*record->package) : std::string("Not in this build"));
    add("Captured", Formats::dateTime(record->capturedAt, locale));
    return rows;
}

std::string packageText(const PackageReport& report) {
    std::string text = report.version;
    if (report.captureMode) text += ", capture mode";
    if (report.fixtureSet) text += ", fixtures " + *report.fixtureSet;
    return text;
}

QImage fullPicture(const std::filesystem::path& file) {
    std::unique_ptr<QFile> opened;
    try {
        opened = openRecordFile(file);
    } catch (const RecordFileError&) {
        return {};
    }
    if (Images::oversized(*opened, file)) return {};
    // The reader only borrows the file, so `opened` must outlive it. The limit below is static in
    // Qt and counted in megabytes: it holds for the whole process.
    QImageReader reader(opened.get());
    // A capture of a large screen is more than the reader allows by default.
    QImageReader::setAllocationLimit(1024);
    reader.setAutoTransform(true);
    return reader.read();
}

}  // namespace veltrix::ui::CaptureFacts
