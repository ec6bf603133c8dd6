#pragma once
// The small spinning indicator of work under way: a ring of fading spokes,
// painted for a moment in seconds so that one clock can turn many of them,
// and a widget that turns its own while it is shown (it stands still under
// reduced motion, also from the moment the desktop asks for it). Its
// accessible name is "Progress".

#include <QColor>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QPainter;
class QRectF;

namespace veltrix::ui {

namespace Spinner {
// A turn takes a second; the spokes move in twelve steps.
inline constexpr int stepsPerTurn = 12;
inline constexpr int stepMilliseconds = 1000 / stepsPerTurn;
void paint(QPainter& painter, const QRectF& square, const QColor& ink, double seconds);
}  // namespace Spinner

class SpinnerView : public QWidget {
    Q_OBJECT
public:
    explicit SpinnerView(int size, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void turn();

    int size_;
    QTimer tick_;
    QElapsedTimer clock_;
};

}  // namespace veltrix::ui
