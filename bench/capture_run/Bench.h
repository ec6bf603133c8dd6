#pragma once
// Shared by the parts of the capture-run benchmark.

#include "../Median.h"

namespace bench {

// Prints the settle comparison's stages.
void settleComparison();
// Runs the sample's set on the stand-in simulator and prints each cell's time, split three ways.
void sampleRun();

}  // namespace bench
