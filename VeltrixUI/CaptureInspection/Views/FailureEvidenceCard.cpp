/*
 * Builds the evidence card anew from a capture's record: show() asks FailureEvidence what the
 * record has to tell and passes on to one of three builders, or hides the card when there is
 * nothing. The builders read record_, so it is stored before they run. The mark, the search text
 * and the tree view are in place before showTree() hands them on. A click on a row goes to
 * select(), which moves the mark and calls showTree() again without rebuilding the card.
 */
#include "VeltrixUI/CaptureInspection/Views/FailureEvidenceCard.h"

#include "VeltrixKit/Records/ClosestMatch.h"
#include "VeltrixUI/CaptureInspection/CaptureReport.h"
#include "VeltrixUI/CaptureInspection/FailureEvidence.h"
#include "VeltrixUI/CaptureInspection/Views/AccessibilityTreeView.h"
#include "VeltrixUI/Editors/Views/FlowStepRow.h"
#include "VeltrixUI/Inspector/Views/InspectorFonts.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Tips.h"
#include "VeltrixUI/Support/Views/ArrowBubble.h"
#include "VeltrixUI/Support/Views/Divider.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrix::ui {

namespace {

// The tip's bubble, with an arrow on its bottom edge pointing down at the
// tree it speaks of.
class TipBubble : public QFrame {
public:
    static constexpr int arrow = 7;

    // The bottom margin keeps a layout's contents out of the 7 pixels the arrow takes.
    TipBubble() { setContentsMargins(0, 0, 0, arrow); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 24 is capped at half the width for a narrow bubble: 40 wide gives 20, 200 wide gives
        // 24.
        const QPainterPath shape = arrowBubble(QRectF(rect()), 8, arrow, std::min(24.0, width() / 2.0));
        painter.setPen(QPen(color(PaletteColor::tileEdge), 1));
        painter.setBrush(color(PaletteColor::raised));
        painter.drawPath(shape);
    }
};

}  // namespace

// ---- A closest element

ClosestMatchRow::ClosestMatchRow(const QString& line, const QString& explanation, QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName("closestMatchRow");
    setAccessibleName(line);
    setAccessibleDescription("Finds it in the accessibility tree");
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    content_ = new QWidget(this);
    // The labels cover the button, so mouse events pass through them and a click anywhere in the
    // row reaches the button itself.
    content_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    auto* icon = new QLabel;
    icon->setPixmap(SymbolIcons::icon("magnifyingglass", color(PaletteColor::secondary), 14).pixmap(14, 14));
    icon->setFixedWidth(18);
    auto* title = new ElidedLabel(Qt::ElideMiddle);
    title->setObjectName("closestMatchLine");
    title->setFont(InspectorFonts::monospaced());
    title->setMaximumLines(2);
    title->setText(line);
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(title, 1);
    column->addLayout(top);
    QLabel* why = secondaryText("closestMatchExplanation", explanation);
    // Lines the explanation up with the text above: 18 for the symbol's column and 6 for the
    // spacing make 24.
    why->setContentsMargins(24, 0, 0, 0);
    column->addWidget(why);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(content_);
}

// Only the outer layout's margins change, so the content moves in by 4 on each side and the tint
// shows around it.
void ClosestMatchRow::setTinted(bool tinted) {
    tinted_ = tinted;
    layout()->setContentsMargins(tinted ? QMargins(4, 4, 4, 4) : QMargins());
    update();
}

QSize ClosestMatchRow::sizeHint() const { return layout()->sizeHint(); }
QSize ClosestMatchRow::minimumSizeHint() const { return layout()->minimumSize(); }

