#pragma once
// The General, Capture and Tools panes of the Settings window. Each control
// writes its key the moment the user changes it and follows the key when it
// changes elsewhere.

#include "VeltrixUI/RunControl/NotificationPermission.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QCheckBox;
class QLineEdit;
class QProgressBar;

namespace veltrix::ui {

class UserDefaults;
class RunNotifier;
class ToolsModel;
class Stepper;

class GeneralPane : public QWidget {
    Q_OBJECT
public:
    // The Notifications row reads the permission through `notifier`; none: the application's.
    GeneralPane(UserDefaults& defaults, std::string usageSuite, std::shared_ptr<RunNotifier> notifier = nullptr,
                QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    void readPermission(bool askFirst);
    void showPermission(const std::optional<NotificationPermission>& permission);
    UserDefaults& defaults_;
    std::shared_ptr<RunNotifier> notifier_;
    QPushButton* reopen_;
    QPushButton* welcome_;
    QCheckBox* notify_;
    QCheckBox* badge_;
    QProgressBar* permissionBusy_;
    QLabel* permissionText_;
    QPushButton* allow_;
    QPushButton* openSettings_;
};

class CapturePane : public QWidget {
    Q_OBJECT
public:
    explicit CapturePane(UserDefaults& defaults, QWidget* parent = nullptr);

private:
    void follow();
    void commitTimeout();
    void commitFrames();
    void commitThreshold();
    UserDefaults& defaults_;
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
    ToolsPane(std::unique_ptr<ToolsModel> model, QWidget* parent = nullptr);
    ~ToolsPane() override;
    ToolsModel& model() { return *model_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    std::unique_ptr<ToolsModel> model_;
    bool copied_ = false;
    QWidget* xcodeRow_;
    QWidget* readerRow_;
    QWidget* cacheRow_;
};

}  // namespace veltrix::ui
