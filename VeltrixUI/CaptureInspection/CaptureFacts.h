#pragma once
// The facts of one capture as its Details section lists them (flow, profile,
// capture state, settle, size, simulator, app, the in-app package, when), and
// the picture its footer copies. Pure, but for reading the picture.

#include <QDateTime>
#include <QImage>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {
struct Cell;
struct CellRecord;
struct PackageReport;
struct Project;
}  // namespace veltrix

namespace veltrix::ui::CaptureFacts {

struct Row {
    std::string label;
    std::string value;
    bool monospaced = false;
    bool operator==(const Row&) const = default;
};

// The rows that have a value, in their order; `locale` as Formats takes it.
// The Flow row always comes first.
std::vector<Row> rows(const Cell& cell, const CellRecord* record, const std::optional<Project>& project,
                      const std::string& locale = {});
// "1.4.0, capture mode, fixtures demo".
std::string packageText(const PackageReport& report);
// The picture at full size, read as a record file (no link followed, no FIFO
// waited on); null when the file gives none.
QImage fullPicture(const std::filesystem::path& file);

}  // namespace veltrix::ui::CaptureFacts
