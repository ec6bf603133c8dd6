/*
 * Shows one flow's steps as a list, with banners and a tip above it and the recorder's mirror
 * beside it. The selection and the edits go through FlowEditorModel: user input calls the model,
 * and signals from the model, files and runs lead back to the methods that bring the list, the
 * mirror and the banners up to date. Selection runs both ways, so selecting_ keeps the list's echo
 * from being written back. The constructor builds both sides first, then connects, then runs the
 * same updates once for the starting state.
 */
#include "VeltrixUI/Editors/Views/FlowEditorView.h"

#include "VeltrixUI/Editors/FlowStepList.h"
#include "VeltrixUI/Editors/StepTexts.h"
#include "VeltrixUI/Editors/Views/FlowStepRow.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/Recorder/RecorderModel.h"
#include "VeltrixUI/Recorder/Views/MirrorPane.h"
#include "VeltrixUI/Recorder/Views/RecorderSplitView.h"
#include "VeltrixUI/Shell/RunRequests.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Tips.h"
#include "VeltrixUI/Support/Views/BannerStack.h"
#include "VeltrixUI/Support/Views/EmptyState.h"
#include "VeltrixUI/Support/Views/WrappedLabel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace veltrix::ui {
namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

QString joined(const std::vector<std::string>& notes) {
    QStringList lines;
    for (const auto& note : notes) lines << qt(note);
    return lines.join('\n');
}

// Each row is a FlowStepRow, drawn into the list.
class StepDelegate : public QStyledItemDelegate {
public:
    StepDelegate(FlowEditorModel& model, FlowStepList& steps, QObject* parent)
        : QStyledItemDelegate(parent), model_(model), steps_(steps) {}

    // The base class draws the row's background and selection, then a temporary FlowStepRow that
    // is never on screen is laid out and rendered over it. An index with no step keeps the base
    // drawing alone.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem plain = option;
        plain.text.clear();
        QStyledItemDelegate::paint(painter, plain, index);
        const FlowStep* step = steps_.stepAt(index.row());
        if (!step) return;
        FlowStepRow row(*step, joined(model_.runs().flowNotes(model_.flowName()).notesFor(*step)), 1, false);
        if (option.state & QStyle::State_Selected) row.showSelected(option.palette.color(QPalette::HighlightedText));
        row.setAttribute(Qt::WA_DontShowOnScreen);
        // The size and the offset below go together: 16 by 4 less, moved by 8 and 2, leaves equal
        // margins, so a 400 by 30 row draws its content in 384 by 26.
        row.resize(option.rect.size() - QSize(16, 4));
        row.ensurePolished();
        // A widget that is never shown gets no layout pass of its own; without this the children
        // would be drawn before they have their places.
        if (auto* layout = row.layout()) layout->activate();
        painter->save();
        painter->translate(option.rect.topLeft() + QPoint(8, 2));
        // DrawChildren alone leaves out the row's own window background, which would cover the
        // selection drawn above.
        row.render(painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter->restore();
    }
    // The height depends on the font alone, 30 for a font 16 high, which setUniformItemSizes
    // relies on; a width of 1 asks for no horizontal room.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {1, option.fontMetrics.height() + 14};
    }

private:
    FlowEditorModel& model_;
    FlowStepList& steps_;
};

}  // namespace

bool FlowStepListView::canPerform(EditCommand command) {
    switch (command) {
    case EditCommand::remove: return model_.selectedRow().has_value();
    case EditCommand::paste: return FlowEditorView::canPaste();
    default: return false;  // steps reach the clipboard from the mirror and the tree
    }
}

void FlowStepListView::perform(EditCommand command) {
    if (command == EditCommand::remove) {
        if (const auto row = model_.selectedRow()) model_.remove(*row);
    } else if (command == EditCommand::paste) {
        if (const auto steps = FlowEditorView::copiedSteps()) model_.paste(*steps);
    }
}

void FlowStepListView::keyPressEvent(QKeyEvent* event) {
    if (!EditCommands::takeKey(*this, event)) QListView::keyPressEvent(event);
}

