#pragma once
// Value fields (sliders, spin boxes, combo boxes) take the wheel only while
// they hold the keyboard: a wheel over one that does not scrolls the panel
// around it instead, so scrolling an inspector never edits whatever passes
// under the pointer, and a wheel never gives such a field the keyboard
// either. One filter on the application, for every window.

#include <QObject>

class QWidget;

namespace veltrix::ui {

class WheelGuard : public QObject {
    Q_OBJECT
public:
    // Puts the filter on the application, once.
    static void install();
    // Whether the widget is a value field the filter keeps from the wheel.
    static bool guards(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

}  // namespace veltrix::ui
