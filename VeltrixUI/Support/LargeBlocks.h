#pragma once
// How the application's heap treats blocks of a megabyte and more. During a
// run previews and landing frames of about a megabyte come and go by the
// thousand. Left alone, glibc raises the size above which a block gets a
// mapping of its own as soon as the first such block is freed, and then
// keeps freed ones in its heaps: after a fast burst of captures the process
// stayed resident at the burst's peak long after the pictures had gone.

namespace veltrix::ui::LargeBlocks {

// Every block from 256 KB up gets a mapping of its own, returned to the
// system when it is freed. Call once at start, before threads begin.
void returnToTheSystemWhenFreed();

}  // namespace veltrix::ui::LargeBlocks
