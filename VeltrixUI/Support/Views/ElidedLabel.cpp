#include "VeltrixUI/Support/Views/ElidedLabel.h"

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <utility>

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
    laid_ = {};
    QSizePolicy policy(QSizePolicy::Preferred, lines_ > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(lines_ > 1);
    setSizePolicy(policy);
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3, fontMetrics().height()};
}

QSize ElidedLabel::sizeHint() const {
    if (lines_ == 1) return QLabel::sizeHint();
    const int width = std::min(fontMetrics().horizontalAdvance(text()), fontMetrics().averageCharWidth() * 40) + 2;
    return {width, heightForWidth(width)};
}

namespace {

// The text in lines of `width`: between words, or after a path's slashes,
// where it can, inside a word only where the word alone is wider than the
// line. Each line is the range of the text it takes, its trailing spaces
// left out.
QList<std::pair<int, int>> wrapped(const QString& text, const QFont& font, int width) {
    // A zero-width space after each slash lets a path break between its
    // folders, and in a text with slashes a word joiner keeps a hyphenated
    // name whole; `origin` maps the laid-out text back to the text.
    const bool slashes = text.contains(QLatin1Char('/'));
    QString laid;
    QList<int> origin;
    laid.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        laid += c == QLatin1Char('\n') ? QChar(QChar::LineSeparator) : c;
        origin << i;
        const bool joins = slashes && c == QLatin1Char('-');
        if ((c == QLatin1Char('/') || joins) && i + 1 < text.size()) {
            laid += QChar(joins ? 0x2060 : 0x200B);
            origin << i + 1;
        }
    }
    origin << text.size();
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<std::pair<int, int>> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(width, 1));
        const int start = origin.at(line.textStart());
        int length = origin.at(line.textStart() + line.textLength()) - start;
        while (length > 0 && text.at(start + length - 1).isSpace()) --length;
        lines.append({start, length});
    }
    layout.endLayout();
    return lines;
}

QStringList linesOf(const QString& text, const QList<std::pair<int, int>>& ranges) {
    QStringList lines;
    for (const auto& [start, length] : ranges) lines << text.mid(start, length);
    return lines;
}

}  // namespace

int ElidedLabel::heightForWidth(int width) const {
    if (lines_ == 1) return QLabel::heightForWidth(width);
    return fontMetrics().lineSpacing() * std::max<int>(1, linesIn(width).size());
}

const QStringList& ElidedLabel::linesIn(int width) const {
    if (laid_.width == width && laid_.text == text() && laid_.font == font()) return laid_.lines;
    const QFontMetrics metrics = fontMetrics();
    const QString whole = text();
    QStringList lines;
    if (lines_ == 1) {
        lines << metrics.elidedText(whole, mode_, width);
    } else if (const auto ranges = wrapped(whole, font(), width); ranges.size() <= lines_) {
        lines = linesOf(whole, ranges);
    } else if (mode_ == Qt::ElideRight) {
        // The lines that fit stay as they are; the last takes the rest, cut at its end.
        lines = linesOf(whole, ranges.mid(0, lines_ - 1));
        QString rest = whole.mid(ranges.at(lines_ - 1).first).simplified();
        lines << metrics.elidedText(rest, Qt::ElideRight, width);
    } else {
        // The widest cut of the whole text that still wraps into its lines.
        int fits = 0;
        for (int low = 1, high = width * lines_; low <= high;) {
            const int room = low + (high - low) / 2;
            if (wrapped(metrics.elidedText(whole, mode_, room), font(), width).size() <= lines_) {
                fits = room;
                low = room + 1;
            } else {
                high = room - 1;
            }
        }
        const QString cut = metrics.elidedText(whole, mode_, fits);
        lines = linesOf(cut, wrapped(cut, font(), width));
    }
    laid_ = {whole, font(), width, lines};
    return laid_.lines;
}

QString ElidedLabel::shownText() const { return linesIn(contentsRect().width()).join(QLatin1Char('\n')); }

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

void ElidedLabel::showSelectable() {
    if (!shown_) return;
    shown_->setGeometry(contentsRect());
    shown_->setFont(font());
    shown_->setPalette(palette());
    shown_->setForegroundRole(foregroundRole());
    shown_->setAlignment(alignment());
    if (const QString lines = shownText(); shown_->text() != lines) shown_->setText(lines);
    // A value set in a form reads in the form's direction: a right-to-left
    // name stays at the leading edge, as its label does.
    for (QTextDocument* document : shown_->findChildren<QTextDocument*>()) {
        QTextOption option = document->defaultTextOption();
        if (option.textDirection() == layoutDirection()) continue;
        option.setTextDirection(layoutDirection());
        document->setDefaultTextOption(option);
    }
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
    const int flags = static_cast<int>(alignment()) | (lines_ == 1 ? Qt::TextSingleLine : 0);
    painter.drawText(contentsRect(), flags, shownText());
}

}  // namespace veltrix::ui
