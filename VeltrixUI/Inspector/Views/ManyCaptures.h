#pragma once
// The inspector of several selected captures: how many, how many failed or
// were signed out, Capture Again and Show in Finder. The lines follow the
// cells' live states and the buttons the project's runs and recording, once
// a turn however many of them change.

#include "VeltrixUI/Inspector/ManyCapturesModel.h"

#include <QTimer>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;

namespace veltrix::ui {

class CaptureShowing;
class FilesStore;
class RunRequests;
class RunsStore;
class WindowState;

class ManyCaptures : public QWidget {
    Q_OBJECT
public:
    ManyCaptures(WindowState& state, CaptureShowing& captures, RunRequests& runs, FilesStore& files,
                 RunsStore& runStore, std::string setName, std::vector<Cell> cells, QWidget* parent = nullptr);

    // Brings the lines and buttons up to date now.
    void refresh();

private:
    FilesStore& files_;
    RunsStore& runStore_;
    ManyCapturesModel model_;
    QLabel* headline_;
    QLabel* failed_;
    QLabel* signedOut_;
    QPushButton* captureAgain_;
    QPushButton* showInFinder_;
    QTimer due_;
};

}  // namespace veltrix::ui
