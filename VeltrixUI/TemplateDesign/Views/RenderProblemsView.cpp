/*
 * Shows why a render failed as a centred column with an icon, a title and a scrolling list of
 * reasons. The constructor builds the fixed parts, and the list stays empty until refresh fills it
 * from the model. Following a frame link sets the model's selected frame and then calls the chosen
 * callback. refresh rebuilds the rows only when the reasons differ, otherwise it just rewrites the
 * links, and fitList sizes the list after a rebuild or a resize.
 */
#include "VeltrixUI/TemplateDesign/Views/RenderProblemsView.h"

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/TextStyles.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace veltrix::ui {

namespace {

constexpr int listWidth = 560;

// The format is stated rather than detected, so markup characters in a plain sentence show as
// typed. The label has no parent until a layout takes it in.
QLabel* wrapped(const QString& text, Qt::TextFormat format) {
    auto* label = new QLabel;
    label->setTextFormat(format);
    label->setText(text);
    label->setWordWrap(true);
    // The description stands centred under its centred title.
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

// "Edit in the inspector: a · b", each name a link to its frame, the chosen one in bold.
QString linksOf(const RenderProblems::Reason& reason, const std::optional<std::string>& selected) {
    QStringList links;
    for (std::size_t i = 0; i < reason.frames.size(); ++i) {
        // The link carries the frame's index instead of its name, so no name has to survive inside
        // the address; the shown name is escaped because the label reads it as rich text.
        const QString name = QString::fromStdString(reason.frames[i]).toHtmlEscaped();
        const QString link = "<a href=\"" + QString::number(i) + "\">" + name + "</a>";
        // With nothing selected the comparison is false for each name, so none is bold.
        links << (selected == reason.frames[i] ? "<b>" + link + "</b>" : link);
    }
    return "Edit in the inspector: " + links.join(" \u00B7 ");
}

}  // namespace

RenderProblemsView::RenderProblemsView(TemplateEditorModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      scroll_(new QScrollArea),
      rows_(new QWidget),
      rowsLayout_(new QVBoxLayout(rows_)) {
    setObjectName("templateRenderError");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 24, 32, 24);
    // This stretch and the one at the end share the spare height and centre the column. The list's
    // factor of 100 outweighs both until it reaches the maximum height set by fitList.
    column->addStretch(1);
    auto* icon = new QLabel;
    icon->setPixmap(SymbolIcons::icon("exclamationmark.triangle", color(PaletteColor::secondary), 48).pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* title = new QLabel("Can't Render");
    title->setObjectName("templateRenderErrorTitle");
    title->setFont(TextStyles::sized(20, QFont::Bold));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(8);

    scroll_->setObjectName("templateRenderProblems");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setMaximumWidth(listWidth);
    scroll_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(14);
    // The scroll area takes ownership of rows_, which should already have its layout by then.
    scroll_->setWidget(rows_);
    // The list takes the room it needs, then the window's, then scrolls.
    column->addWidget(scroll_, 100, Qt::AlignHCenter);
    column->addStretch(1);
}

void RenderProblemsView::refresh() {
    std::vector<RenderProblems::Reason> reasons = RenderProblems::of(model_);
    // built_ lets the first call through even when there are no reasons, since two empty lists
    // would compare equal.
    if (built_ && reasons == reasons_) {
        // Only the chosen frame moved: the list keeps its place.
        for (const auto& [label, index] : links_) label->setText(linksOf(reasons_[index], model_.selectedFrame()));
        return;
    }
    built_ = true;
    reasons_ = std::move(reasons);
    // The layout item is deleted at once but its widget only later, because a click on one of
    // these labels may have led here and its signal must be able to finish. The closing stretch
    // has no widget.
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        if (QWidget* gone = item->widget()) gone->deleteLater();
        delete item;
    }
    // These pointers lead to labels that are about to go, and the short path above would write to
    // them.
    links_.clear();
    const QColor secondary = color(PaletteColor::secondary);
    for (std::size_t index = 0; index < reasons_.size(); ++index) {
        const RenderProblems::Reason& reason = reasons_[index];
        auto* block = new QWidget;
        auto* lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(3);
        QLabel* sentence = wrapped(QString::fromStdString(reason.sentence), Qt::PlainText);
        sentence->setObjectName("renderProblemSentence");
        sentence->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        lines->addWidget(sentence);
        if (const QString more = RenderProblems::more(reason); !more.isEmpty()) {
            QLabel* count = wrapped(more, Qt::PlainText);
            count->setObjectName("renderProblemMore");
            QPalette faint = count->palette();
            faint.setColor(QPalette::WindowText, secondary);
            count->setPalette(faint);
            lines->addWidget(count);
        }
        if (!reason.frames.empty()) {
            QLabel* links = wrapped(linksOf(reason, model_.selectedFrame()), Qt::RichText);
            links->setObjectName("renderProblemFrames");
            links->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
            // The handler keeps its own copy of the frame names, so it does not depend on
            // reasons_, which refresh replaces.
            connect(links, &QLabel::linkActivated, this, [this, frames = reason.frames](const QString& link) {
                bool ok = false;
                const int index = link.toInt(&ok);
                if (!ok || index < 0 || index >= int(frames.size())) return;
                model_.setSelectedFrame(frames[std::size_t(index)]);
                if (chosen) chosen();
            });
            lines->addWidget(links);
            // Reasons without frames have no links label, so the index into reasons_ is stored
            // along with each one.
            links_.emplace_back(links, index);
        }
        rowsLayout_->addWidget(block);
    }
    // Keeps the rows together at the top when the list is given more height than they need.
    rowsLayout_->addStretch(1);
    fitList();
}

void RenderProblemsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width wraps the sentences differently, so the height has to be worked out again.
    fitList();
}

void RenderProblemsView::fitList() {
    // As tall as the reasons at the list's width, so a short list stands centred.
    const int width = std::min(listWidth, std::max(1, this->width() - 64));
    // The 64 is the column's left and right margin of 32 each: a view 500 wide gives a list of
    // 436, one 700 wide stops at 560.
    scroll_->setFixedWidth(width);
    // Wrapped labels have a height only for a given width. A list without reasons has no such
    // label and falls back to the size hint.
    const int needed =
        rowsLayout_->hasHeightForWidth() ? rowsLayout_->totalHeightForWidth(width) : rows_->sizeHint().height();
    scroll_->setMaximumHeight(needed + 2 * scroll_->frameWidth());
}

}  // namespace veltrix::ui
