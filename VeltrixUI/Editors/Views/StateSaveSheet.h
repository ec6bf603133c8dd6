#pragma once
// The sheet that saves a capture state: the real-data warning, the simulator
// to save from, and the statement that the app there holds only demo data.
// 460 points wide; Return is Save, Escape Cancel. It acts on the window's
// StatesModel and closes when `saving` clears.

#include <QWidget>

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace veltrix::ui {

class FilesStore;
class RunsStore;
class StatesModel;

class StateSaveSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 460;

    StateSaveSheet(StatesModel& states, FilesStore& files, RunsStore& runs, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void save();

    StatesModel& states_;
    FilesStore& files_;
    RunsStore& runs_;
    QLabel* title_;
    QComboBox* from_;
    QCheckBox* confirmed_;
    QPushButton* save_;
};

}  // namespace veltrix::ui
