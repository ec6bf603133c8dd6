#include "VeltrixUI/Support/Views/ElidedLabel.h"

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace veltrix::ui {

QString wrappingToolTip(const QString& text) {
    if (text.isEmpty()) return {};
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), mode_(mode) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

ElidedLabel* ElidedLabel::line(const QString& name, Qt::TextElideMode mode, QFont::Weight weight, double points) {
    auto* label = new ElidedLabel(mode);
    label->setObjectName(name);
    QFont font = TextStyles::scaled(label->font(), points);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

void ElidedLabel::setSecondary() {
    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, color(PaletteColor::secondary));
    setPalette(secondary);
}

void ElidedLabel::setMaximumLines(int lines) {
    lines_ = std::max(lines, 1);
    QSizePolicy policy(QSizePolicy::Preferred, lines_ > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(lines_ > 1);
    setSizePolicy(policy);
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const { return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3, fontMetrics().height()}; }

QSize ElidedLabel::sizeHint() const {
    if (lines_ == 1) return QLabel::sizeHint();
    const int width = std::min(fontMetrics().horizontalAdvance(text()), fontMetrics().averageCharWidth() * 40) + 2;
    return {width, heightForWidth(width)};
}

namespace {
const int wrapFlags = Qt::TextWrapAnywhere;
}

int ElidedLabel::heightForWidth(int width) const {
    if (lines_ == 1) return QLabel::heightForWidth(width);
    int lines = 1;
    shownIn(width, &lines);
    return fontMetrics().lineSpacing() * lines;
}

QString ElidedLabel::shownIn(int width, int* lines) const {
    const QFontMetrics metrics = fontMetrics();
    if (lines_ == 1) {
        if (lines) *lines = 1;
        return metrics.elidedText(text(), mode_, width);
    }
    const auto linesOf = [&](const QString& shown) {
        const QRect used = metrics.boundingRect(QRect(0, 0, std::max(width, 1), 1 << 20), wrapFlags, shown);
        return std::max(1, (used.height() + metrics.lineSpacing() - 1) / metrics.lineSpacing());
    };
    QString shown = text();
    int used = linesOf(shown);
    // Cut a little more each time until the text fits in its lines.
    for (int room = width * lines_; used > lines_ && room > 0; room -= std::max(width / 8, 1)) {
        shown = metrics.elidedText(text(), mode_, room);
        used = linesOf(shown);
    }
    if (lines) *lines = std::min(used, lines_);
    return shown;
}

QString ElidedLabel::shownText() const { return shownIn(contentsRect().width()); }

void ElidedLabel::setSelectable() {
    if (shown_) return;
    shown_ = new QLabel(this);
    shown_->setObjectName("selectableText");
    shown_->setTextFormat(Qt::PlainText);
    shown_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    shown_->setCursor(Qt::IBeamCursor);
    showSelectable();
    shown_->show();
}

QString ElidedLabel::brokenLines() const {
    const QString shown = shownText();
    if (lines_ == 1) return shown;
    QTextLayout layout(shown, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(contentsRect().width(), 1));
        lines << shown.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines.join('\n');
}

void ElidedLabel::showSelectable() {
    if (!shown_) return;
    shown_->setGeometry(contentsRect());
    shown_->setFont(font());
    shown_->setPalette(palette());
    shown_->setForegroundRole(foregroundRole());
    shown_->setAlignment(alignment());
    if (const QString lines = brokenLines(); shown_->text() != lines) shown_->setText(lines);
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    showSelectable();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    // The inner label draws; a new text or look reaches it here.
    if (shown_) return showSelectable();
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    if (lines_ == 1)
        return painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, shownText());
    painter.drawText(contentsRect(), static_cast<int>(alignment()) | wrapFlags, shownText());
}

}  // namespace veltrix::ui
