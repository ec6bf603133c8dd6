#pragma once
// Shared by the parts of the capture-run benchmark.

#include "../Median.h"

namespace bench {

// Prints the settle comparison's stages.
void settleComparison();

}  // namespace bench
