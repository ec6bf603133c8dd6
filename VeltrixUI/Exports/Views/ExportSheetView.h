#pragma once
// The export sheet: a panel 560 wide whose height follows its content. It
// shows its model's choices, checks panel and summary, and hands the user's
// edits to the model; while rendering or exporting it takes Escape itself
// and sends it to Cancel.

#include <QFileDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace veltrix::ui {

class CaptureShowing;
class ElidedLabel;
class ExportSheetModel;
class WindowState;
enum class ExportPhase;

class ExportSheetView : public QWidget {
    Q_OBJECT
public:
    // `close` ends the sheet; Show Problems reveals through `showing` and
    // `state`, the window's (none in tests that leave it out).
    ExportSheetView(std::unique_ptr<ExportSheetModel> model, std::function<void()> close,
                    CaptureShowing* showing = nullptr, WindowState* state = nullptr, QWidget* parent = nullptr);
    ~ExportSheetView() override;

    ExportSheetModel& model() const { return *model_; }
    // The folder chooser while it is up.
    QFileDialog* folderChooser() const { return chooser_; }

    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void build();
    void refresh();
    void refreshChoices();
    void refreshChecks();
    QWidget* defaultFocus() const;
    void keepFocus(bool moved);
    void chooseFolder();
    void showProblems();

    std::unique_ptr<ExportSheetModel> model_;
    std::function<void()> close_;
    CaptureShowing* showing_;
    WindowState* state_;
    bool shown_ = false;
    std::optional<ExportPhase> focusedPhase_;
    QPointer<QWidget> focusedDefault_;

    QWidget* form_ = nullptr;
    QWidget* summary_ = nullptr;
    QWidget* settings_ = nullptr;
    QComboBox* images_ = nullptr;
    QComboBox* layout_ = nullptr;
    QLabel* appearanceLabel_ = nullptr;
    QComboBox* appearance_ = nullptr;
    ElidedLabel* folder_ = nullptr;
    QWidget* checks_ = nullptr;
    QVBoxLayout* checkRows_ = nullptr;
    ElidedLabel* note_ = nullptr;
    QPushButton* export_ = nullptr;
    QLabel* doneTitle_ = nullptr;
    ElidedLabel* donePath_ = nullptr;
    QPointer<QFileDialog> chooser_;
};

}  // namespace veltrix::ui
