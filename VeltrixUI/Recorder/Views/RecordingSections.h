#pragma once
// The inspector's sections while a flow is recorded: what it runs on, a link
// field that records a deep link as the way to this screen, and up to four
// Wait For suggestions for the screen, each recorded by its button.

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QLabel;
class QVBoxLayout;
class QGroupBox;

namespace veltrix::ui {

class RecorderModel;

class RecordingSections : public QWidget {
    Q_OBJECT
public:
    explicit RecordingSections(RecorderModel& recorder, QWidget* parent = nullptr);
    QLineEdit* linkField() const { return link_; }

private:
    void refresh();
    void openLink();

    QPointer<RecorderModel> recorder_;
    QLabel* simulator_;
    QLabel* frame_;
    QLineEdit* link_;
    QGroupBox* screen_;
    QVBoxLayout* rows_;
};

}  // namespace veltrix::ui
