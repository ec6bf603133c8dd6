#pragma once
// The grid's two context menus, built afresh for every right-click from the
// coordinator's current grid and the window model: one for a row, column or
// device header, one for a tile. Each item's handler captures what it acts on
// when the menu opens and holds the window's roles and the coordinator weakly.

#include "VeltrixUI/CaptureGrid/ClosureMenuItem.h"
#include "VeltrixUI/CaptureGrid/MatrixLayout.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace veltrix {
struct Cell;
}

namespace veltrix::ui {

class CaptureGridCoordinator;
class RunRequests;
class WindowState;

namespace GridMenus {

using Menu = std::vector<ClosureMenuItem>;

// None without a grid value or a model.
std::optional<Menu> header(CaptureGridCoordinator& coordinator, MatrixLayout::HeaderHit hit);
// None without a grid value, a model or a cell at the path. A right-click on an
// unselected tile selects it alone first, in the view and in the window.
std::optional<Menu> tile(CaptureGridCoordinator& coordinator, MatrixLayout::TilePath path);

}  // namespace GridMenus

// Puts the pictures on the clipboard: every file read as a file URL, the
// first one's bytes as PNG data. False, and the clipboard untouched, when
// none could be read.
bool copyPictures(const std::vector<std::filesystem::path>& pictures);

}  // namespace veltrix::ui
