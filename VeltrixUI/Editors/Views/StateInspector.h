#pragma once
// The inspector of one capture state: what it holds, the simulator to copy
// with, "Save from Simulator…" (through the save sheet on the window's sheet
// host) and "Restore onto Simulator", the progress and the last outcome.
// Everything it enables is read live from the window's StatesModel, the
// store and the claims register (StateActions); the state's state.json is
// read again, off the main thread, whenever any of them changes.
// With no state named it says "No State Selected".

#include "VeltrixKit/Simulator/CaptureState.h"
#include "VeltrixUI/Support/Task.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;

namespace veltrix::ui {

class FilesStore;
class FormSection;
class RunsStore;
class SpinnerView;
class StatesModel;

// The simulator picker of the inspector and the sheet: "Choose…", then the slots.
void showDeviceChoices(QComboBox* picker, const StatesModel& states, const FilesStore& files);
void connectDeviceChoices(QComboBox* picker, StatesModel& states);

class StateInspector : public QWidget {
    Q_OBJECT
public:
    StateInspector(FilesStore& files, RunsStore& runs, StatesModel& states, std::string name,
                   QWidget* parent = nullptr);
    ~StateInspector() override;

    // The save sheet while it is up.
    QWidget* sheet() const { return sheet_; }

private:
    void build();
    void refresh();
    // Refreshes at once, and again once the state's state.json, read off the
    // main thread, is in.
    void reread();
    // The sheet follows `saving`: shown while it is set, and gone clears it.
    void followSaving();
    void sheetGone();

    FilesStore& files_;
    RunsStore& runs_;
    StatesModel& states_;
    const std::string name_;
    QLabel* notSaved_ = nullptr;
    QWidget* savedRows_ = nullptr;
    QLabel* saved_ = nullptr;
    QLabel* from_ = nullptr;
    QLabel* app_ = nullptr;
    QComboBox* simulator_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* restore_ = nullptr;
    SpinnerView* progress_ = nullptr;
    QLabel* message_ = nullptr;
    QPointer<QWidget> sheet_;
    // None until the first read lands; then the state's metadata, none when never saved.
    std::optional<std::optional<CaptureStateMetadata>> metadata_;
    TaskSlot reading_{this};
};

}  // namespace veltrix::ui
