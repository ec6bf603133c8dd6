#pragma once
// A framed picture makes and lets go of several bitmaps of many megabytes (a
// capture, a device, a canvas). Fresh memory costs the kernel a fault and a
// clearing pass for every page, and giving it back makes it interrupt every
// core that runs the process; with every core drawing, that is a good part of
// each picture's time. A recycler hands a thread's large bitmaps the blocks
// earlier ones let go of instead. It keeps a block let go of only while its
// blocks, lent and idle, come to no more than its cap, and lets go of the
// idle ones when it goes.

#include <QImage>

#include <cstddef>
#include <memory>

namespace veltrix {

class BitmapRecycler {
public:
    explicit BitmapRecycler(std::size_t capBytes);
    ~BitmapRecycler();
    BitmapRecycler(const BitmapRecycler&) = delete;
    BitmapRecycler& operator=(const BitmapRecycler&) = delete;

    // Null when the memory can't be had. Its pixels are whatever a picture
    // before left there: every caller fills or overwrites them all.
    QImage make(int width, int height, QImage::Format format);
    // What the idle blocks come to.
    std::size_t idleBytes() const;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

// Large bitmaps made on the calling thread come from `recycler` (none: fresh
// memory) until the scope ends.
class RecyclingBitmaps {
public:
    explicit RecyclingBitmaps(BitmapRecycler* recycler);
    ~RecyclingBitmaps();
    RecyclingBitmaps(const RecyclingBitmaps&) = delete;
    RecyclingBitmaps& operator=(const RecyclingBitmaps&) = delete;

private:
    BitmapRecycler* previous_;
};

// A bitmap of that size and format: from the thread's recycler when it is
// large and one is set, else fresh with 2 MB pages preferred. Null when the
// memory can't be had.
QImage newBitmap(int width, int height, QImage::Format format);
// A bitmap of zero bytes, never a recycled one: its pages are the system's
// until drawn on. Null when the memory can't be had.
QImage newClearBitmap(int width, int height, QImage::Format format);

}  // namespace veltrix
