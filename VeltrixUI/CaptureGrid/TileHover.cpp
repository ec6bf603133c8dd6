/*
 * Keeps one hovered cell id for a grid: entering replaces it, leaving clears it if it still names
 * that cell.
 */
#include "VeltrixUI/CaptureGrid/TileHover.h"

#include "VeltrixUI/Support/Observed.h"

namespace veltrix::ui {

void TileHover::update(const std::string& cellID, bool isInside) {
    if (isInside)
        assign(this, cell_, std::optional<std::string>(cellID), &TileHover::cellChanged);
    else if (cell_ == cellID)
        assign(this, cell_, std::optional<std::string>(), &TileHover::cellChanged);
}

}  // namespace veltrix::ui
