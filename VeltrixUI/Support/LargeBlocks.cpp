#include "VeltrixUI/Support/LargeBlocks.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace veltrix::ui::LargeBlocks {

void returnToTheSystemWhenFreed() {
#if defined(__GLIBC__)
    // A threshold set by hand is never moved by the allocator.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

}  // namespace veltrix::ui::LargeBlocks
