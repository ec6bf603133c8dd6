#pragma once
// Plain text over as many lines as its width needs, for sentences that hold
// names: a word longer than the line (a long name) breaks anywhere instead of
// widening the layout, and the lines read in the application's direction,
// not in that of the text's first letter. text() keeps the sentence.

#include <QFont>
#include <QLabel>

#include <utility>
#include <vector>

class QTextLayout;

namespace veltrix::ui {

class WrappedLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappedLabel(const QString& text = {}, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out in `width`; the height it takes.
    qreal lay(QTextLayout& layout, qreal width) const;

    // Layouts ask a height for the same few widths many times over; each
    // answer shapes the text anew, so the last few are kept for the text,
    // font and direction they were laid out in.
    mutable QString laidText_;
    mutable QFont laidFont_;
    mutable Qt::LayoutDirection laidDirection_ = Qt::LeftToRight;
    mutable std::vector<std::pair<int, int>> heights_;  // text width, height
};

}  // namespace veltrix::ui
