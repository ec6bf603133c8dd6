/*
 * Builds the sidebar and keeps its selection, open sections and rename field in step with the
 * window's state. A click sets the route, and a changed route comes back to select its row and
 * open its section. The flag following_ is raised while the view itself changes the list, so that
 * such changes are not read as the user's. When the model has applied new rows, the sections,
 * selection, rename field and spinners are brought up to date in that order. A pending deletion
 * held by ItemCommands is shown as a single alert, and its answer goes back there.
 */
#include "VeltrixUI/ProjectWindow/Views/SidebarView.h"

#include "VeltrixUI/Editors/FlowEditorModel.h"
#include "VeltrixUI/Editors/Views/FlowEditorView.h"
#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectWindow/SidebarListModel.h"
#include "VeltrixUI/ProjectWindow/SidebarRowMenu.h"
#include "VeltrixUI/ProjectWindow/Views/SidebarDelegate.h"
#include "VeltrixUI/ProjectWindow/WindowAlert.h"
#include "VeltrixUI/Shell/EditorModels.h"
#include "VeltrixUI/Shell/ItemCommands.h"
#include "VeltrixUI/Shell/MenuState.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Support/EditCommands.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/ReduceMotion.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/AlertBox.h"
#include "VeltrixUI/Support/Views/StillScrollBarStyle.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace veltrix::ui {
namespace {

// A section's title with its "+", which shows only while the pointer is over
// the header yet stays clickable and visible to assistive tools.
class SidebarSectionHeader : public QWidget {
public:
    SidebarSectionHeader(const SidebarSectionRows& section, WindowState& state, FilesStore& files,
                         WindowCommands& commands, QWidget* parent)
        : QWidget(parent) {
        setObjectName("sidebarHeader:" + section.title);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(2, 0, 4, 0);
        auto* title = new QLabel(section.title);
        title->setFont(TextStyles::sized(12, QFont::Bold));
        QPalette secondary = title->palette();
        secondary.setColor(QPalette::WindowText, color(PaletteColor::secondary));
        title->setPalette(secondary);
        row->addWidget(title);
        row->addSpacing(8);
        row->addStretch(1);
        // A section that can't be added to ends here, with add_ and opacity_ left null; the
        // pointer handlers check for that.
        if (!section.addKind) return;
        const EditableKind kind = *section.addKind;
        add_ = new QToolButton;
        add_->setObjectName("sidebarAdd:" + section.title);
        add_->setAutoRaise(true);
        // Hidden until the pointer comes, so out of the Tab chain: the keyboard
        // adds through the File menu.
        add_->setFocusPolicy(Qt::NoFocus);
        add_->setIcon(SymbolIcons::icon("plus", palette().color(QPalette::WindowText), 12));
        add_->setToolTip(SidebarRows::addTitle(kind));
        add_->setAccessibleName(SidebarRows::addTitle(kind));
        // Opacity instead of hide() also keeps the button's place in the layout, so the header
        // doesn't shift as the pointer comes and goes.
        opacity_ = new QGraphicsOpacityEffect(add_);
        opacity_->setOpacity(0);
        add_->setGraphicsEffect(opacity_);
        row->addWidget(add_);
        connect(add_, &QToolButton::clicked, this, [&commands, kind] { commands.add(kind); });
        const auto enable = [this, &state] { add_->setEnabled(state.hasColumns()); };
        connect(&files.events(), &FilesEvents::workingChanged, add_, enable);
        connect(&files.events(), &FilesEvents::loadErrorChanged, add_, enable);
        // The signals tell of later changes only, so the first state is set by hand.
        enable();
    }

protected:
    void enterEvent(QEnterEvent* event) override {
        if (opacity_) opacity_->setOpacity(1);
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        if (opacity_) opacity_->setOpacity(0);
        QWidget::leaveEvent(event);
    }

private:
    QToolButton* add_ = nullptr;
    QGraphicsOpacityEffect* opacity_ = nullptr;
};

}  // namespace

