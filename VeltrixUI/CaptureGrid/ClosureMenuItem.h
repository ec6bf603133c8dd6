#pragma once
// One item of the grid's context menus: a title and what choosing it does,
// fixed when the menu is built, or a separator. The view turns a list of
// them into a QMenu; nothing is kept once the menu closes.

#include <QString>

#include <functional>

namespace veltrix::ui {

struct ClosureMenuItem {
    QString title;  // empty for a separator
    std::function<void()> handler;

    static ClosureMenuItem separator() { return {}; }
    bool isSeparator() const { return !handler; }
    void run() const {
        if (handler) handler();
    }
};

}  // namespace veltrix::ui
