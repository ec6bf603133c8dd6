#include "VeltrixUI/RunControl/CellBox.h"

#include "VeltrixUI/Support/Observed.h"

namespace veltrix::ui {

void CellBox::setState(CellState state) { assign(this, state_, std::move(state), &CellBox::stateChanged); }

}  // namespace veltrix::ui
