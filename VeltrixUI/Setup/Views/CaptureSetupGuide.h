#pragma once
// The capture setup guide, fixed at 620 × 628 points: four steps (get Xcode,
// finish its setup, prepare a simulator, capture one screen) with their
// results, and one primary action. Stand-alone, as the "Set Up Capture"
// window, it checks the sample as the application carries it, and its action
// installs the sample and captures its first screen. Continuing a setup model
// (the project window's sheet while Xcode is not ready), it checks that run's
// project and hands back to the model. It checks whenever its window becomes
// active and on Check Again; a window that stops being active drops its check.

#include "VeltrixKit/Simulator/SetupChecker.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace veltrix::ui {

class CaptureSetupModel;
class OpenProjects;
class SetupModel;
class SpinnerView;

class CaptureSetupGuide : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 620;
    static constexpr int height = 628;

    // `projects`: where the stand-alone guide opens the sample (none while
    // continuing). `checker`: none is the standard one, or the continued
    // store's.
    CaptureSetupGuide(std::shared_ptr<SetupModel> continuing, OpenProjects* projects,
                      std::optional<SetupChecker> checker = std::nullopt, QWidget* parent = nullptr);
    ~CaptureSetupGuide() override;

    CaptureSetupModel& model() const { return *model_; }
    const std::optional<std::string>& sampleError() const { return sampleError_; }
    // The step's badge: "Ready" when passed, else its number.
    QLabel* badge(int step) const;
    QPushButton* primary() const { return primary_; }
    // Check Again's action: the check in flight, if any, is dropped for a new one.
    void checkAgain();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Step;
    void build();
    // Each step's content, and the buttons beneath the steps.
    QWidget* xcodeStep();
    QWidget* componentsStep();
    QWidget* simulatorStep(bool standAlone);
    QHBoxLayout* buttonRow(bool standAlone);
    QWidget* stepRow(int number, const QString& title, QWidget* content, Step& step);
    void refresh();
    void refreshFailures();
    // Starts checking again when the window's activity or the revision changed.
    void followWindow();
    void restartChecking();
    void capture();
    void exploreSample();
    void failed(const std::string& sentence);
    void closeWindow();

    std::shared_ptr<SetupModel> continuing_;
    OpenProjects* projects_;
    std::unique_ptr<CaptureSetupModel> model_;
    bool appearsActive_ = false;
    bool checkedOnce_ = false;
    std::optional<std::string> sampleError_;
    QPointer<QWidget> watched_;

    std::unique_ptr<Step[]> steps_;
    // Step 1
    QLabel* xcodeTitle_ = nullptr;
    QLabel* xcodeDetail_ = nullptr;
    QWidget* getXcode_ = nullptr;
    QPushButton* openXcode_ = nullptr;
    // Step 2
    QLabel* componentsReady_ = nullptr;
    QWidget* failures_ = nullptr;
    QVBoxLayout* failureLines_ = nullptr;
    QWidget* componentsTodo_ = nullptr;
    QPushButton* openComponents_ = nullptr;
    QLabel* licence_ = nullptr;
    // Step 3
    QLabel* readerNote_ = nullptr;
    QLabel* error_ = nullptr;
    SpinnerView* spinner_ = nullptr;
    QPushButton* checkAgain_ = nullptr;
    QPushButton* primary_ = nullptr;
};

}  // namespace veltrix::ui
