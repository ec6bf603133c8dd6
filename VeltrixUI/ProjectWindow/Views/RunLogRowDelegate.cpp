/*
 * Draws one row of the run log by hand: the style paints only the background panel, then a running
 * x moves right past the time, an optional glyph and the text. The model's line() and group()
 * decide the row's kind, and a row that is neither gets just its background. Painting expects the
 * view to use a RunLogRows directly. The spinner's turn comes from the clock function given to the
 * constructor, so nothing here animates: the owner has to repaint the rows.
 */
#include "VeltrixUI/ProjectWindow/Views/RunLogRowDelegate.h"

#include "VeltrixUI/ProjectWindow/RunLogLines.h"
#include "VeltrixUI/ProjectWindow/RunLogRows.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/Spinner.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>

namespace veltrix::ui {

namespace {

constexpr int timeGap = 10;
constexpr int partGap = 4;
constexpr int glyphSide = 12;

// The time in the faintest colour; where what follows it starts.
int drawTime(QPainter& painter, const QDateTime& time, int x, int baseline, const QColor& faint) {
    // Needs the row's font set on the painter beforehand, as the stamp is measured with it. The
    // pen stays faint afterwards, so callers set their own before drawing text.
    painter.setPen(faint);
    const QString stamp = QString::fromStdString(RunLog::timeFormat(time));
    painter.drawText(x, baseline, stamp);
    return x + painter.fontMetrics().horizontalAdvance(stamp) + timeGap;
}

void drawGlyph(QPainter& painter, const RunLogLines::Glyph& glyph, int x, const QRect& row) {
    // Centres the glyph in the row. With a top of 0 and a height of 20 the centre is 9, so it
    // covers 9 - 6 + 1 = 4 to 15, with 4 pixels free on either side.
    SymbolIcons::icon(glyph.symbol, color(glyph.ink), glyphSide)
        .paint(&painter, QRect(x, row.center().y() - glyphSide / 2 + 1, glyphSide, glyphSide));
}

}  // namespace

RunLogRowDelegate::RunLogRowDelegate(std::function<double()> seconds, QObject* parent)
    : QStyledItemDelegate(parent), seconds_(std::move(seconds)) {}

QFont RunLogRowDelegate::timeFont(const QFont& base) {
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(TextStyles::scaled(base, 11).pointSizeF());
    return mono;
}

QFont RunLogRowDelegate::titleFont(const QFont& base) {
    QFont title = TextStyles::scaled(base, 12);
    title.setWeight(QFont::DemiBold);
    return title;
}

QSize RunLogRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), rowHeight};
}

void RunLogRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // A proxy model in between would make this cast null and leave the row blank.
    const auto* rows = qobject_cast<const RunLogRows*>(index.model());
    if (!rows) return;
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    const QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // On a selected row the time takes the same ink as the text; the glyphs keep their own
    // colours.
    const QColor faint = selected ? text : color(PaletteColor::tertiary);
    const QRect row = option.rect.adjusted(0, 0, -sideInset, 0);
    const QFont time = timeFont(option.font);
    const QFontMetrics timeMetrics(time);
    // Centres ascent plus descent in the row: at height 20, ascent 11 and descent 3 the baseline
    // is 14 down, so the letters span 3 to 17. The title and its note sit on this same baseline.
    const int baseline = row.top() + (row.height() + timeMetrics.ascent() - timeMetrics.descent()) / 2;

    // The view uses one painter for its rows, so the font and pen set below must not leak into the
    // next.
    painter->save();
    int x = row.left() + 2;
    painter->setFont(time);
    if (const RunLog::Line* line = rows->line(index)) {
        x = drawTime(*painter, line->time, x, baseline, faint);
        // No room is kept for a glyph a line does not have.
        if (const auto glyph = RunLogLines::glyph(line->mark)) {
            drawGlyph(*painter, *glyph, x, row);
            x += glyphSide + partGap;
        }
        painter->setPen(text);
        const QString words = QString::fromUtf8(line->text.data(), qsizetype(line->text.size()));
        // Once the time and glyph have used up a narrow row the width would turn negative, hence
        // the floor of 0.
        painter->drawText(x, baseline, timeMetrics.elidedText(words, Qt::ElideRight, std::max(0, row.right() - x)));
    } else if (const RunLog::Group* group = rows->group(index)) {
        x = drawTime(*painter, group->started, x, baseline, faint);
        if (const auto glyph = RunLogLines::statusGlyph(group->status)) {
            drawGlyph(*painter, *glyph, x, row);
            x += glyphSide + partGap;
        }
        const QFont title = titleFont(option.font);
        const QFontMetrics titleMetrics(title);
        QFont note = title;
        note.setWeight(QFont::Normal);
        const QFontMetrics noteMetrics(note);
        const QString unfinished = QStringLiteral("Didn't finish");
        // Room kept at the right before the title is cut, so a long title can't push out the note
        // or the spinner. For a spinner it is 12 + 4 = 16: with x at 90 and the right edge at 300
        // the title gets at most 194, and the spinner starts at 288 and ends at 300.
        const int trailing = group->didNotFinish ? noteMetrics.horizontalAdvance(unfinished) + partGap
                             : !group->status    ? glyphSide + partGap
                                                 : 0;
        painter->setFont(title);
        painter->setPen(text);
        const QString words = titleMetrics.elidedText(QString::fromStdString(group->title), Qt::ElideRight,
                                                      std::max(0, row.right() - x - trailing));
        painter->drawText(x, baseline, words);
        // Measures the title as cut, not the full one, so what follows sits right behind it.
        x += titleMetrics.horizontalAdvance(words) + partGap;
        if (group->didNotFinish) {
            painter->setFont(note);
            painter->setPen(selected ? text : color(PaletteColor::secondary));
            painter->drawText(x, baseline, unfinished);
        } else if (!group->status) {
            QColor ink = text;
            ink.setAlphaF(0.7f);
            // Without a clock the spinner is drawn at time 0 and stands still.
            Spinner::paint(*painter, QRectF(x, row.center().y() - glyphSide / 2 + 1, glyphSide, glyphSide), ink,
                           seconds_ ? seconds_() : 0);
        }
    }
    painter->restore();
}

}  // namespace veltrix::ui
