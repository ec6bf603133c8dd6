/*
 * Draws a list of problems and a list of ignored ones, with a tree of elements beneath when there
 * is a file for it. show() takes the inputs and calls build() only when they differ; build()
 * replaces the rows but keeps the tree while it is still wanted, then showMarks() and showTree()
 * apply the highlight. A click on a problem goes through select(), which changes the highlight
 * without a rebuild. The Ignore buttons change nothing here: they call the runs store, and the
 * lists change only when show() is called with new ones.
 */
#include "VeltrixUI/CaptureInspection/Views/PreflightCard.h"

#include "VeltrixKit/Project/PreflightCheck.h"
#include "VeltrixUI/CaptureInspection/PreflightCardRules.h"
#include "VeltrixUI/CaptureInspection/Views/AccessibilityTreeView.h"
#include "VeltrixUI/Inspector/Views/InspectorFonts.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/PreflightIgnoreEdits.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/Views/Divider.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace veltrix::ui {

namespace preflight_card_detail {

// Semibold for a problem, plain weight for an ignored one, whatever the name says. The label has
// no parent until a layout takes it.
QLabel* boldTitle(const PreflightProblem& problem, bool semibold) {
    auto* title = new QLabel(QString::fromUtf8(veltrix::title(problem.check).data()));
    title->setObjectName("problemCheck");
    QFont font = TextStyles::callout();
    if (semibold) font.setWeight(QFont::DemiBold);
    title->setFont(font);
    return title;
}

// The left part of a problem row: a flat button over its whole area that
// finds the element, tinted while its element is the marked one.
class ProblemFinder : public QAbstractButton {
public:
    // A problem without an element has nothing to find, so the button is disabled and gets no hint
    // or element line.
    explicit ProblemFinder(const PreflightProblem& problem) {
        setObjectName("problemFinder");
        setEnabled(problem.element.has_value());
        setAccessibleName(QString::fromStdString(problem.sentence));
        if (problem.element) setAccessibleDescription(PreflightCardRules::findsHint);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(4, 4, 4, 4);
        column->setSpacing(2);
        QLabel* title = boldTitle(problem, true);
        // The labels cover the button; letting the mouse through makes a click on the text the
        // button's own.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(title);
        auto* sentence = new QLabel(QString::fromStdString(problem.sentence));
        sentence->setObjectName("problemSentence");
        sentence->setWordWrap(true);
        sentence->setFont(TextStyles::callout());
        sentence->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(sentence);
        if (problem.element) {
            auto* line = new ElidedLabel(Qt::ElideMiddle);
            line->setObjectName("problemElement");
            line->setFont(InspectorFonts::monospaced());
            line->setSecondary();
            line->setMaximumLines(2);
            line->setText(QString::fromStdString(problem.element->line()));
            line->setAttribute(Qt::WA_TransparentForMouseEvents);
            column->addWidget(line);
        }
    }
    void setMarked(bool marked) {
        marked_ = marked;
        update();
    }
    bool isMarked() const { return marked_; }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    // Only the tint is drawn here, beneath the labels, which paint themselves; an unmarked button
    // draws nothing.
    void paintEvent(QPaintEvent*) override {
        if (!marked_) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        QColor accent = palette().color(QPalette::Highlight);
        accent.setAlphaF(0.12);
        painter.fillPath(path, accent);
    }

private:
    bool marked_ = false;
};

}  // namespace preflight_card_detail

using namespace preflight_card_detail;

PreflightCard::PreflightCard(FilesStore& files, RunsStore& runs, QWidget* parent)
    : EvidenceFrame(parent), files_(files), runs_(runs) {
    setObjectName("preflightCard");
}

void PreflightCard::show(const CellRecord& record, const std::vector<PreflightProblem>& problems,
                         const std::vector<PreflightProblem>& ignored) {
    if (record_ && *record_ == record && problems == problems_ && ignored == ignored_) return;
    // Must be read before record_ is replaced. The capture time tells captures apart: when only
    // the lists change, the rows are built again but the highlight stays, while another time
    // starts from firstHighlight.
    const bool newCapture = !record_ || record_->capturedAt != record.capturedAt;
    record_ = record;
    problems_ = problems;
    ignored_ = ignored;
    if (newCapture) highlight_ = PreflightCardRules::firstHighlight(problems_);
    build();
}

