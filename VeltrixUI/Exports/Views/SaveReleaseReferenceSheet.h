#pragma once
// The Save Release Reference sheet: a panel 510 wide over its model. It
// names the reference, saves it off the main thread and then offers its
// folder. While saving it takes Escape itself and sends it and Cancel to the
// model's cancel, so the sheet stays up until the save has ended.

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace veltrix::ui {

class SaveReleaseReferenceModel;
class SpinnerView;
class WrappedLabel;

class SaveReleaseReferenceSheet : public QWidget {
    Q_OBJECT
public:
    // `close` ends the sheet.
    SaveReleaseReferenceSheet(std::unique_ptr<SaveReleaseReferenceModel> model, std::function<void()> close,
                              QWidget* parent = nullptr);
    ~SaveReleaseReferenceSheet() override;

    SaveReleaseReferenceModel& model() const { return *model_; }
    // As tall as its wrapped sentences are at its fixed width.
    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    void refresh();
    void cancel();

    std::unique_ptr<SaveReleaseReferenceModel> model_;
    std::function<void()> close_;

    QLabel* title_ = nullptr;
    QWidget* editing_ = nullptr;
    QWidget* saved_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* error_ = nullptr;
    SpinnerView* spinner_ = nullptr;
    QLabel* progress_ = nullptr;
    QPushButton* save_ = nullptr;
    WrappedLabel* summary_ = nullptr;
    QPushButton* done_ = nullptr;
};

}  // namespace veltrix::ui
