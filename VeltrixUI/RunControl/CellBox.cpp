/*
 * Announces changes to a cell's state and drops its landing frame once that is spent and no tile
 * holds it.
 */
#include "VeltrixUI/RunControl/CellBox.h"

#include "VeltrixUI/Support/Observed.h"

namespace veltrix::ui {

void CellBox::setState(CellState state) { assign(this, state_, std::move(state), &CellBox::stateChanged); }

void CellBox::releaseTile(const QDateTime& now) {
    // An unmatched release stops at 0; a negative count would make a later hold go unnoticed.
    if (tileHolds_ > 0) --tileHolds_;
    dropSpentLandingFrame(now);
}

bool CellBox::dropSpentLandingFrame(const QDateTime& now) {
    if (isTileShown() || !state_.holdsSpentLandingFrame(now)) return false;
    modify([](CellState& state) { state.landingFrame.reset(); });
    return true;
}

}  // namespace veltrix::ui
