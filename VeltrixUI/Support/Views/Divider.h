#pragma once
// The one hairline that parts rows, sections and panes: a point thick, in
// the palette's separator colour, across its column or down its row.

#include <QWidget>

namespace veltrix::ui {

class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);
    Qt::Orientation orientation() const { return orientation_; }
    // The colour it is drawn in, in the current appearance.
    static QColor ink();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation orientation_;
};

}  // namespace veltrix::ui
