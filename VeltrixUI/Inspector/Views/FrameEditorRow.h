#pragma once
// One frame of the set's inspector: its position and name field, the Flow
// and Capture state pickers, and Move Up, Move Down and Delete Frame in its
// context menu. The field commits on Return and when it loses focus.

#include "VeltrixKit/Project/Frame.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;

namespace veltrix::ui {

class EditorModels;
class FilesStore;
class FrameRowModel;

class FrameEditorRow : public QWidget {
    Q_OBJECT
public:
    FrameEditorRow(EditorModels& editors, FilesStore& files, const std::string& setName, int index, int count,
                   const Frame& frame, QWidget* parent = nullptr);
    ~FrameEditorRow() override;

    // The set read again: the row's place, its frame and the project's flows and states.
    void update(int index, int count, const Frame& frame, const std::vector<std::string>& flows,
                const std::vector<std::string>& states);

    FrameRowModel& row() const { return *row_; }
    QLineEdit* nameField() const { return name_; }
    QComboBox* flowPicker() const { return flow_; }
    QComboBox* statePicker() const { return state_; }
    // The row for a frame of another set, until `update` says which: a row
    // costs more to make than to fill.
    void showSet(EditorModels& editors, FilesStore& files, const std::string& setName);
    // The row leaves the screen: what the field holds is committed no more.
    void retire();
    // The context menu's items, parented to `parent`, enabled as the row's place allows.
    QMenu* makeMenu(QWidget* parent);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showDraft();

    std::unique_ptr<FrameRowModel> row_;
    QLabel* position_;
    QLineEdit* name_;
    QComboBox* flow_;
    QComboBox* state_;
    std::vector<std::string> flows_;
    std::vector<std::string> states_;
};

}  // namespace veltrix::ui
