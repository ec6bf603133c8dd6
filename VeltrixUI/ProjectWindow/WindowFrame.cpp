/*
 * Reads, writes and places a window's remembered frame. Decoding turns down the whole record when
 * a number is unusable, so placing works on bounded values. Placing works on the outer rectangle,
 * margins included, and takes the margins off again at the end.
 */
#include "VeltrixUI/ProjectWindow/WindowFrame.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace veltrix::ui {
namespace {

// Far beyond any screen, yet far from overflowing when added up.
constexpr int farthest = 1'000'000;

// NaN fails the comparison with its floor, and so does 12.5, whose floor is 12. The range is
// checked before the cast, since converting a double that int cannot hold is undefined.
std::optional<int> whole(const QJsonValue& value, int least) {
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    if (number != std::floor(number) || number < least || number > farthest) return std::nullopt;
    return static_cast<int>(number);
}

}  // namespace

std::optional<WindowFrame> WindowFrame::decoded(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto x = whole(object.value("x"), -farthest), y = whole(object.value("y"), -farthest);
    const auto width = whole(object.value("width"), 1), height = whole(object.value("height"), 1);
    if (!x || !y || !width || !height) return std::nullopt;
    // A missing or non-boolean "maximized" reads as false, unlike the numbers, which are required.
    WindowFrame frame{QRect(*x, *y, *width, *height), {}, object.value("maximized").toBool(false)};
    // A record without margins keeps zero ones. If the key is there but is no array, toArray gives
    // an empty one and the size check refuses the record.
    if (object.contains("margins")) {
        const QJsonArray sides = object.value("margins").toArray();
        if (sides.size() != 4) return std::nullopt;
        int side[4];
        for (int i = 0; i < 4; ++i) {
            const auto found = whole(sides[i], 0);
            if (!found || *found > 1000) return std::nullopt;
            side[i] = *found;
        }
        frame.margins = QMargins(side[0], side[1], side[2], side[3]);
    }
    return frame;
}

QJsonObject WindowFrame::encoded() const {
    return {{"x", normal.x()},
            {"y", normal.y()},
            {"width", normal.width()},
            {"height", normal.height()},
            {"margins", QJsonArray{margins.left(), margins.top(), margins.right(), margins.bottom()}},
            {"maximized", maximized}};
}

std::optional<WindowFrame> WindowFrame::placedOn(const std::vector<QRect>& screens) const {
    if (screens.empty()) return std::nullopt;
    const QRect outer = normal.marginsAdded(margins);
    const QRect* chosen = &screens.front();
    // An area must be strictly larger to win, so a tie keeps the earlier screen and no overlap at
    // all keeps the first.
    long long most = 0;
    for (const QRect& screen : screens) {
        const QRect both = screen & outer;
        const long long area = both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
        if (area > most) {
            most = area;
            chosen = &screen;
        }
    }
    const QRect& screen = *chosen;
    // Bounding the size first keeps the upper limits below from falling under the lower ones,
    // which std::clamp requires. On a screen from 0 to 1920, an outer width of 800 at x 1500 is
    // moved to 1120.
    const QSize size = outer.size().boundedTo(screen.size());
    const int x = std::clamp(outer.x(), screen.x(), screen.x() + screen.width() - size.width());
    const int y = std::clamp(outer.y(), screen.y(), screen.y() + screen.height() - size.height());
    WindowFrame placed = *this;
    placed.normal = QRect(QPoint(x, y), size).marginsRemoved(margins);
    // Margins as large as the fitted size leave no area for the window.
    if (placed.normal.isEmpty()) return std::nullopt;
    return placed;
}

}  // namespace veltrix::ui
