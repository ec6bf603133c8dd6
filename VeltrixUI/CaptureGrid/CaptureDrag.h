#pragma once
// Dragging captures out of the grid. The desktop has no file promises, so a
// drag carries files only: one capture drags its own file; several drag hard
// links (copies where linking fails) under names that tell the captures of
// one frame apart, in a folder of their own that stays until quit, since the
// receiver may read the files after the drop.

#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QMimeData;

namespace veltrix {
struct Cell;
}

namespace veltrix::ui {

class CaptureShowing;

// One name for a file in one folder: no separators or control characters, not
// hidden, not "." or "..", at most 255 bytes with the extension kept.
std::string safeFileName(std::string_view text);

// The name of one dragged capture: its own file name with fewer than two
// selected, else locale-device-appearance-<file name>.
std::string dragName(const std::filesystem::path& picture, const Cell& cell, int selectedCount);

struct DraggedCapture {
    std::filesystem::path picture;
    std::string longName;  // dragName with several selected
    bool operator==(const DraggedCapture&) const = default;
};

// The selected cells that take part in a drag: those whose picture is inside
// the output folder and on disk, in their order.
std::vector<DraggedCapture> draggedCaptures(CaptureShowing& model, const std::vector<Cell>& cells);

class DragFolders {
public:
    // Under `parent`, the system's temporary folder when empty; everything
    // made is removed with this object.
    explicit DragFolders(const std::filesystem::path& parent = {});
    ~DragFolders();

    // The files a drag carries, in the captures' order. Fewer than two
    // selected: the pictures themselves. Otherwise one new folder per drag
    // holding a link or copy of each under its long name; a picture that can
    // be neither linked nor copied is left out.
    std::vector<std::filesystem::path> files(const std::vector<DraggedCapture>& captures, int selectedCount);

    // The application's, kept until quit.
    static DragFolders& shared();

private:
    std::unique_ptr<QTemporaryDir> root_;
    std::filesystem::path parent_;
    int drags_ = 0;
};

// File URLs for the drag; none when there is nothing to carry.
std::unique_ptr<QMimeData> dragData(const std::vector<std::filesystem::path>& files);

}  // namespace veltrix::ui
