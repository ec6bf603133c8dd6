#pragma once
// Drags a splitter's first divider the way a pointer on its handle would.

#include <QApplication>
#include <QMouseEvent>
#include <QSplitter>

namespace veltrix::ui::testing {

inline void drag(QSplitter* splitter, QPoint delta) {
    QSplitterHandle* handle = splitter->handle(1);
    const QPoint start = handle->mapToParent(handle->rect().center());
    // The handle moves under the pointer: every point is placed in the splitter.
    auto send = [handle](QEvent::Type type, QPoint inSplitter, Qt::MouseButtons buttons) {
        const QPoint at = handle->mapFromParent(inSplitter);
        QMouseEvent event(type, at, handle->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, start + delta / 2, Qt::LeftButton);
    send(QEvent::MouseMove, start + delta, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + delta, Qt::NoButton);
}

}  // namespace veltrix::ui::testing
