/*
 * Gives a widget a spoken value by keeping the text in a dynamic property, which also marks the
 * widgets this code serves. setAccessibleValue installs the factory on its first call, stores the
 * text and announces a change. The factory answers for marked widgets with an interface that reads
 * the property on each request, so later values need no new interface.
 */
#include "VeltrixUI/Inspector/Views/AccessibleValue.h"

#include <QAbstractSlider>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace veltrix::ui {
namespace accessible_value_detail {

constexpr const char* property = "veltrixAccessibleValue";

// A QAbstractSlider keeps its slider role, and other widgets are static text. Name and description
// still come from QAccessibleWidget; Value is the one kind answered here.
class ValueInterface : public QAccessibleWidget {
public:
    explicit ValueInterface(QWidget* widget)
        : QAccessibleWidget(widget,
                            qobject_cast<QAbstractSlider*>(widget) ? QAccessible::Slider : QAccessible::StaticText) {}
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return widget()->property(property).toString();
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

QAccessibleInterface* make(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    // Null leaves an unmarked widget to Qt's other factories.
    if (!widget || !widget->property(property).isValid()) return nullptr;
    return new ValueInterface(widget);
}

}  // namespace accessible_value_detail

void setAccessibleValue(QWidget* widget, const QString& value) {
    static const bool installed = [] {
        QAccessible::installFactory(&accessible_value_detail::make);
        return true;
    }();
    (void)installed;
    // Read before the new value goes in: an invalid variant means the widget was not marked until
    // now.
    const QVariant before = widget->property(accessible_value_detail::property);
    widget->setProperty(accessible_value_detail::property, value);
    if (!before.isValid()) {
        // An interface made before the value existed (a name set while
        // accessibility is active makes one) is Qt's own: made again, it is ours.
        QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(widget);
        // The query may itself have made an interface through the factory just now; the cast
        // leaves that one alone.
        if (existing && !dynamic_cast<accessible_value_detail::ValueInterface*>(existing))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
    }
    // A first call with an empty text announces nothing, as an invalid variant also reads as
    // empty.
    const bool changed = before.toString() != value;
    if (changed && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(widget, value);
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace veltrix::ui
