#pragma once
// The detail page of a profile: the clock-off banner above a grouped form
// of the status bar's preview and rows, the app's clock, the text size and
// the status bar's problems. The controls write through the model on user
// edits only (textEdited, activated, arrow clicks); the form follows the
// store on every change without writing.

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;

namespace veltrix::ui {

class BannerStack;
class ProblemLines;
class FilesStore;
class ProfileEditorModel;
class RunsStore;
class Stepper;
class StatusBarPreview;
struct StatusBarRow;

class ProfileEditor : public QWidget {
    Q_OBJECT
public:
    ProfileEditor(FilesStore& files, RunsStore& runs, const std::string& profileName, QWidget* parent = nullptr);
    ~ProfileEditor() override;

    ProfileEditorModel& model() const { return *model_; }
    StatusBarPreview* preview() const { return preview_; }

private:
    struct Row {
        const StatusBarRow* row;
        QLineEdit* field = nullptr;
        QComboBox* picker = nullptr;
        QLabel* label = nullptr;
        Stepper* stepper = nullptr;
    };

    QWidget* buildForm();
    QWidget* statusBarRow(const StatusBarRow& row);
    void refresh();

    std::unique_ptr<ProfileEditorModel> model_;
    BannerStack* banners_;
    StatusBarPreview* preview_ = nullptr;
    std::vector<Row> rows_;
    QComboBox* clock_ = nullptr;
    QWidget* clockTimeRow_ = nullptr;
    QLineEdit* clockTime_ = nullptr;
    QComboBox* contentSize_ = nullptr;
    QWidget* problemSection_ = nullptr;
    ProblemLines* problems_ = nullptr;
};

}  // namespace veltrix::ui