// The list: Return opens the rename of the selected item, Delete asks to
// delete it, Paste puts copied steps into the selected flow; other keys
// behave as in any tree.
class SidebarList : public QTreeView, public EditCommandTarget {
public:
    SidebarList(WindowState& state, ProjectStore& store, ItemCommands& items, EditorModels& editors, QWidget* parent)
        : QTreeView(parent), state_(state), store_(store), items_(items), editors_(editors) {}

    bool canPerform(EditCommand command) override {
        switch (command) {
        case EditCommand::remove: return editable().has_value();
        // Needs both a flow to paste into and copied steps.
        case EditCommand::paste: return editors_.sidebarPasteTarget() && FlowEditorView::canPaste();
        default: return false;
        }
    }
    // Checks its conditions again instead of relying on an earlier canPerform, and does nothing if
    // they no longer hold.
    void perform(EditCommand command) override {
        if (command == EditCommand::remove) {
            if (const auto item = editable()) {
                const auto& [kind, name] = *item;
                // Only files the request. SidebarView::askDeletion then shows the alert, and the
                // item is deleted after its confirmation.
                items_.setPendingDeletion(PendingDeletion{kind, name, store_.deletion(kind, name)});
            }
        } else if (command == EditCommand::paste) {
            FlowEditorModel* target = editors_.sidebarPasteTarget();
            const auto steps = FlowEditorView::copiedSteps();
            if (target && steps) target->paste(*steps);
        }
    }

protected:
    // The order matters: Return first tries the rename, then the edit commands get the key, and a
    // Return nobody took is ignored so that it goes to the parent instead of activating a row in
    // the tree.
    void keyPressEvent(QKeyEvent* event) override {
        const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (isReturn && editable() && !state_.renaming()) {
            // editable() has a value only when there is a route, so the dereference holds.
            state_.setRenaming(*state_.route());
            event->accept();
            return;
        }
        if (EditCommands::takeKey(*this, event)) return;
        if (isReturn) {
            event->ignore();  // passed on
            return;
        }
        QTreeView::keyPressEvent(event);
    }

private:
    // The item the commands act on comes from the window's route, not from the list's selection.
    // Empty without a route or when the route is no editable item.
    std::optional<std::pair<EditableKind, std::string>> editable() const {
        const auto& route = state_.route();
        return route ? EditableKinds::editable(*route) : std::nullopt;
    }

    WindowState& state_;
    ProjectStore& store_;
    ItemCommands& items_;
    EditorModels& editors_;
};

