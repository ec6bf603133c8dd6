#pragma once
// The status bar a profile sets, drawn twice side by side: on a light screen
// and on a dark one. Painted from a StatusBarLook; the signal bars are drawn
// by count and the battery comes from the icon set. One accessibility
// element, named for the time and the battery level.

#include "VeltrixUI/Editors/StatusBarLook.h"

#include <QWidget>

namespace veltrix::ui {

class StatusBarPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 12;
    static constexpr int stripHeight = 44;

    explicit StatusBarPreview(QWidget* parent = nullptr);

    // A look equal to the one shown changes nothing.
    void setBar(const StatusBar& bar);
    const StatusBarLook& look() const { return look_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Where one strip's texts go and what they read, cut to fit: the time
    // first, then the date, then the carrier in what the symbols leave.
    struct Layout {
        QString time, date, carrier;
        QRectF timeArea, dateArea, carrierArea;
        double symbolsLeft = 0;  // the leftmost point of the signal bars
    };
    Layout layout(const QRectF& strip) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintStrip(QPainter& painter, const QRectF& strip, bool dark) const;

    StatusBarLook look_;
};

}  // namespace veltrix::ui