void ClosestMatchRow::paintEvent(QPaintEvent*) {
    if (!tinted_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(path,
                     color(PaletteColor::treeMatchTint, currentAppearance(), palette().color(QPalette::Highlight)));
}

// ---- The card

FailureEvidenceCard::FailureEvidenceCard(WindowState& model, FilesStore& files, Cell cell, QWidget* parent)
    : EvidenceFrame(parent), model_(model), files_(files), cell_(std::move(cell)) {
    setObjectName("failureEvidence");
}

// Empties the column for the next build. takeAt() hands over the layout item but not the widget,
// so each is freed separately; the widget is hidden at once and deleted later, when control is
// back in the event loop. The pointers into the old content are dropped here too, so nothing
// reaches a widget that is on its way out.
void FailureEvidenceCard::clear() {
    while (QLayoutItem* item = items()->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    tree_ = nullptr;
    rows_.clear();
    tip_ = nullptr;
}

void FailureEvidenceCard::show(const CellRecord& record) {
    if (record_ && *record_ == record) return;
    // A new capture starts on its own first closest element.
    const bool newCapture = !record_ || record_->capturedAt != record.capturedAt;
    record_ = record;
    clear();
    const auto content = FailureEvidence::content(cell_, record, files_.outputRoot());
    // Nothing matches none of the branches below, so the card stays hidden with an empty column
    // and isEmpty() says so.
    empty_ = std::holds_alternative<FailureEvidence::Nothing>(content);
    setVisible(!empty_);
    if (const auto* wait = std::get_if<FailureEvidence::Wait>(&content)) {
        // The same capture with a changed record keeps its mark, also one set by a click; only a
        // new capture gets the default one.
        if (newCapture) highlight_ = FailureEvidence::firstHighlight(wait->failure);
        buildWait(wait->failure);
    } else if (std::holds_alternative<FailureEvidence::SignIn>(content)) {
        buildSignIn();
    } else if (std::holds_alternative<FailureEvidence::OnScreen>(content)) {
        buildOnScreen();
    }
}

void FailureEvidenceCard::buildWait(const ElementWaitFailure& failure) {
    items()->addWidget(new EvidenceLabel(QString::fromStdString(FailureEvidence::waitHeading(failure)),
                                         QString("xmark.octagon.fill"), PaletteColor::statusFailed));
    auto* step = new QWidget;
    auto* stepRow = new QHBoxLayout(step);
    stepRow->setContentsMargins(0, 0, 0, 0);
    stepRow->setSpacing(8);
    stepRow->addWidget(new FlowStepRow(failure.flowStep(), {}, 3, false), 1);
    stepRow->addSpacing(4);
    QLabel* waited = secondaryText("waitedTime", QString::fromStdString(FailureEvidence::waitedTime(failure)));
    waited->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    stepRow->addWidget(waited, 0, Qt::AlignTop);
    items()->addWidget(step);
    items()->addWidget(new EvidenceLabel(QString::fromStdString(FailureEvidence::matchesHeading(failure)), std::nullopt,
                                         std::nullopt));
    if (failure.closest.empty()) {
        items()->addWidget(secondaryText("nothingClose", "Nothing on screen comes close."));
    } else {
        auto* rows = new QWidget;
        auto* column = new QVBoxLayout(rows);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        for (const ClosestMatch& match : failure.closest) {
            auto* row = new ClosestMatchRow(QString::fromStdString(FailureEvidence::matchLine(match)),
                                            QString::fromStdString(match.explanation()));
            // Copied out, as the click comes long after the loop's reference to the match is gone.
            // select() marks the element of the saved tree with this index.
            const int index = match.treeIndex;
            connect(row, &QAbstractButton::clicked, this, [this, index] { select(index); });
            column->addWidget(row);
            rows_.push_back(row);
        }
        items()->addWidget(rows);
        // The list of matches isn't empty here, so rows_.front() exists to be tinted with the tip.
        // The tip counts as shown as soon as it is built, whether or not it is ever closed. It
        // goes in before the tree, so its arrow points down at it.
        if (TeachingMoments::shouldShow(Tip::copyAsStep)) {
            TeachingMoments::markShown(Tip::copyAsStep);
            tip_ = new TipBubble;
            tip_->setObjectName("copyAsStepTip");
            auto* tipRow = new QHBoxLayout(tip_);
            tipRow->setContentsMargins(8, 6, 4, 6);
            auto* text = new QLabel(TeachingMoments::text(Tip::copyAsStep).title);
            text->setWordWrap(true);
            text->setFont(TextStyles::callout());
            auto* close = new QToolButton;
            close->setObjectName("copyAsStepTipClose");
            close->setAccessibleName("Close");
            close->setAutoRaise(true);
            close->setIcon(SymbolIcons::icon("xmark", color(PaletteColor::secondary), 12));
            tipRow->addWidget(text, 1);
            tipRow->addWidget(close, 0, Qt::AlignTop);
            connect(close, &QToolButton::clicked, this, &FailureEvidenceCard::dismissTip);
            items()->addWidget(tip_);
            rows_.front()->setTinted(true);
        }
    }
    initialSearch_ = FailureEvidence::initialSearch(failure);
    // Without a saved tree, tree_ stays null and a line of text takes its place. The rows above
    // can still be clicked then: select() moves the mark and showTree() returns early.
    if (FailureEvidence::treeFile(*record_, files_.outputRoot())) {
        tree_ = new AccessibilityTreeView;
        items()->addWidget(tree_);
        showTree();
    } else {
        items()->addWidget(secondaryText("screenUnread", "The screen couldn't be read at that moment."));
    }
}

void FailureEvidenceCard::buildSignIn() {
    items()->addWidget(new EvidenceLabel("Found a Sign-In Screen", QString("person.crop.circle.badge.xmark"),
                                         PaletteColor::statusSkipped));
    // Relies on sign-in content being given only for a record with signedOut set.
    const SignedOutEvidence& evidence = *record_->signedOut;
    if (const auto line = FailureEvidence::secureFieldLine(evidence)) {
        auto* field = new QWidget;
        auto* row = new QHBoxLayout(field);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto* icon = new QLabel;
        icon->setPixmap(SymbolIcons::icon("lock", color(PaletteColor::secondary), 14).pixmap(14, 14));
        auto* text = new ElidedLabel(Qt::ElideMiddle);
        text->setObjectName("secureFieldLine");
        text->setFont(InspectorFonts::monospaced());
        text->setMaximumLines(2);
        text->setSelectable();
        text->setText(QString::fromStdString(*line));
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        items()->addWidget(field);
    }
    // Marks the secure field. No field, or a field without an index in the tree, leaves nothing
    // marked; the assignment also clears a mark left from an earlier capture.
    highlight_ = evidence.secureField ? evidence.secureField->treeIndex : std::nullopt;
    revealRequest_ = 0;
    initialSearch_.clear();
    if (FailureEvidence::treeFile(*record_, files_.outputRoot())) {
        tree_ = new AccessibilityTreeView;
        items()->addWidget(tree_);
        showTree();
    }
    items()->addWidget(
        secondaryText("signInHint", "If this is the screen you meant to capture, add a Wait For for it to the flow."));
    if (const auto note = SignOutCardNotes(*record_).note) {
        auto* divider = new Divider;
        divider->setObjectName("signInDivider");
        items()->addWidget(divider);
        QLabel* text = secondaryText("clockNote", QString::fromStdString(*note));
        // Puts the card's own palette over the secondary colour, so the note reads in the normal
        // text colour.
        text->setPalette(palette());
        items()->addWidget(text);
        if (record_->profile) {
            auto* settings = new QPushButton("Clock Settings\u2026");
            settings->setObjectName("clockSettings");
            const std::string profile = *record_->profile;
            connect(settings, &QPushButton::clicked, this,
                    [this, profile] { model_.setRoute(ContentRoute::profile(profile)); });
            items()->addWidget(settings, 0, Qt::AlignLeft);
        }
    }
}

// Resets the mark, the reveal count and the search text before the new tree is shown, so nothing
// carries over from the evidence shown before.
void FailureEvidenceCard::buildOnScreen() {
    items()->addWidget(new EvidenceLabel("On Screen", std::nullopt, std::nullopt));
    highlight_.reset();
    revealRequest_ = 0;
    initialSearch_.clear();
    tree_ = new AccessibilityTreeView;
    items()->addWidget(tree_);
    showTree();
}

void FailureEvidenceCard::select(int treeIndex) {
    highlight_ = treeIndex;
    // The count makes a repeated click a new request: two clicks on element 12 pass 12 with, say,
    // 1 and then 2, so the tree can tell them apart and reveal it again.
    ++revealRequest_;
    showTree();
}

// The one place that fills the tree. What it shows comes from the card's fields, so a caller
// changes those first and then calls this.
void FailureEvidenceCard::showTree() {
    if (!tree_ || !record_) return;
    const auto url = FailureEvidence::treeFile(*record_, files_.outputRoot());
    if (!url) return;
    tree_->show({*url, record_->capturedAt}, initialSearch_, highlight_, revealRequest_);
}

// Hides the tip and takes the tint off the first row. The bubble stays in the column until the
// next clear(), so tip_ remains valid and a second call changes nothing.
void FailureEvidenceCard::dismissTip() {
    if (!tip_) return;
    tip_->hide();
    if (!rows_.empty()) rows_.front()->setTinted(false);
}

}  // namespace veltrix::ui
