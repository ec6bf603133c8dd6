#pragma once
// The zoom control of a stage: Zoom Out, a menu titled with the zoom ("Fit",
// "Whole", "150 %") offering Fit, Whole Listing (a listing's stage only) and
// Actual Size, and Zoom In, on a translucent rounded capsule over the stage.

#include <QPointer>
#include <QWidget>

class QToolButton;

namespace veltrix::ui {

class StageController;

class ZoomControl : public QWidget {
    Q_OBJECT
public:
    explicit ZoomControl(StageController& stage, QWidget* parent = nullptr);

    QToolButton* zoomOutButton() const { return zoomOut_; }
    QToolButton* menuButton() const { return menu_; }
    QToolButton* zoomInButton() const { return zoomIn_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showLabel();
    void showIcons();

    QPointer<StageController> stage_;
    QToolButton* zoomOut_;
    QToolButton* menu_;
    QToolButton* zoomIn_;
};

}  // namespace veltrix::ui
