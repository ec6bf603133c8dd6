#pragma once
// Flood fills over byte masks with an explicit stack (pictures are far too
// large for recursion), four neighbours per pixel.

#include <QPointF>
#include <QRectF>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veltrix {

// How far the named rectangle's corners lie from the fitted ones (the largest
// of the four distances), and how much of the fitted shape the outline fills.
double distanceOff(const QRectF& named, const std::vector<QPointF>& corners);
double fillOf(const std::vector<QPointF>& outline, const std::vector<QPointF>& corners);

class RegionFloods {
public:
    RegionFloods(int width, int height) : width_(width), height_(height) {}

    // Marks in `mask` every pixel reached from the picture's border through
    // pixels for which `passes(index)` holds.
    template <class Passes>
    void fromBorder(std::vector<std::uint8_t>& mask, Passes passes) {
        std::vector<std::size_t> seeds;
        auto seed = [&](int x, int y) {
            const std::size_t i = index(x, y);
            if (!mask[i] && passes(i)) {
                mask[i] = 1;
                seeds.push_back(i);
            }
        };
        for (int x = 0; x < width_; ++x) {
            seed(x, 0);
            seed(x, height_ - 1);
        }
        for (int y = 0; y < height_; ++y) {
            seed(0, y);
            seed(width_ - 1, y);
        }
        grow(mask, seeds, [&](std::size_t j) { return passes(j); });
    }

    // Gives `label` to the pixels joined to `start` that `passes`; returns their number.
    template <class Passes>
    std::int64_t label(std::vector<std::int32_t>& labels, std::size_t start, std::int32_t value, Passes passes) {
        stack_.assign(1, start);
        return spans(passes, [&](std::size_t j) { labels[j] = value; });
    }

    // Spreads `mask` from the seeds (already marked) into the unmarked
    // neighbours that `qualifies`.
    template <class Qualifies>
    void grow(std::vector<std::uint8_t>& mask, const std::vector<std::size_t>& seeds, Qualifies qualifies) {
        stack_.clear();
        for (std::size_t i : seeds) forNeighbours(i, [&](std::size_t j) { stack_.push_back(j); });
        spans([&](std::size_t j) { return !mask[j] && qualifies(j); }, [&](std::size_t j) { mask[j] = 1; });
    }

    // Region pixels on the picture's border or beside a pixel outside the region.
    static std::int64_t edgeCount(const std::vector<std::uint8_t>& region, int width, int height);
    // The region without its edge pixels.
    static std::vector<std::uint8_t> eroded(const std::vector<std::uint8_t>& region, int width, int height);

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    }

    // Scanline fill from the pixels on the stack: each run of passing pixels
    // in a row is marked at once, and only the first pixel of each passing
    // run above and below goes on the stack. `passes` must turn false for a
    // pixel once it is marked.
    template <class Passes, class Mark>
    std::int64_t spans(Passes passes, Mark mark) {
        const std::size_t w = static_cast<std::size_t>(width_);
        const std::size_t h = static_cast<std::size_t>(height_);
        std::int64_t count = 0;
        while (!stack_.empty()) {
            const std::size_t i = stack_.back();
            stack_.pop_back();
            if (!passes(i)) continue;
            const std::size_t row = i / w * w;
            std::size_t left = i - row;
            std::size_t right = left;
            while (left > 0 && passes(row + left - 1)) --left;
            while (right + 1 < w && passes(row + right + 1)) ++right;
            for (std::size_t x = left; x <= right; ++x) mark(row + x);
            count += static_cast<std::int64_t>(right - left + 1);
            for (const bool up : {true, false}) {
                if (up ? row == 0 : row + w >= w * h) continue;
                const std::size_t next = up ? row - w : row + w;
                bool inRun = false;
                for (std::size_t x = left; x <= right; ++x) {
                    const bool open = passes(next + x);
                    if (open && !inRun) stack_.push_back(next + x);
                    inRun = open;
                }
            }
        }
        return count;
    }

    template <class Visit>
    void forNeighbours(std::size_t i, Visit visit) const {
        const std::size_t w = static_cast<std::size_t>(width_);
        const std::size_t x = i % w;
        if (x > 0) visit(i - 1);
        if (x + 1 < w) visit(i + 1);
        if (i >= w) visit(i - w);
        if (i + w < w * static_cast<std::size_t>(height_)) visit(i + w);
    }

    int width_;
    int height_;
    std::vector<std::size_t> stack_;
};

}  // namespace veltrix