namespace {

// The tip's title over its message on a raised fill, with a close button;
// 16 points in from the sides and 8 below the top.
QWidget* deepLinkTipView(std::function<void()> close) {
    auto* inset = new QWidget;
    inset->setObjectName("deepLinkTip");
    auto* margins = new QHBoxLayout(inset);
    margins->setContentsMargins(16, 8, 16, 0);
    auto* card = new QFrame;
    card->setAutoFillBackground(true);
    QPalette raised = card->palette();
    raised.setColor(QPalette::Window, color(PaletteColor::raised));
    card->setPalette(raised);
    card->setFrameShape(QFrame::StyledPanel);
    margins->addWidget(card);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 6, 10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    const TeachingMoments::Text text = TeachingMoments::text(Tip::tapFromTree);
    auto* title = new QLabel(text.title);
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    texts->addWidget(title);
    texts->addWidget(new WrappedLabel(text.message));
    row->addLayout(texts, 1);
    auto* button = new QToolButton;
    button->setObjectName("deepLinkTipClose");
    button->setAccessibleName("Close");
    button->setAutoRaise(true);
    button->setIcon(SymbolIcons::icon("xmark", color(PaletteColor::secondary), 12));
    QObject::connect(button, &QToolButton::clicked, inset, std::move(close));
    row->addWidget(button, 0, Qt::AlignTop);
    inset->setVisible(false);
    return inset;
}

}  // namespace

// Builds a fresh banner from the current offer on each call. An AsksToOpen offer gives the prompt
// whatever the steps are; one that opens a link gives its banner only while the flow still has the
// steps it would replace.
std::optional<ProjectBanner> linkBanner(FlowEditorModel& model) {
    FlowNotes& notes = model.runs().flowNotes(model.flowName());
    const auto& offer = notes.linkOffer();
    if (!offer) return std::nullopt;
    // The banner's callbacks can outlive the notes, so each checks this pointer before clearing
    // the offer.
    QPointer<FlowNotes> held(&notes);
    if (std::holds_alternative<FlowNotes::LinkOffer::AsksToOpen>(offer->value)) {
        ProjectBanner banner;
        banner.id = "link-prompt";
        banner.symbol = "info.circle.fill";
        banner.ink = PaletteColor::statusRunning;
        banner.title = "Links to this app ask \u201COpen in \u2026?\u201D first";
        banner.detail =
            "Nobody answers that in a run. If the app takes a link at launch, set links.launchArgument in "
            "project.json.";
        banner.dismiss = [held] {
            if (held) held->setLinkOffer(std::nullopt);
        };
        return banner;
    }
    const auto& opens = std::get<FlowNotes::LinkOffer::Opens>(offer->value);
    // The offer was worked out for a certain list of steps. After an edit to them it stays held
    // but gives no banner, so Use Link is not offered over newer steps, and it applies again if
    // the steps return to what they were.
    if (opens.replacing != model.steps()) return std::nullopt;
    ProjectBanner banner;
    banner.id = "link-offer";
    banner.symbol = "link";
    banner.ink = PaletteColor::statusRunning;
    banner.tint = PaletteColor::treeMatchTint;
    banner.title =
        qt(opens.link) + (opens.wholeWay ? " opens this screen directly" : " opens the screen before the last tap");
    banner.detail = opens.wholeWay ? "Deep links are steadier than taps, and work in every language."
                                   : "The link can replace the taps before it. The last tap stays: this screen has no "
                                     "link of its own.";
    // Its lifetime stands for that of the files store: owner is a plain pointer and is used only
    // while alive is set.
    QPointer<FilesEvents> alive(&model.files().events());
    FilesStore* owner = &model.files();
    const std::string flow = model.flowName();
    BannerAction use{.title = "Use Link", .prominent = true};
    // opens refers into the offer, which is cleared below and may be replaced before the click, so
    // the steps are captured by copy.
    use.perform = [alive, owner, held, flow, steps = opens.steps] {
        if (!alive) return;
        owner->edit("Use Link", [&] {
            std::optional<Project> project = owner->project();
            if (!project) return;
            project->flows[flow] = steps;
            owner->setProject(std::move(project));
        });
        if (held) held->setLinkOffer(std::nullopt);
    };
    BannerAction keep{.title = "Keep Taps"};
    keep.perform = [held] {
        if (held) held->setLinkOffer(std::nullopt);
    };
    banner.actions = {use, keep};
    return banner;
}

std::optional<std::vector<FlowStep>> FlowEditorView::copiedSteps() {
    return StepTexts::steps({Desktop::shared().copiedText().toStdString()});
}

bool FlowEditorView::canPaste() { return copiedSteps().has_value(); }

