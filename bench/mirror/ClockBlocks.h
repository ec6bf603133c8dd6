#pragma once
// The monotonic clock in milliseconds as black and white blocks: 40 bits,
// the most significant first, eight to a row, big enough to read back
// after the frame is halved and compressed.

#include <QColor>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdint>
#include <optional>

namespace bench::clockblocks {

constexpr int bits = 40;
constexpr int perRow = 8;
// In the full-size frame's pixels.
constexpr int side = 120;
constexpr int left = 60;
constexpr int top = 420;

inline double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline void draw(QPainter& painter, std::uint64_t ms) {
    for (int bit = 0; bit < bits; ++bit) {
        const bool one = (ms >> (bits - 1 - bit)) & 1;
        painter.fillRect(left + (bit % perRow) * side, top + (bit / perRow) * side, side, side,
                         one ? Qt::black : Qt::white);
    }
}

// The stamp in a picture scaled by `scale` from the full size; none when a
// block reads neither black nor white.
inline std::optional<std::uint64_t> read(const QImage& picture, double scale) {
    std::uint64_t ms = 0;
    for (int bit = 0; bit < bits; ++bit) {
        const int x = int((left + (bit % perRow) * side + side / 2) * scale);
        const int y = int((top + (bit / perRow) * side + side / 2) * scale);
        if (!picture.valid(x, y)) return std::nullopt;
        const int grey = qGray(picture.pixel(x, y));
        if (grey > 64 && grey < 192) return std::nullopt;
        ms = (ms << 1) | (grey < 128 ? 1 : 0);
    }
    return ms;
}

}  // namespace bench::clockblocks
