#pragma once
// A one-line label that cuts its text to the width it gets instead of
// growing the layout; the whole text stays in text() for tooltips and
// accessibility.

#include <QLabel>

namespace veltrix::ui {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(Qt::TextElideMode mode = Qt::ElideRight, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // The text as drawn at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode mode_;
};

}  // namespace veltrix::ui
