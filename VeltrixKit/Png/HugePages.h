#pragma once
// Bitmaps of several megabytes (a capture, a device, a canvas) are made and
// let go of for every framed picture. On 4 KB pages the kernel faults and
// clears each page on first touch, which costs a framed picture about as
// much as drawing it, and the faults of many threads queue on the process's
// memory map. Asked for before their first touch, 2 MB pages take a
// five-hundredth of the faults; where the system has none it is a no-op.

#include <cstddef>

namespace veltrix {

void preferHugePages(void* data, std::size_t bytes);

}  // namespace veltrix
