#pragma once
// The nine statuses a capture cell shows, as CellState::Status; the palette
// maps each status to its look.

#include "VeltrixUI/RunControl/CellState.h"
