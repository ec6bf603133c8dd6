#pragma once
// The scrolling form an inspector column is built from: its sections and
// lines top to bottom, the room below them left empty.

#include <QScrollArea>

class QVBoxLayout;

namespace veltrix::ui {

class InspectorForm : public QScrollArea {
    Q_OBJECT
public:
    explicit InspectorForm(QWidget* parent = nullptr);

    void addWidget(QWidget* widget);
    // Removes every part, deleted later, so a rebuild may start from a row's own signal.
    void clear();
    int count() const;
    QWidget* widgetAt(int index) const;

private:
    QVBoxLayout* parts_;
};

}  // namespace veltrix::ui
