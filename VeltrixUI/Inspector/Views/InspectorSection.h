#pragma once
// A titled group of an inspector form that the user folds and unfolds. The
// flag lives in the user defaults under "InspectorSection <title>": every
// section of one title, in any window, folds with it, and a relaunch finds
// it as it was left.

#include <QString>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace veltrix::ui {

class InspectorSectionState;
class UserDefaults;

class InspectorSection : public QWidget {
    Q_OBJECT
public:
    // Over the standard defaults.
    explicit InspectorSection(const QString& title, QWidget* parent = nullptr);
    InspectorSection(const QString& title, UserDefaults& defaults, QWidget* parent = nullptr);

    QString title() const;
    bool isExpanded() const;
    // As the user's fold: writes the default.
    void setExpanded(bool expanded);

    // The section's rows, in order.
    void addWidget(QWidget* widget);
    QVBoxLayout* contentLayout() const { return rows_; }
    QWidget* content() const { return content_; }
    QToolButton* header() const { return header_; }

    // No minimum width: the form lays a section at its column's width.
    QSize minimumSizeHint() const override;

private:
    void follow();

    InspectorSectionState* state_;
    QToolButton* header_;
    QWidget* content_;
    QVBoxLayout* rows_;
};

}  // namespace veltrix::ui