SidebarView::SidebarView(WindowState& state, ProjectStore& store, ItemCommands& items, EditorModels& editors,
                         CaptureShowing& captures, RunRequests& runs, WindowCommands& commands, QWidget* parent)
    : QWidget(parent),
      state_(state),
      store_(store),
      items_(items),
      captures_(captures),
      runs_(runs),
      commands_(commands),
      rows_(std::make_unique<SidebarListModel>()),
      expanded_(SidebarSections::expandedByDefault()) {
    setObjectName("sidebar");
    setMinimumWidth(200);
    setMaximumWidth(320);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    list_ = new SidebarList(state_, store_, items_, editors, this);
    list_->setObjectName("sidebarList");
    list_->setAccessibleName("Sidebar");
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(true);
    list_->setIndentation(14);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Clicks and keys never open an editor by themselves; followRenaming opens it once the state
    // says so.
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setExpandsOnDoubleClick(false);
    list_->setDragEnabled(false);
    list_->setAcceptDrops(false);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Has to come before the selectionModel() connection below, since setting a model gives the
    // view a new selection model.
    list_->setModel(rows_.get());
    // Its bar repaints with every route; see StillScrollBarStyle.
    auto* bars = new StillScrollBarStyle;
    // setStyle doesn't take ownership, so the view owns the style shared by both bars.
    bars->setParent(this);
    list_->verticalScrollBar()->setStyle(bars);
    list_->horizontalScrollBar()->setStyle(bars);
    // The callback gives the keys back to the list when a rename is done.
    delegate_ = new SidebarDelegate(
        state_, items_, *rows_, [this] { list_->setFocus(Qt::OtherFocusReason); }, this);
    list_->setItemDelegate(delegate_);
    column->addWidget(list_);

    spinner_ = new QTimer(this);
    // With 12 phases to a turn, a spinner goes round in 12 × 80 = 960 ms.
    spinner_->setInterval(80);
    connect(spinner_, &QTimer::timeout, this, &SidebarView::animateSpinners);
    connect(&ReduceMotion::shared(), &ReduceMotion::changed, this, &SidebarView::turnSpinners);

    // Raised until rowsChanged lowers it, so a selection lost or a section closed by the update
    // itself doesn't change the route or the kept sections.
    connect(rows_.get(), &SidebarListModel::applying, this, [this] { following_ = true; });
    connect(rows_.get(), &SidebarListModel::applied, this, &SidebarView::rowsChanged);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &SidebarView::userSelected);
    connect(list_, &QTreeView::expanded, this, [this](const QModelIndex& index) { sectionToggled(index, true); });
    connect(list_, &QTreeView::collapsed, this, [this](const QModelIndex& index) { sectionToggled(index, false); });
    connect(list_, &QWidget::customContextMenuRequested, this, &SidebarView::showRowMenu);
    connect(&state_, &WindowState::routeChanged, this, &SidebarView::followRoute);
    connect(&state_, &WindowState::renamingChanged, this, [this] {
        // While a rename is under way a click in the list leaves the field its focus.
        list_->setFocusPolicy(state_.renaming() ? Qt::TabFocus : Qt::StrongFocus);
    });
    connect(&items_.itemEvents(), &ItemEvents::pendingDeletionChanged, this, &SidebarView::askDeletion);

    // The headers are set here and not in rowsChanged, so they last only as long as the section
    // rows do: a model reset would drop them. The sections must already be in the model before
    // follow() brings their rows.
    placeHeaders();
    rows_->follow(state_, store_);
    applyExpanded();
    // The route may have been set before the connections were made, so it is followed once by
    // hand.
    followRoute();
}

// Going away takes the focus from the field, which would otherwise count as the user leaving it.
SidebarView::~SidebarView() {
    // The editor's field must not commit while the list goes.
    if (auto* field = list_->findChild<SidebarRenameField*>()) field->leave();
}

QTreeView* SidebarView::list() const { return list_; }

QSize SidebarView::sizeHint() const { return {232, QWidget::sizeHint().height()}; }

// An unchanged set does nothing, so a listener that writes the value back causes no loop.
void SidebarView::setExpanded(std::set<SidebarSection> sections) {
    if (sections == expanded_) return;
    expanded_ = std::move(sections);
    applyExpanded();
    emit expandedChanged();
}

void SidebarView::placeHeaders() {
    // The view owns a widget set on an index and deletes it with that index.
    for (const auto& section : rows_->sections())
        list_->setIndexWidget(rows_->sectionIndex(section.section),
                              new SidebarSectionHeader(section, state_, filesOf(store_), commands_, list_->viewport()));
}

// setExpanded fires the expanded and collapsed signals, which sectionToggled must ignore here. The
// flag ends up false whatever it was before, so a caller that needs it raised has to raise it
// afterwards, as followRoute does.
void SidebarView::applyExpanded() {
    following_ = true;
    for (SidebarSection section : SidebarSections::allCases)
        list_->setExpanded(rows_->sectionIndex(section), expanded_.contains(section));
    following_ = false;
}

void SidebarView::sectionToggled(const QModelIndex& index, bool open) {
    // Takes only the user's toggles of top-level rows, which are the sections.
    if (following_ || !index.isValid() || index.parent().isValid()) return;
    // The row number serves as the index into allCases, so the model has to keep its sections in
    // that same order.
    const SidebarSection section = SidebarSections::allCases[static_cast<std::size_t>(index.row())];
    auto sections = expanded_;
    if (open)
        sections.insert(section);
    else
        sections.erase(section);
    if (sections == expanded_) return;
    // The list already shows the toggle, so the set is just recorded and announced, without
    // applyExpanded.
    expanded_ = std::move(sections);
    emit expandedChanged();
}

