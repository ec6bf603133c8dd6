#pragma once
// The Import Poses sheet over one import: where it looks while scanning,
// then the destination, a row per pose, what was passed over, and the
// footer's status, Cancel and Import. It never closes itself: Escape and
// Cancel go to the model's cancel(), whose end the window answers.

#include "VeltrixUI/PoseImport/PoseImportModel.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>

class QButtonGroup;
class QLabel;
class QMessageBox;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace veltrix::ui {

class PoseImportRow;
class SpinnerView;
class WrappedLabel;

class PoseImportSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 640;
    static constexpr int tallest = 640;

    explicit PoseImportSheet(std::shared_ptr<PoseImportModel> model, QWidget* parent = nullptr);
    ~PoseImportSheet() override;

    // Rows made in one turn of the event loop; the rest follow in later turns.
    static constexpr int rowsPerTurn = 12;

    PoseImportModel& model() const { return *model_; }
    // None until the row has been made.
    PoseImportRow* row(const std::string& id) const;
    QSize sizeHint() const override;
    // The form's ideal height: 360 for up to two rows, else 520.
    int formHeight() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showPhase();
    void showRows();
    void makeRows(int generation);
    void removeRow(const QString& id);
    void showRow(const QString& id);
    void showSkipped();
    void showDestination();
    void showFooter();
    void showQuestion();

    std::shared_ptr<PoseImportModel> model_;
    QStackedWidget* body_;
    QLabel* scanning_;
    QScrollArea* form_;
    QRadioButton* project_;
    QRadioButton* library_;
    QLabel* destinationFooter_;
    QLabel* posesHeader_;
    QVBoxLayout* rows_;
    std::map<std::string, PoseImportRow*> rowViews_;
    bool fontsLoaded_ = false;
    int rowsMade_ = 0;
    QToolButton* skippedGroup_;
    QWidget* skippedList_;
    QWidget* status_;
    QLabel* statusIcon_;
    WrappedLabel* statusText_;
    SpinnerView* working_;
    QPushButton* cancel_;
    QPushButton* import_;
    QPointer<QMessageBox> question_;
};

}  // namespace veltrix::ui
