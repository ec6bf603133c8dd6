#pragma once
// Per-item work spread over the cores, failing as a loop in order would.

#include "VeltrixKit/Core/Cancellation.h"

#include <cstddef>
#include <functional>

namespace veltrix {

// Runs work(i) for every i below count, each i writing only its own slot; the
// cancellation is checked before each. Below `parallelFrom` items the loop
// stays on this thread; otherwise it uses up to one thread a core. A failure
// skips the indices past it, and the lowest index's failure is the one
// rethrown: the one work done in order would have met first.
void forEachIndex(std::size_t count, const Cancellation& cancellation, const std::function<void(std::size_t)>& work,
                  std::size_t parallelFrom = 1);

}  // namespace veltrix