// Runs after each applied update. The flag goes down first; followRoute comes after applyExpanded
// because it may open one more section.
void SidebarView::rowsChanged() {
    following_ = false;
    applyExpanded();
    followRoute();
    followRenaming();
    turnSpinners();
}

void SidebarView::turnSpinners() {
    bool anyRunning = false;
    // Looks only at the first section, which animateSpinners likewise takes to be the sets.
    for (const auto& row : rows_->sections().front().rows) anyRunning = anyRunning || row.badge.running;
    // Under reduced motion a running set's spinner stands still.
    if (anyRunning && !ReduceMotion::isOn()) {
        // Starting an active timer would begin its interval anew, and frequent row updates could
        // then hold back the next turn.
        if (!spinner_->isActive()) spinner_->start();
    } else {
        spinner_->stop();
    }
}

bool SidebarView::spinnersTurning() const { return spinner_->isActive(); }

// Brings the list to the window's route. It opens the route's section when closed but closes none,
// and a route without a row, like no route at all, clears the selection.
void SidebarView::followRoute() {
    const auto& route = state_.route();
    if (route) {
        // The chosen or newly added item is in an open section.
        const SidebarSection section = SidebarSections::of(*route);
        if (!expanded_.contains(section)) {
            auto sections = expanded_;
            sections.insert(section);
            setExpanded(std::move(sections));
        }
    }
    const QModelIndex index = route ? rows_->indexOf(*route) : QModelIndex();
    auto* selection = list_->selectionModel();
    // Stops when the selection is already right, which is the usual case after the user's own
    // click. This also spares the scrollTo below, so row updates don't pull the list back from
    // where the user scrolled.
    if (index.isValid() ? selection->isSelected(index) && selection->selectedIndexes().size() == 1
                        : !selection->hasSelection())
        return;
    following_ = true;
    if (index.isValid()) {
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        list_->scrollTo(index);
    } else {
        selection->clearSelection();
    }
    following_ = false;
}

// Closes the fields of ended renames, then opens one for the row now in rename. Calling it again
// with the right field open changes nothing.
void SidebarView::followRenaming() {
    // One field at most: the row whose route is in rename.
    const auto& renaming = state_.renaming();
    const QModelIndex wanted = renaming ? rows_->indexOf(*renaming) : QModelIndex();
    for (auto* field : list_->viewport()->findChildren<SidebarRenameField*>(Qt::FindDirectChildrenOnly)) {
        bool keep = false;
        if (wanted.isValid()) keep = list_->indexWidget(wanted) == field;
        if (keep) continue;
        // Told to leave before the editor is closed below: closing takes the focus away, which
        // would otherwise commit the draft.
        field->leave();
    }
    for (const auto& section : rows_->sections()) {
        const QModelIndex parent = rows_->sectionIndex(section.section);
        for (int i = 0; i < static_cast<int>(section.rows.size()); ++i) {
            const QModelIndex index = rows_->index(i, 0, parent);
            if (index != wanted && list_->isPersistentEditorOpen(index)) list_->closePersistentEditor(index);
        }
    }
    // The state may name the route before the model has marked its row; then nothing opens until
    // the next applied update calls this again. A field already open is left alone, so the typed
    // draft survives.
    if (!wanted.isValid() || !rows_->row(wanted)->renaming || list_->isPersistentEditorOpen(wanted)) return;
    list_->scrollTo(wanted);
    // Has the delegate create the field. It creates none for a row without a kind, hence the null
    // check that follows.
    list_->openPersistentEditor(wanted);
    if (QWidget* field = list_->indexWidget(wanted)) {
        static_cast<QLineEdit*>(field)->selectAll();
        // A focused editor makes its row the current one; the route stays.
        following_ = true;
        field->setFocus(Qt::OtherFocusReason);
        following_ = false;
        // If the focus moved the selection to a row other than the route's, this moves it back.
        followRoute();
    }
}

