#pragma once
// The thin bar under the capture grid with the tile size slider between a
// small and a large picture symbol, at the bar's trailing end. The slider
// moves continuously (its steps are hundredths of a point) and says each
// move the user makes; its ends are exactly 120 and 480. The exported-folder
// browser uses the same bar.

#include <QWidget>

class QLabel;
class QSlider;

namespace veltrix::ui {

class TileSizeBar : public QWidget {
    Q_OBJECT
public:
    static constexpr double smallest = 120;
    static constexpr double largest = 480;
    static constexpr int height = 28;

    explicit TileSizeBar(QWidget* parent = nullptr);

    // Shows a height without telling anyone.
    void setSize(double points);
    double size() const;
    QSlider& slider() const { return *slider_; }

signals:
    // Only for the user's own moves.
    void sizeEdited(double points);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void tintSymbols();

    QSlider* slider_;
    QLabel* small_;
    QLabel* large_;
};

}  // namespace veltrix::ui
