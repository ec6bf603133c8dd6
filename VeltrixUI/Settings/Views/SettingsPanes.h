#pragma once
// The General, Capture and Tools panes of the Settings window. Each control
// writes its key the moment the user changes it and follows the key when it
// changes elsewhere.

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QCheckBox;
class QLineEdit;
class QProgressBar;

namespace veltrix::ui {

class UserDefaults;
class ToolsModel;
class Stepper;

class GeneralPane : public QWidget {
    Q_OBJECT
public:
    GeneralPane(UserDefaults& defaults, std::string usageSuite, QWidget* parent = nullptr);

private:
    void follow();
    UserDefaults& defaults_;
    QPushButton* reopen_;
    QPushButton* welcome_;
    QCheckBox* notify_;
    QCheckBox* badge_;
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
