#pragma once
// Shared by the parts of the capture-run benchmark.

#include <functional>

namespace bench {

// Median in milliseconds of `runs` calls of `op`.
double medianMs(int runs, const std::function<void()>& op);

// Prints the settle comparison's stages.
void settleComparison();

}  // namespace bench