FlowEditorView::FlowEditorView(FlowEditorModel& model, RunRequests& runs, QWidget* parent)
    : QWidget(parent), model_(model), runs_(runs) {
    setObjectName("flowEditor");

    // The order matters: these two builders set the list, steps, empty state, banners and mirror
    // slot that the splitter, the connections and the first updates below use.
    QWidget* stepsSide = buildStepsSide();
    buildMirrorSlot();
    split_ = new RecorderSplitView(stepsSide, mirrorSlot_, qt(model.files().folder().string()) + " recorder");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(split_, 1);

    // The selection, not the current row: focus alone makes a row current.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // selectInList is changing the selection itself; without this check the model would be
        // written from its own change, and a selected step with no row yet would lose its
        // selection.
        if (selecting_) return;
        const QModelIndexList chosen = list_->selectionModel()->selectedRows();
        model_.setSelection(chosen.isEmpty() ? std::nullopt : std::optional<QUuid>(steps_->idAt(chosen.front().row())));
    });
    connect(&model, &FlowEditorModel::selectedRowChanged, this, &FlowEditorView::followSelection);
    // The pending selection goes first: once the new rows exist it can become the selected one,
    // and selectInList then shows it.
    connect(steps_, &FlowStepList::idsChanged, this, [this] {
        model_.applyPendingSelection();
        selectInList();
        empty_->setVisible(steps_->rowCount() == 0);
    });
    connect(&model, &FlowEditorModel::wantsFocusChanged, this, [this] {
        if (!model_.wantsFocus()) return;
        model_.setWantsFocus(false);
        list_->setFocus();
    });
    connect(&model.files().events(), &FilesEvents::workingChanged, this, [this] {
        refreshBanner();
        // The delegate reads steps and notes while painting, so a repaint is enough to show a
        // change that leaves the ids as they were.
        list_->viewport()->update();
    });
    connect(&model.runs().flowNotes(model.flowName()), &FlowNotes::linkOfferChanged, this,
            &FlowEditorView::refreshBanner);
    connect(&model.runs().flowNotes(model.flowName()), &FlowNotes::notesChanged, list_->viewport(),
            qOverload<>(&QWidget::update));
    connect(&model.runs().events(), &RunsEvents::recorderChanged, this, &FlowEditorView::followRecorder);
    empty_->setVisible(steps_->rowCount() == 0);
    selectInList();
    followRecorder();
    refreshBanner();
    if (model.wantsFocus()) {
        model.setWantsFocus(false);
        list_->setFocus();
    }
}

// The banners, the tip and the step list with its empty state, its row
// menu and the shortcuts that move the selected step.
QWidget* FlowEditorView::buildStepsSide() {
    auto* stepsSide = new QWidget;
    auto* column = new QVBoxLayout(stepsSide);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    banners_ = new BannerStack;
    banners_->setObjectName("flowBanners");
    column->addWidget(banners_);
    tip_ = deepLinkTipView([this] {
        // Marked first, since refreshBanner asks shouldShow and would otherwise leave the tip up.
        TeachingMoments::markShown(Tip::tapFromTree);
        refreshBanner();
    });
    column->addWidget(tip_);
    steps_ = new FlowStepList(model_, this);
    list_ = new FlowStepListView(model_);
    list_->setObjectName("flowSteps");
    list_->setModel(steps_);
    list_->setItemDelegate(new StepDelegate(model_, *steps_, list_));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setUniformItemSizes(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = list_->indexAt(at);
        if (!index.isValid()) return;
        // The menu is bound to the step's id, not its row, so its commands still mean the same
        // step if the rows move while it is open. popup returns at once; the menu deletes itself
        // on closing.
        QMenu* menu = rowMenu(steps_->idAt(index.row()));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(list_->viewport()->mapToGlobal(at));
    });
    column->addWidget(list_, 1);
    // It is a child of the viewport and not in the layout, so it lies over the empty list; mouse
    // events pass through to the list below it.
    empty_ = new EmptyState("arrow.triangle.turn.up.right.diamond", "No Steps", list_->viewport());
    empty_->setDescription("Add a step to say how this screen is reached.");
    empty_->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (const auto& [key, by, name] :
         {std::tuple{Qt::Key_Up, -1, "Move Up"}, std::tuple{Qt::Key_Down, 1, "Move Down"}}) {
        auto* move = new QAction(name, this);
        move->setShortcut(QKeySequence(Qt::ALT | Qt::CTRL | key));
        // The action belongs to the steps side, so the keys work while focus is inside it and not
        // while it is in the mirror.
        move->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(move, &QAction::triggered, this, [this, by = by] {
            if (const auto row = model_.selectedRow()) model_.move(*row, by);
        });
        stepsSide->addAction(move);
    }
    return stepsSide;
}

