#pragma once
// A small indeterminate progress spinner: an arc that turns while shown
// (it stands still under reduced motion). Its accessible name is "Progress".

#include <QWidget>

class QTimer;

namespace veltrix::ui {

class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int side = 16, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int side_;
    int phase_ = 0;
    QTimer* turn_;
};

}  // namespace veltrix::ui
