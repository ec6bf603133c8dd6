/*
 * Measures and paints a label's text with one shared routine, lay(), in place of QLabel's own.
 * Layouts ask heightForWidth(), which answers from a small cache or lays the text out;
 * paintEvent() lays it out again in the real width, so the painted lines are the ones that were
 * measured. Since QLabel's painting is never called, its alignment, indent and text selection have
 * no effect on the picture.
 */
#include "VeltrixUI/Support/Views/WrappedLabel.h"

#include <QGuiApplication>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace veltrix::ui {

WrappedLabel::WrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag in the policy, layouts would not ask for a height that follows the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

qreal WrappedLabel::lay(QTextLayout& layout, qreal width) const {
    const Qt::LayoutDirection direction = QGuiApplication::layoutDirection();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(direction);
    // QTextLayout takes left literally, so it is turned to right here when the application reads
    // from right to left.
    option.setAlignment(QStyle::visualAlignment(direction, Qt::AlignLeft));
    layout.setText(text());
    layout.setFont(font());
    layout.setTextOption(option);
    const qreal leading = fontMetrics().leading();
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A width of zero or less, as when the margins take all the room, is raised to 1.
        line.setLineWidth(std::max<qreal>(width, 1));
        // Leading goes between lines and not above the first: three lines carry it twice.
        if (height > 0) height += leading;
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

int WrappedLabel::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const int room = width - margins.left() - margins.right();
    const Qt::LayoutDirection direction = QGuiApplication::layoutDirection();
    // A change in anything lay() reads besides the width makes the kept heights stale. A new input
    // to lay() must join this test.
    if (laidText_ != text() || laidFont_ != font() || laidDirection_ != direction) {
        laidText_ = text();
        laidFont_ = font();
        laidDirection_ = direction;
        heights_.clear();
    }
    const auto known =
        std::find_if(heights_.begin(), heights_.end(), [room](const auto& at) { return at.first == room; });
    // Heights are kept by text width and without margins, so a change of margins needs no
    // clearing: a width of 220 with 10 on each side looks up 200.
    if (known != heights_.end()) return known->second + margins.top() + margins.bottom();
    QTextLayout layout;
    const int height = static_cast<int>(std::ceil(lay(layout, room)));
    // At most four widths are kept; the one added first goes.
    if (heights_.size() == 4) heights_.erase(heights_.begin());
    heights_.emplace_back(room, height);
    return height + margins.top() + margins.bottom();
}

QSize WrappedLabel::minimumSizeHint() const {
    // Room for four ellipses and one line, whatever the text: long words can break, so they set no
    // floor.
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) * 4 + margins.left() + margins.right(),
            fontMetrics().height() + margins.top() + margins.bottom()};
}

QSize WrappedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    // The sentence on one line, up to about forty characters, then wrapped.
    const int oneLine = fontMetrics().horizontalAdvance(text());
    const int width = std::min(oneLine, fontMetrics().averageCharWidth() * 40) + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

void WrappedLabel::paintEvent(QPaintEvent*) {
    const QRect room = contentsRect();
    QTextLayout layout;
    lay(layout, room.width());
    QPainter painter(this);
    // Any enabled label takes the active colours, even in a window that is not in front.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    layout.draw(&painter, room.topLeft());
}

}  // namespace veltrix::ui