// Where the recorder's mirror goes, on the stage colour until one is there.
void FlowEditorView::buildMirrorSlot() {
    mirrorSlot_ = new QStackedWidget;
    mirrorSlot_->setObjectName("mirrorSlot");
    mirrorSlot_->setAutoFillBackground(true);
    QPalette stage = mirrorSlot_->palette();
    stage.setColor(QPalette::Window, color(PaletteColor::stage));
    mirrorSlot_->setPalette(stage);
    // This blank page stays at index 0 for good; followRecorder replaces only what comes after it.
    mirrorSlot_->addWidget(new QWidget);
}

// Brings the list in line with the model. A selected step that has no row yet clears the list but
// leaves the model's choice as it is.
void FlowEditorView::selectInList() {
    selecting_ = true;
    const QModelIndex index = model_.selectedRow() ? steps_->indexOf(*model_.selectedRow()) : QModelIndex();
    if (index.isValid()) {
        list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        list_->scrollTo(index);
    } else {
        list_->selectionModel()->clear();
    }
    selecting_ = false;
}

void FlowEditorView::followSelection() {
    selectInList();
    // A row chosen from outside the list takes the keyboard there.
    if (model_.selectedRow() && !list_->hasFocus()) list_->setFocus();
}

// Drops any earlier pane and makes a new one when this flow is recorded, so a pane is not carried
// over from one recorder to the next. deleteLater lets the old pane finish an event it may still
// be handling.
void FlowEditorView::followRecorder() {
    const bool here = model_.isRecorded();
    while (mirrorSlot_->count() > 1) {
        QWidget* old = mirrorSlot_->widget(1);
        mirrorSlot_->removeWidget(old);
        old->deleteLater();
    }
    if (here) {
        // This relies on isRecorded being true only while the runs store holds a recorder.
        RecorderModel& recorder = *model_.runs().recorder();
        mirrorSlot_->setCurrentIndex(mirrorSlot_->addWidget(new MirrorPane(recorder)));
    } else {
        mirrorSlot_->setCurrentIndex(0);
    }
    split_->setMirrorShown(here);
}

// Enabled states are worked out once, as the menu is built, so a new menu is needed for each
// opening. Testing and recording appear only when the model has a test cell.
QMenu* FlowEditorView::rowMenu(const QUuid& id) {
    auto* menu = new QMenu(this);
    menu->setObjectName("flowRowMenu");
    const auto& recorder = model_.runs().recorder();
    if (model_.testCell()) {
        const bool invalid = model_.files().project() && !model_.files().project()->validate().empty();
        QAction* test = menu->addAction("Test Up to Here", this, [this, id] { model_.test(id); });
        test->setEnabled(!model_.runs().isAnyRunActive() && !recorder && !invalid);
        QAction* record =
            menu->addAction("Record from Here", this, [this, id] { runs_.record(model_.flowName(), id); });
        // While this very flow is recorded the running recorder decides; otherwise the run
        // requests say whether a recording may start.
        if (model_.isRecorded())
            record->setEnabled(recorder->takesInput());
        else
            record->setEnabled(!runs_.recordBlocked(model_.flowName()));
        menu->addSeparator();
    }
    menu->addAction("Duplicate", this, [this, id] { model_.duplicate(id); });
    menu->addAction("Delete", this, [this, id] { model_.remove(id); });
    menu->addSeparator();
    menu->addAction("Move Up", this, [this, id] { model_.move(id, -1); });
    menu->addAction("Move Down", this, [this, id] { model_.move(id, 1); });
    return menu;
}

void FlowEditorView::refreshBanner() {
    std::vector<ProjectBanner> banners;
    if (auto banner = linkBanner(model_)) banners.push_back(std::move(*banner));
    const bool offered = !banners.empty();
    banners_->setBanners(std::move(banners), qt(model_.flowName()));
    // The tip never shows beside the link banner; once closed it stays closed.
    const auto& project = model_.files().project();
    // The checks run left to right, so the project is known to exist before it is dereferenced.
    tip_->setVisible(!offered && project && TeachingMoments::shouldShow(Tip::tapFromTree) &&
                     TeachingMoments::lacksDeepLink(model_.flowName(), *project));
}

}  // namespace veltrix::ui
