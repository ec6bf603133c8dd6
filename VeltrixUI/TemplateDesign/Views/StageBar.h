#pragma once
// The bar a viewer lays along its stage's foot: the window's colour,
// translucent, with a hairline on top. The stage fills the viewer and keeps
// the bar's height clear of its content.

#include <QWidget>

namespace veltrix::ui {

class StageController;
class StageView;

class StageBar : public QWidget {
public:
    using QWidget::QWidget;

    // Over the whole of `viewer`: the stage, and this bar along its foot.
    void placeOver(QWidget& viewer, StageView& stage, StageController& controller);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace veltrix::ui
