#pragma once
// A check box whose long title does not widen its layout: the title is cut in
// the middle to the width the box gets; text() keeps all of it for the
// accessible name and for what the box stands for.

#include <QCheckBox>

namespace veltrix::ui {

class ElidedCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit ElidedCheckBox(const QString& text = {}, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // The title as drawn at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace veltrix::ui
