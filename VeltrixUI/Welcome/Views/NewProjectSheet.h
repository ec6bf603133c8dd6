#pragma once
// The new-project sheet: a panel of 600 × 520 points over one
// NewProjectModel. Folder (with its note and the chooser), app, devices and
// locales write the model on the user's edits; the footer says what keeps
// Create disabled. Cancel, Create and Open It only call the presenter's
// actions; Return is Create while it is enabled, Escape is Cancel. The
// discovery starts when the sheet is first shown and ends with it.

#include <QFileDialog>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace veltrix::ui {

class DeviceChoiceRow;
class ElidedLabel;
class LocaleTokenField;
class NewProjectModel;

class NewProjectSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 600;
    static constexpr int sheetHeight = 520;
    static constexpr const char* folderMessage =
        "Choose the folder for project.json. Captures, templates and exports go beside it.";
    static constexpr const char* lookingText = "Looking for simulators…";
    static constexpr const char* noSimulatorsText =
        "No iPhone or iPad simulators. Make one in Xcode's Devices and Simulators, then open New Project again.";
    static constexpr const char* noAppsText =
        "No apps are installed on any simulator yet. Type the bundle ID, and install a build before the first run.";

    using Action = std::function<void()>;
    using OpenExisting = std::function<void(const std::filesystem::path&)>;

    NewProjectSheet(std::shared_ptr<NewProjectModel> model, Action cancel, Action create, OpenExisting openExisting,
                    QWidget* parent = nullptr);
    ~NewProjectSheet() override;

    NewProjectModel& model() const { return *model_; }
    const std::vector<DeviceChoiceRow*>& deviceRows() const { return rows_; }
    LocaleTokenField* locales() const { return locales_; }
    // The folder chooser while it is up.
    QFileDialog* folderPanel() const;

    QSize sizeHint() const override { return {sheetWidth, sheetHeight}; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    QWidget* folderSection();
    QWidget* appSection();
    QWidget* devicesSection();
    QWidget* footer();
    void refresh();
    void refreshApps();
    void refreshDevices();
    void chooseFolder();

    std::shared_ptr<NewProjectModel> model_;
    Action cancel_;
    Action create_;
    OpenExisting openExisting_;
    bool started_ = false;

    ElidedLabel* folderText_ = nullptr;
    QLabel* folderNote_ = nullptr;
    QWidget* folderWarning_ = nullptr;
    QPushButton* openIt_ = nullptr;
    QComboBox* app_ = nullptr;
    QWidget* bundleRow_ = nullptr;
    QLineEdit* bundleID_ = nullptr;
    QLabel* appFooter_ = nullptr;
    QWidget* looking_ = nullptr;
    QWidget* failed_ = nullptr;
    QLabel* failedText_ = nullptr;
    QLabel* noSimulators_ = nullptr;
    QWidget* rowsHolder_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::vector<DeviceChoiceRow*> rows_;
    LocaleTokenField* locales_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* createButton_ = nullptr;
    QPointer<QFileDialog> panel_;
};

}  // namespace veltrix::ui
