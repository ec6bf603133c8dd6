#pragma once
// A centred symbol, title, optional selectable description and optional
// button: what a page shows when there is nothing to show, or a project that
// cannot be opened.

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace veltrix::ui {

class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(const QString& symbol, const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // Shown as it stands and selectable, so it can be copied.
    void setDescription(const QString& description);
    // Adds the one button; returns it.
    QPushButton* setAction(const QString& title);

private:
    QLabel* title_;
    QLabel* description_;
    QPushButton* action_ = nullptr;
};

}  // namespace veltrix::ui
