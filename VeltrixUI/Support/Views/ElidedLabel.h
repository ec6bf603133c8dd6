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

    // A named line of text in its weight, its size scaled from the standard one.
    static ElidedLabel* line(const QString& name, Qt::TextElideMode mode, QFont::Weight weight, qreal scale = 1);
    // In the palette's secondary label colour.
    void setSecondary();

    QSize minimumSizeHint() const override;
    // The text as drawn at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode mode_;
};

}  // namespace veltrix::ui
