#pragma once
// An export folder read back from disk: its locale folders, each locale's
// device groups and each group's pictures in display order, in either export
// layout or filled by hand. Only the disk is read (no marker, journal or
// project), and nothing fails: what cannot be listed counts as empty. The
// two stepping rules are here too: the viewer's (left and right through
// every file, up and down to the same name in the next locale) and the
// grid's up and down, which counts columns as the browser lays them out.
// Here, below the window model, because the window steps its viewer with it.

#include "VeltrixKit/Project/ExportLayoutKind.h"
#include "VeltrixUI/Values/WindowRouting.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QUrl>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veltrix::ui {

struct ExportFolder {
    static constexpr double defaultAspect = 0.46;

    struct Device {
        std::string name;
        std::vector<std::filesystem::path> files;  // never empty
        double aspect = defaultAspect;             // width over height of the first file
        bool operator==(const Device&) const = default;
    };
    struct Locale {
        std::string name;
        std::vector<Device> devices;  // never empty
        bool operator==(const Locale&) const = default;
    };
    struct Place {
        std::string locale;
        std::string device;
        bool operator==(const Place&) const = default;
    };
    // One entry of a folder: its path and whether it is a folder itself (a link to one is not).
    struct Entry {
        std::filesystem::path path;
        bool isFolder = false;
    };

    std::vector<Locale> locales;
    ExportLayout layout = ExportLayout::fastlane;

    // Any thread; never fails.
    static ExportFolder read(const std::filesystem::path& folder);
    // Every file, locale by locale, device by device: the reading order.
    std::vector<std::filesystem::path> files() const;

    // The viewer's rule; none at either end or for a file not here.
    std::optional<std::filesystem::path> file(const std::filesystem::path& from, MoveDirection direction) const;
    // The grid's up and down in rows `width` wide of tiles `height` high.
    std::optional<std::filesystem::path> fileInGrid(const std::filesystem::path& from, bool up, double width,
                                                    double height) const;

    // The folder's entries without hidden ones, by the code points of their
    // names; none when it cannot be listed.
    static std::vector<Entry> listing(const std::filesystem::path& folder);
    // The device of a loose file: its name before the last "-<digits>-".
    static std::string device(const std::filesystem::path& file);
    // The number after the name's last "-"; the largest integer without one.
    static std::int64_t trailingNumber(const std::filesystem::path& file);
    static Place place(const std::filesystem::path& file, const std::filesystem::path& folder);
    // The file lies in a locale folder of `folder`, not in a device folder.
    static bool isLoose(const std::filesystem::path& file, const std::filesystem::path& folder);
    // How many tiles of that width fit across, at least one.
    static int columns(double width, double tileWidth);

    // The window model keeps files as URLs, Quick Look as paths: converted here only.
    static QUrl url(const std::filesystem::path& file);
    static std::filesystem::path path(const QUrl& url);

    bool operator==(const ExportFolder&) const = default;
};

namespace ImagePixels {
// From the header, without decoding.
std::optional<QSizeF> size(const std::filesystem::path& file);
}  // namespace ImagePixels

// The measuring and placing of equal cells in rows, `spacing` apart across
// and down; spare width stays at the end of each row.
namespace FlowRows {
// None for the width: unbounded.
int columns(std::optional<double> width, double cellWidth, double spacing);
QSizeF size(int count, const QSizeF& cell, std::optional<double> width, double spacing);
// The top-left corner of cell `index`.
QPointF place(int index, const QSizeF& cell, const QRectF& bounds, double spacing);
}  // namespace FlowRows

}  // namespace veltrix::ui
