#pragma once
// A place in the inspector column that shows one widget at a time, filling
// it. A replaced widget goes once the handler running now has returned, as
// it may be what asked for the change; the keys in it go to the same place
// in the new one.

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace veltrix::ui {

class InspectorSlot : public QWidget {
    Q_OBJECT
public:
    explicit InspectorSlot(QWidget* parent = nullptr);

    QWidget* current() const { return current_; }
    // Takes `widget` (none: the place stays empty).
    void replace(QWidget* widget);

private:
    QVBoxLayout* layout_;
    QPointer<QWidget> current_;
};

}  // namespace veltrix::ui