void PreflightCard::build() {
    // A row going away with the keys (an Ignore pressed) would hand them to
    // whatever follows, the tree's search field: the card keeps them.
    if (QWidget* focused = QApplication::focusWidget();
        focused && isAncestorOf(focused) && !(tree_ && tree_->isAncestorOf(focused)))
        setFocus(Qt::OtherFocusReason);
    // The tree stays: its load and the user's search and folds with it.
    while (QLayoutItem* item = items()->takeAt(0)) {
        QWidget* widget = item->widget();
        if (widget && widget != tree_) {
            // Hidden now and deleted later: should a rebuild run inside a click on this very row,
            // its button must outlive its own signal.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt gives up the item, so it is freed here; this leaves the widget alone, and the
        // tree stays a child of the card.
        delete item;
    }
    // These point at widgets about to be deleted, and showMarks() matches rows to problems_ by
    // position, so both lists start empty again.
    problemRows_.clear();
    ignoredRows_.clear();
    if (!problems_.empty()) {
        items()->addWidget(new EvidenceLabel(QString::fromStdString(PreflightCardRules::heading(problems_.size())),
                                             QString("exclamationmark.triangle.fill"), PaletteColor::statusUnsettled));
        for (const PreflightProblem& problem : problems_) {
            QWidget* row = problemRow(problem);
            problemRows_.push_back(row);
            items()->addWidget(row);
        }
    }
    if (!ignored_.empty()) {
        if (!problems_.empty()) {
            auto* divider = new Divider;
            divider->setObjectName("preflightDivider");
            items()->addWidget(divider);
        }
        items()->addWidget(new EvidenceLabel("Ignored", std::nullopt, std::nullopt));
        for (const PreflightProblem& problem : ignored_) {
            QWidget* row = ignoredRow(problem);
            ignoredRows_.push_back(row);
            items()->addWidget(row);
        }
    }
    // record_ is set by now, as show() stores it before it calls build().
    if (PreflightCardRules::showsTree(problems_) && PreflightCardRules::treeFile(*record_, files_.outputRoot())) {
        if (!tree_) tree_ = new AccessibilityTreeView;
        items()->addWidget(tree_);
    } else if (tree_) {
        // The cleared pointer keeps showTree() off the dying widget and lets a later build make a
        // new tree.
        tree_->hide();
        tree_->deleteLater();
        tree_ = nullptr;
    }
    // Fresh rows start unmarked and the tree may be new or still show another record, so both are
    // brought up to date last.
    showMarks();
    showTree();
}

QWidget* PreflightCard::problemRow(const PreflightProblem& problem) {
    auto* row = new QWidget;
    row->setObjectName("problemRow");
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* finder = new ProblemFinder(problem);
    if (problem.element) {
        const int index = problem.element->treeIndex;
        connect(finder, &QAbstractButton::clicked, this, [this, index] { select(index); });
    }
    line->addWidget(finder, 1);
    auto* ignore = new QPushButton("Ignore");
    ignore->setObjectName("ignoreProblem");
    ignore->setToolTip(PreflightCardRules::ignoreHelp);
    // The button holds its own copy of the problem, since show() may replace the list that the
    // reference points into.
    connect(ignore, &QPushButton::clicked, this, [this, problem] { runs_.ignore(problem); });
    line->addWidget(ignore, 0, Qt::AlignTop);
    return row;
}

QWidget* PreflightCard::ignoredRow(const PreflightProblem& problem) {
    auto* row = new QWidget;
    row->setObjectName("ignoredRow");
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(boldTitle(problem, false));
    auto* text = new ElidedLabel(Qt::ElideMiddle);
    text->setObjectName("ignoredText");
    text->setFont(problem.element ? InspectorFonts::monospaced() : TextStyles::callout());
    text->setSecondary();
    text->setMaximumLines(2);
    text->setText(QString::fromStdString(problem.shortText()));
    column->addWidget(text);
    line->addLayout(column, 1);
    const auto& project = files_.project();
    // Without a project, or when mayTakeBack says no, a label takes the button's place.
    if (project && PreflightIgnoreEdits::mayTakeBack(*project, problem)) {
        auto* stop = new QPushButton("Stop Ignoring");
        stop->setObjectName("stopIgnoring");
        connect(stop, &QPushButton::clicked, this, [this, problem] { runs_.stopIgnoring(problem); });
        line->addWidget(stop, 0, Qt::AlignTop);
    } else {
        QLabel* rule = secondaryText("byRule", PreflightCardRules::byRule);
        rule->setFont(TextStyles::caption());
        rule->setWordWrap(false);
        // One unwrapped line of fixed size: the elided text beside it gives way, not this.
        rule->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        line->addWidget(rule, 0, Qt::AlignTop);
    }
    return row;
}

void PreflightCard::select(int treeIndex) {
    highlight_ = treeIndex;
    // Counts up on each click, so choosing the highlighted element again still hands the tree a
    // new number. With highlight 7 and count 2, a second click on 7 sends 7 and 3.
    ++revealRequest_;
    showMarks();
    showTree();
}

void PreflightCard::showMarks() {
    for (std::size_t at = 0; at < problemRows_.size() && at < problems_.size(); ++at)
        if (auto* finder = problemRows_[at]->findChild<ProblemFinder*>())
            finder->setMarked(PreflightCardRules::isHighlighted(problems_[at], highlight_));
}

void PreflightCard::showTree() {
    if (!tree_ || !record_) return;
    const auto url = PreflightCardRules::treeFile(*record_, files_.outputRoot());
    // The path goes with the capture time, so a later capture saved at the same path is a
    // different source. After a rebuild revealRequest_ is passed on unchanged.
    if (url) tree_->show({*url, record_->capturedAt}, {}, highlight_, revealRequest_);
}

}  // namespace veltrix::ui
