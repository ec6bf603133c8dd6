/*
 * Lends page-mapped memory to QImages and takes it back through their cleanup callbacks. newBitmap
 * sends large requests to the recycler set for the thread; make takes a block, wraps it in an
 * image with a lease, and the lease returns the block when the last copy of the image goes. The
 * state shared by recycler and leases sits behind a mutex and lives as long as either needs it. A
 * returned block is kept idle or unmapped, depending on the cap and on whether the recycler still
 * exists.
 */
#include "VeltrixKit/Png/BitmapRecycler.h"

#include "VeltrixKit/Png/HugePages.h"

#include <sys/mman.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace veltrix {

namespace {

// Below this a bitmap's pages are few and malloc's own reuse does.
constexpr std::size_t smallest = 4u << 20;
constexpr std::size_t granule = 2u << 20;

thread_local BitmapRecycler* current = nullptr;

// A plain record that unmaps nothing by itself: whoever holds it must pass it on or release it.
// The capacity is the mapped length, which munmap needs.
struct Block {
    void* data = nullptr;
    std::size_t capacity = 0;
};

void release(Block block) {
    if (block.data) ::munmap(block.data, block.capacity);
}

// Fresh anonymous pages, which read as zero until written; no block when
// the memory can't be had.
Block mapFresh(std::size_t bytes) {
    void* fresh = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (fresh == MAP_FAILED) return {};
    preferHugePages(fresh, bytes);
    return {fresh, bytes};
}

// Rounds a line up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) >> 5 is 4
// words, so 16 bytes.
qsizetype bytesPerLine(int width, QImage::Format format) {
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    return ((static_cast<qsizetype>(width) * depth + 31) >> 5) << 2;
}

}  // namespace

struct BitmapRecycler::Shared {
    std::mutex mutex;
    std::vector<Block> idle;
    std::size_t idleBytes = 0;
    std::size_t lentBytes = 0;  // the blocks of pictures still held
    std::size_t cap = 0;
    bool open = true;

    // The smallest idle block that holds `bytes`; else the largest grown to
    // it, its pages kept; else a new one.
    Block take(std::size_t bytes) {
        // With 8, 16 and 32 MB idle, a request for 12 MB gets the 16, and one for 40 MB gets the
        // 32 grown to 40. The cap isn't looked at here; it decides only what is kept on return.
        Block block;
        {
            std::lock_guard lock(mutex);
            auto best = idle.end();
            for (auto it = idle.begin(); it != idle.end(); ++it) {
                if (it->capacity >= bytes && (best == idle.end() || it->capacity < best->capacity)) best = it;
            }
            if (best == idle.end() && !idle.empty())
                best = std::max_element(idle.begin(), idle.end(),
                                        [](const Block& a, const Block& b) { return a.capacity < b.capacity; });
            if (best != idle.end()) {
                block = *best;
                idleBytes -= block.capacity;
                idle.erase(best);
            }
        }
        if (block.data && block.capacity < bytes) {
            // Mapping calls run outside the lock so other threads needn't wait for them. A failed
            // mremap leaves the old mapping in place, so it is released before a fresh one is
            // tried.
            void* grown = ::mremap(block.data, block.capacity, bytes, MREMAP_MAYMOVE);
            if (grown != MAP_FAILED) {
                preferHugePages(grown, bytes);
                block = {grown, bytes};
            } else {
                release(block);
                block = {};
            }
        }
        if (!block.data) {
            block = mapFresh(bytes);
            if (!block.data) return {};
        }
        std::lock_guard lock(mutex);
        // Counted at its final capacity, the same number giveBack subtracts.
        lentBytes += block.capacity;
        return block;
    }

    void giveBack(Block block) {
        {
            std::lock_guard lock(mutex);
            lentBytes -= block.capacity;
            // With a cap of 64 MB, 48 still lent and 8 idle, a returning 16 MB block would make 72
            // and is unmapped.
            if (open && lentBytes + idleBytes + block.capacity <= cap) {
                idle.push_back(block);
                idleBytes += block.capacity;
                return;
            }
        }
        release(block);
    }
};

namespace {

// What a recycled bitmap's last copy hands back when it goes.
struct Lease {
    // Keeps the shared state alive, so a picture may outlive its recycler.
    std::shared_ptr<BitmapRecycler::Shared> shared;
    Block block;
};

void endLease(void* info) {
    auto* lease = static_cast<Lease*>(info);
    lease->shared->giveBack(lease->block);
    delete lease;
}

}  // namespace

BitmapRecycler::BitmapRecycler(std::size_t capBytes) : shared_(std::make_shared<Shared>()) { shared_->cap = capBytes; }

BitmapRecycler::~BitmapRecycler() {
    std::vector<Block> idle;
    {
        std::lock_guard lock(shared_->mutex);
        // Blocks still lent are unmapped on their return from now on, as nobody is left to reuse
        // them.
        shared_->open = false;
        idle.swap(shared_->idle);
        shared_->idleBytes = 0;
    }
    for (const Block& block : idle) release(block);
}

QImage BitmapRecycler::make(int width, int height, QImage::Format format) {
    if (width <= 0 || height <= 0) return {};
    const qsizetype line = bytesPerLine(width, format);
    const std::size_t bytes = static_cast<std::size_t>(line) * static_cast<std::size_t>(height);
    // Whole 2 MB steps let pictures of nearly the same size share a block: 14,427,360 bytes become
    // 7 steps, 14,680,064.
    const Block block = shared_->take((bytes + granule - 1) / granule * granule);
    if (!block.data) return {};
    auto* lease = new Lease{shared_, block};
    QImage image(static_cast<uchar*>(block.data), width, height, line, format, endLease, lease);
    // A null image holds no lease, so it is ended here; otherwise the block would stay mapped and
    // counted as lent.
    if (image.isNull()) endLease(lease);
    return image;
}

std::size_t BitmapRecycler::idleBytes() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->idleBytes;
}

// Scopes nest by restoring the previous recycler, so they must end in reverse order on the thread
// that began them. The pointer is not owned: the recycler must outlive the scope.
RecyclingBitmaps::RecyclingBitmaps(BitmapRecycler* recycler) : previous_(current) { current = recycler; }

RecyclingBitmaps::~RecyclingBitmaps() { current = previous_; }

namespace {

void unmapBlock(void* info) {
    auto* block = static_cast<Block*>(info);
    release(*block);
    delete block;
}

}  // namespace

QImage newClearBitmap(int width, int height, QImage::Format format) {
    if (width <= 0 || height <= 0) return {};
    const qsizetype line = bytesPerLine(width, format);
    const std::size_t bytes = static_cast<std::size_t>(line) * static_cast<std::size_t>(height);
    const Block fresh = mapFresh(bytes);
    if (!fresh.data) return {};
    auto* block = new Block{fresh};
    QImage image(static_cast<uchar*>(fresh.data), width, height, line, format, unmapBlock, block);
    if (image.isNull()) unmapBlock(block);
    return image;
}

QImage newBitmap(int width, int height, QImage::Format format) {
    // 1024 by 1024 at 4 bytes a pixel is exactly 4 MB and is recycled. A null from make is
    // returned as it is, without trying ordinary memory.
    if (current && width > 0 && height > 0 &&
        static_cast<std::size_t>(bytesPerLine(width, format)) * static_cast<std::size_t>(height) >= smallest)
        return current->make(width, height, format);
    QImage bitmap(width, height, format);
    if (!bitmap.isNull()) preferHugePages(bitmap.bits(), static_cast<std::size_t>(bitmap.sizeInBytes()));
    return bitmap;
}

}  // namespace veltrix
