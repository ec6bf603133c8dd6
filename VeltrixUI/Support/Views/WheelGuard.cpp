/*
 * Filters the application's events for two moments in the life of a value field. At Polish, before
 * the field is shown, its focus policy loses the wheel; at Wheel, a field without the keyboard has
 * the event taken from it and a copy sent to the scroll area around it. Other events and other
 * widgets pass through untouched.
 */
#include "VeltrixUI/Support/Views/WheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace veltrix::ui {
namespace {

// The focus may be on a child, such as the line edit inside a spin box, and that counts as the
// field's own.
bool holdsKeyboard(const QWidget* widget) {
    const QWidget* focus = QApplication::focusWidget();
    return widget->hasFocus() || (focus && widget->isAncestorOf(focus));
}

// The scroll area the widget sits in, inside its own window.
QAbstractScrollArea* scrollAreaAround(const QWidget* widget) {
    if (widget->isWindow()) return nullptr;
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        // The area is tested before the window check, so a scroll area that is itself the window
        // still counts.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) return area;
        if (up->isWindow()) break;
    }
    return nullptr;
}

}  // namespace

void WheelGuard::install() {
    // A QPointer goes null when the application deletes the filter, so a later application object
    // gets a new one.
    static QPointer<WheelGuard> installed;
    if (installed || !qApp) return;
    installed = new WheelGuard(qApp);
    qApp->installEventFilter(installed);
}

bool WheelGuard::guards(const QWidget* widget) {
    // A scroll bar is a QAbstractSlider too, so it must be let out before the test below.
    if (qobject_cast<const QScrollBar*>(widget)) return false;
    return qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QComboBox*>(widget);
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Polish && type != QEvent::Wheel) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !guards(widget)) return false;
    if (type == QEvent::Polish) {
        // The application gives the keyboard to a field with wheel focus
        // before any filter hears the wheel.
        if ((widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::FocusPolicy(widget->focusPolicy() & ~(Qt::WheelFocus & ~Qt::StrongFocus)));
        return false;
    }
    if (holdsKeyboard(widget)) return false;
    // Passed to the panel's scroll area, which scrolls; nothing else hears it.
    if (QAbstractScrollArea* area = scrollAreaAround(widget)) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        QWidget* viewport = area->viewport();
        // The position is mapped anew to the viewport's coordinates; the global position and the
        // deltas stay as they were.
        QWheelEvent passed(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                           wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                           wheel->phase(), wheel->inverted(), wheel->source(), wheel->pointingDevice());
        QCoreApplication::sendEvent(viewport, &passed);
    }
    // Accepted and filtered together, so that Qt does not offer the wheel to the field's parents,
    // which would scroll a second time. With no scroll area around, the wheel ends here.
    event->accept();
    return true;
}

}  // namespace veltrix::ui
