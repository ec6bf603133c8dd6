// Large bitmaps drawn in the blocks earlier ones let go of: what is reused,
// what is kept, and pictures that outlive their recycler or are copied.

#include "VeltrixKit/Png/BitmapRecycler.h"
#include "VeltrixKit/Png/Images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace veltrix;

namespace {

constexpr std::size_t megabytes = 1u << 20;

// A 1200 x 1000 bitmap drawn on and let go of: the block it leaves idle, or
// null when it couldn't be made.
const uchar* drawnAndLetGo() {
    QImage drawn = Images::makeBitmap(1200, 1000);
    if (drawn.isNull()) return nullptr;
    drawn.fill(Qt::red);
    return drawn.constBits();
}

TEST(BitmapRecycler, ABitmapLetGoOfLendsItsBlockToTheNextOnItsThread) {
    BitmapRecycler recycler(64 * megabytes);
    const RecyclingBitmaps scope(&recycler);
    const uchar* block = drawnAndLetGo();
    ASSERT_NE(block, nullptr);
    EXPECT_GT(recycler.idleBytes(), 1200u * 1000 * 4 - 1);

    // Smaller, of another format: the same block, its size and format its own.
    QImage second = Images::makeBitmap(1000, 1100, QImage::Format_ARGB32);
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(second.constBits(), block);
    EXPECT_EQ(second.size(), QSize(1000, 1100));
    EXPECT_EQ(second.format(), QImage::Format_ARGB32);
    EXPECT_EQ(recycler.idleBytes(), 0u);

    // A small one is not the recycler's.
    const QImage small = Images::makeBitmap(100, 100);
    EXPECT_NE(small.constBits(), block);
    second = QImage();
    QImage larger = Images::makeBitmap(1600, 1500);
    ASSERT_FALSE(larger.isNull());
    EXPECT_EQ(recycler.idleBytes(), 0u) << "the idle block is grown, not kept beside a new one";
    larger.fill(Qt::blue);
    EXPECT_EQ(larger.pixel(1599, 1499), QColor(Qt::blue).rgb());
}

TEST(BitmapRecycler, WithoutOneOrPastItsCapBlocksGoBack) {
    const uchar* block = nullptr;
    {
        QImage fresh = Images::makeBitmap(1200, 1000);
        block = fresh.constBits();
    }
    BitmapRecycler recycler(6 * megabytes);
    {
        const RecyclingBitmaps scope(&recycler);
        QImage a = Images::makeBitmap(1100, 1100);
        QImage b = Images::makeBitmap(1100, 1100);
        ASSERT_FALSE(a.isNull());
        ASSERT_FALSE(b.isNull());
        EXPECT_NE(a.constBits(), b.constBits());
        EXPECT_NE(a.constBits(), block);
    }
    // One 6 MB block kept, the other given back.
    EXPECT_EQ(recycler.idleBytes(), 6 * megabytes);
    // Out of the scope the thread's bitmaps are fresh again.
    const QImage after = Images::makeBitmap(1100, 1100);
    EXPECT_EQ(recycler.idleBytes(), 6 * megabytes);
}

TEST(BitmapRecycler, APictureOutlivesItsRecyclerAndACopyDrawnOnIsItsOwn) {
    std::optional<BitmapRecycler> recycler(std::in_place, 64 * megabytes);
    QImage picture;
    {
        const RecyclingBitmaps scope(&*recycler);
        picture = Images::makeBitmap(1200, 1000);
    }
    ASSERT_FALSE(picture.isNull());
    picture.fill(Qt::green);
    QImage copy = picture;
    copy.fill(Qt::red);
    EXPECT_EQ(picture.pixel(10, 10), QColor(Qt::green).rgb());
    EXPECT_EQ(copy.pixel(10, 10), QColor(Qt::red).rgb());
    recycler.reset();
    EXPECT_EQ(picture.pixel(1199, 999), QColor(Qt::green).rgb());
    picture = QImage();  // given back to nothing: its memory goes
    EXPECT_EQ(copy.pixel(1199, 999), QColor(Qt::red).rgb());
}

// A clear bitmap is the system's fresh zero pages: an idle block, drawn on
// before, is neither lent to it nor handed what it lets go of.
TEST(BitmapRecycler, AClearBitmapIsZeroAndNeverARecycledBlock) {
    BitmapRecycler recycler(64 * megabytes);
    const RecyclingBitmaps scope(&recycler);
    const uchar* block = drawnAndLetGo();
    ASSERT_NE(block, nullptr);
    const std::size_t idle = recycler.idleBytes();
    ASSERT_GT(idle, 0u);

    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_Alpha8}) {
        QImage clear = Images::makeClearBitmap(1200, 1000, format);
        ASSERT_FALSE(clear.isNull());
        EXPECT_NE(clear.constBits(), block);
        EXPECT_EQ(clear.format(), format);
        const auto* bytes = clear.constBits();
        EXPECT_TRUE(std::all_of(bytes, bytes + clear.sizeInBytes(), [](uchar b) { return b == 0; }));
        clear.setPixelColor(1199, 999, Qt::white);
        EXPECT_EQ(clear.pixelColor(1199, 999).alpha(), 255);
        clear = QImage();
        EXPECT_EQ(recycler.idleBytes(), idle);
    }
    EXPECT_TRUE(Images::makeClearBitmap(0, 10).isNull());
    EXPECT_TRUE(Images::makeClearBitmap(100000, 100000).isNull());
}

}  // namespace