// Turns the user's choice into the route. Headers, placeholders without a route and an empty
// selection leave the route as it is.
void SidebarView::userSelected() {
    if (following_) return;
    const QModelIndexList chosen = list_->selectionModel()->selectedIndexes();
    const SidebarRow* row = chosen.size() == 1 ? rows_->row(chosen.front()) : nullptr;
    if (!row || !row->route) return;
    state_.setRoute(*row->route);
    // Taking the focus during a rename would end it, so the field keeps it.
    if (!state_.renaming()) list_->setFocus(Qt::MouseFocusReason);
}

// Null when the route has no menu items. The menu deletes itself on closing, so a caller that gets
// one should show it and not keep the pointer.
QMenu* SidebarView::rowMenu(const ContentRoute& route) {
    const auto items = SidebarRowMenu::items(route, SidebarRowMenu::facts(store_, items_, route));
    if (items.empty()) return nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName("sidebarRowMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto& item : items) {
        if (item.action == SidebarMenuItem::Action::divider) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(item.title);
        action->setEnabled(item.enabled);
        const auto what = item.action;
        // The action and route are captured by value, because popup() returns at once and the item
        // is picked after this method has ended.
        connect(action, &QAction::triggered, this, [this, what, route] {
            SidebarRowMenu::perform(what, state_, store_, captures_, runs_, items_, commands_, route);
        });
    }
    return menu;
}

void SidebarView::showRowMenu(const QPoint& at) {
    // The position is in the viewport's coordinates, as indexAt expects. Empty space gives an
    // invalid index and so no row.
    const SidebarRow* row = rows_->row(list_->indexAt(at));
    if (!row || !row->route) return;
    if (QMenu* menu = rowMenu(*row->route)) menu->popup(list_->viewport()->mapToGlobal(at));
}

// Keeps the alert in step with the pending deletion: the same one leaves the open box alone,
// another one replaces it, and none closes it.
void SidebarView::askDeletion() {
    const auto& pending = items_.pendingDeletion();
    if (deletionAlert_) {
        if (pending && deletionAlert_->property("deletion").toString() == QString::fromStdString(pending->id())) return;
        QMessageBox* old = deletionAlert_;
        deletionAlert_ = nullptr;
        // Closing a box emits finished. Were it still connected, its handler would clear the
        // pending deletion that has just replaced the old one, so it is cut off first.
        old->disconnect(this);
        old->close();
    }
    if (!pending) return;

    // A copy, since the pending deletion can change or go while the box is open; the answer then
    // still applies to the item the user was shown.
    const PendingDeletion shown = *pending;
    const AlertContent alertContent = WindowAlert::deletion(shown);
    auto* box = AlertBox::open(window(), alertContent, "deletionAlert");
    deletionAlert_ = box;
    box->setProperty("deletion", QString::fromStdString(shown.id()));
    connect(box, &QMessageBox::finished, this, [this, box, alertContent, shown] {
        const auto index = AlertBox::answer(box);
        // Only the destructive button confirms. Closing the box without an answer counts as a
        // refusal.
        const bool confirmed = index && alertContent.buttons[*index].role == AlertContent::Role::destructive;
        // Cleared before the commands run: if they change the pending deletion, askDeletion is
        // called from within and must not find this finished box.
        if (deletionAlert_ == box) deletionAlert_ = nullptr;
        if (confirmed) items_.confirmDelete(shown);
        // Ends the request after a refusal, and after a confirmation if confirmDelete has left it
        // pending.
        if (items_.pendingDeletion()) items_.setPendingDeletion(std::nullopt);
    });
}

void SidebarView::animateSpinners() {
    delegate_->setSpinnerPhase(++spinnerPhase_);
    const auto& sets = rows_->sections().front().rows;
    const QModelIndex parent = rows_->sectionIndex(SidebarSection::sets);
    // Repaints just the running rows, not the whole list. In a closed section the row's rectangle
    // is empty, so nothing is repainted.
    for (int i = 0; i < static_cast<int>(sets.size()); ++i)
        if (sets[static_cast<std::size_t>(i)].badge.running)
            list_->viewport()->update(list_->visualRect(rows_->index(i, 0, parent)));
}

}  // namespace veltrix::ui
