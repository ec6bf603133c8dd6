#pragma once
// Tab's round through the window in front, pressed on whatever holds the
// keys as a keyboard does, and how clearly each stop shows it holds them:
// its place in the window drawn with the keys and without, compared.

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace veltrix::ui::testing {

// The widgets Tab visits from the focus until it comes back to it, each
// handed to `each` as it takes the keys; empty when it never comes back
// within `limit` presses.
inline std::vector<QWidget*> tabRound(const std::function<void(QWidget&)>& each = {}, int limit = 80) {
    std::vector<QWidget*> visited{QApplication::focusWidget()};
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now) return {};
        if (each) each(*now);
        if (now == visited.front()) return visited;
        visited.push_back(now);
    }
    return {};
}

inline std::string describe(const QWidget* widget) {
    if (!widget) return "none";
    std::string named = std::string(widget->metaObject()->className()) + ":" + widget->objectName().toStdString();
    if (const QWidget* parent = widget->parentWidget()) named += " in " + parent->objectName().toStdString();
    return named;
}

// The pixels of the widget's place in its window, and a few points around
// it, that change by at least a third of full scale when it gives up the
// keys: a ring or a bar counts many, a faint outline none. The keys go back
// to it, as by Tab.
inline int focusPixels(QWidget& widget) {
    QWidget* window = widget.window();
    const QRect around =
        QRect(widget.mapTo(window, QPoint()), widget.size()).adjusted(-4, -4, 4, 4).intersected(window->rect());
    if (around.isEmpty()) return 0;
    const QImage held = window->grab(around).toImage().convertToFormat(QImage::Format_RGB32);
    widget.clearFocus();
    const QImage left = window->grab(around).toImage().convertToFormat(QImage::Format_RGB32);
    widget.setFocus(Qt::TabFocusReason);
    int changed = 0;
    for (int y = 0; y < std::min(held.height(), left.height()); ++y)
        for (int x = 0; x < std::min(held.width(), left.width()); ++x) {
            const QRgb a = held.pixel(x, y), b = left.pixel(x, y);
            const int most =
                std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            if (most >= 85) ++changed;
        }
    return changed;
}

}  // namespace veltrix::ui::testing
