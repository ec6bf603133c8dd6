#pragma once
// How far apart two pictures are: the largest difference of any channel at
// any pixel (255 when their sizes differ). Pictures painted two ways should
// agree to a few levels.

#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace veltrix::pixeltest {

inline int largestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 255;
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return most;
}

}  // namespace veltrix::pixeltest
