#pragma once
// The General, Capture and Tools panes of the Settings window. Each control
// writes its key the moment the user changes it and follows the key when it
// changes elsewhere.

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QCheckBox;
class QLineEdit;
class QProgressBar;

namespace veltrix::ui {

class FormSection;
class UserDefaults;
class RunAttention;
class ToolsModel;
class Stepper;

class GeneralPane : public QWidget {
    Q_OBJECT
public:
    // The Notifications row shows `attention`'s permission; none: the application's watcher.
    GeneralPane(UserDefaults& defaults, std::string usageSuite, RunAttention* attention = nullptr,
                QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    void addLaunchRows(FormSection* launch);
    void addRunRows(FormSection* runs);
    void showPermission();
    UserDefaults& defaults_;
    RunAttention& attention_;
    QPushButton* reopen_;
    QPushButton* welcome_;
    QCheckBox* notify_;
    QCheckBox* badge_;
    QProgressBar* permissionBusy_;
    QLabel* permissionText_;
    QPushButton* allow_;
    QPushButton* openSettings_;
    QLabel* permissionHelp_;
};

class CapturePane : public QWidget {
    Q_OBJECT
public:
    // `attention` hears of the keep-awake switch; none: the application's watcher.
    explicit CapturePane(UserDefaults& defaults, RunAttention* attention = nullptr, QWidget* parent = nullptr);

private:
    void follow();
    void commitTimeout();
    void commitFrames();
    void commitThreshold();
    UserDefaults& defaults_;
    RunAttention& attention_;
    QCheckBox* booted_;
    QCheckBox* awake_;
    QLineEdit* timeout_;
    QLineEdit* frames_;
    QLineEdit* threshold_;
    Stepper* timeoutStepper_;
    Stepper* framesStepper_;
};

class ToolsPane : public QWidget {
    Q_OBJECT
public:
    // While `attention`'s runs go the cache is in use; none: the application's watcher.
    ToolsPane(std::unique_ptr<ToolsModel> model, RunAttention* attention = nullptr, QWidget* parent = nullptr);
    ~ToolsPane() override;
    ToolsModel& model() { return *model_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    std::unique_ptr<ToolsModel> model_;
    RunAttention& attention_;
    bool copied_ = false;
    std::optional<QString> xcodeFailure_;  // why Get Xcode opened nothing
    QWidget* xcodeRow_;
    QWidget* readerRow_;
    QWidget* cacheRow_;
};

}  // namespace veltrix::ui
