/*
 * Shows a run's log as a tree of groups and lines, under a bar that filters and searches it. The
 * bar writes the filter and search into the pane model, whose signals bring both the list and the
 * bar up to date, so what is on screen follows the model rather than the click. The list keeps
 * two-way ties: open states and selection go to the model and come back, and a single picked row
 * can show its capture, while the window's current capture selects its header row here. Flags and
 * remembered values tell the list's own changes from the user's, and must be set before the call
 * that causes the change. The list also stays at its end as lines arrive, until it is scrolled
 * away.
 */
#include "VeltrixUI/ProjectWindow/Views/RunLogPane.h"

#include "VeltrixUI/ProjectWindow/RunLogRows.h"
#include "VeltrixUI/ProjectWindow/Views/RunLogRowDelegate.h"
#include "VeltrixUI/Shell/CaptureShowing.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/ReduceMotion.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/ContentSearchField.h"
#include "VeltrixUI/Support/Views/Divider.h"
#include "VeltrixUI/Support/Views/Spinner.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace veltrix::ui {

namespace {

using Filter = RunLog::Filter;

constexpr int barMargin = 10;
constexpr int barSpacing = 8;
constexpr int fieldWidest = 180;
constexpr int fieldNarrowest = 120;
// Narrower than the field's usual least width, because the pop-up takes over when the pane has
// little room.
constexpr int fieldNarrowestWithPopUp = 60;

// The modifiers must be exactly Control: with Shift or Alt held as well, the key is left to
// others.
bool isFindKey(const QKeyEvent* key) { return key->key() == Qt::Key_F && key->modifiers() == Qt::ControlModifier; }

// The label comes back without a parent, so the caller has to put it in a layout or give it one.
// Plain text keeps markup characters in a message from being read as formatting.
QLabel* secondaryLabel(const QString& text, const char* name) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    QPalette faint = label->palette();
    faint.setColor(QPalette::WindowText, color(PaletteColor::secondary));
    label->setPalette(faint);
    return label;
}

// The centred symbol, title and detail of a pane with nothing to list.
class PaneEmptyState : public QWidget {
public:
    // The two stretches share the spare height and so centre the column. Title and detail start
    // empty and are filled by showModel when the pane has nothing to list.
    PaneEmptyState() {
        setObjectName("runLogEmpty");
        auto* column = new QVBoxLayout(this);
        column->setSpacing(4);
        column->addStretch(1);
        auto* symbol = new QLabel;
        symbol->setAlignment(Qt::AlignCenter);
        symbol->setPixmap(SymbolIcons::icon("text.alignleft", color(PaletteColor::tertiary), 24).pixmap(24, 24));
        column->addWidget(symbol);
        title = new QLabel;
        title->setObjectName("runLogEmptyTitle");
        title->setAlignment(Qt::AlignCenter);
        QFont headline = title->font();
        headline.setWeight(QFont::DemiBold);
        title->setFont(headline);
        column->addWidget(title);
        detail = secondaryLabel("", "runLogEmptyDetail");
        detail->setWordWrap(true);
        column->addWidget(detail);
        column->addStretch(1);
    }
    QLabel* title;
    QLabel* detail;
};

}  // namespace

// ---- The list

RunLogList::RunLogList(RunLogPaneModel& pane, CaptureShowing& captures, std::function<void()> save, QWidget* parent)
    : QTreeView(parent), pane_(pane), captures_(captures), save_(std::move(save)), rows_(new RunLogRows(this)) {
    setObjectName("runLogList");
    setModel(rows_);
    // The delegate gets the time in seconds from the list's one clock, so spinners drawn in the
    // same pass agree on their phase.
    setItemDelegate(new RunLogRowDelegate([this] { return double(clock_.elapsed()) / 1000; }, this));
    setHeaderHidden(true);
    // Spares the view measuring every row in a long log, but holds only while the delegate gives
    // all rows the same height.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Scroll values are pixels in this mode, so the slack that measureEnd allows is in pixels too.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAnimated(false);
    setAlternatingRowColors(false);
    setFrameShape(QFrame::NoFrame);
    setIndentation(16);
    setExpandsOnDoubleClick(true);
    setMouseTracking(true);
    clock_.start();
    spinnerTick_.setInterval(Spinner::stepMilliseconds);
    connect(&spinnerTick_, &QTimer::timeout, this, [this] {
        // Only the spinners' rows are painted again.
        for (int row = 0; row < rows_->rowCount(); ++row) {
            const QModelIndex index = rows_->index(row, 0);
            const RunLog::Group* group = rows_->group(index);
            // A group still runs while it has neither a status nor the mark that it did not
            // finish; watchSpinners uses the same test, and the two must agree or the timer would
            // run with nothing to paint.
            if (!group || group->status || group->didNotFinish) continue;
            const QRect place = visualRect(index);
            if (place.intersects(viewport()->rect())) viewport()->update(place);
        }
    });

    // A change of the motion setting has to start or stop the timer at once, since no scroll or
    // new entry may follow.
    connect(&ReduceMotion::shared(), &ReduceMotion::changed, this, &RunLogList::watchSpinners);

    // A disclosure click is the user's own choice for the group.
    const auto chose = [this](const QModelIndex& index, bool open) {
        // Expansions made by applyOpenStates raise the same signals; without this guard they would
        // be stored as choices of the user.
        if (applying_) return;
        if (const RunLog::Group* group = rows_->group(index)) pane_.choose(group->cellID, open);
        // Opening or closing a group changes the height of the content, so a list that was at its
        // end is moved to the new one.
        if (isAtEnd_) scrollToLast();
        watchSpinners();
    };
    connect(this, &QTreeView::expanded, this, [chose](const QModelIndex& index) { chose(index, true); });
    connect(this, &QTreeView::collapsed, this, [chose](const QModelIndex& index) { chose(index, false); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!applying_) selectionMade();
    });
    // Any movement of the bar, by the user or by code, decides anew whether the list follows its
    // end.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &RunLogList::measureEnd);
    // The rows' heights are known only once they are laid out: a list at its
    // end stays there as its content grows.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        // showEntries settles the position itself once its layout is done; acting on ranges from
        // halfway through would move the list too early.
        if (applying_) return;
        if (isAtEnd_)
            scrollToLast();
        else
            measureEnd();
    });

    connect(&pane_, &RunLogPaneModel::entriesChanged, this, &RunLogList::showEntries);
    connect(&pane_, &RunLogPaneModel::chosenChanged, this, [this] {
        if (applying_) return;
        applying_ = true;
        applyOpenStates();
        applying_ = false;
    });
    connect(&pane_, &RunLogPaneModel::selectionChanged, this, [this] {
        // A selection the list made for the window's capture is no pick of the user's.
        if (selectedByGrid_ && *selectedByGrid_ == pane_.selection()) selectedByGrid_.reset();
        // Runs with applying_ set inside, so showing the model's selection does not come back
        // through selectionMade.
        showSelection();
    });
    WindowState& state = pane_.state();
    connect(&state, &WindowState::selectionChanged, this, &RunLogList::followCurrentCell);
    connect(&state, &WindowState::pathChanged, this, &RunLogList::followCurrentCell);
    showEntries();
}

// Called when the pane turns to another run. Everything remembered about the old one is dropped
// before the rows are shown: isAtEnd_ makes showEntries go to the end, and an empty currentCell_
// lets followCurrentCell act even if the window's capture has not changed.
void RunLogList::startOver() {
    selectedByGrid_.reset();
    isAtEnd_ = true;
    echo_.reset();
    currentCell_.reset();
    lastRow_.reset();
    showEntries();
    followCurrentCell();
}

void RunLogList::showEntries() {
    applying_ = true;
    // Taken before the rows change, because the scroll bar's valueChanged still reaches measureEnd
    // during the update and can overwrite isAtEnd_.
    const bool wasAtEnd = isAtEnd_;
    rows_->show(pane_.entries());
    applyOpenStates();
    showSelection();
    // Laid out now, so the scroll range is the new one before the end is followed.
    executeDelayedItemsLayout();
    updateGeometries();
    applying_ = false;
    // Set before scrolling, since scrollToLast does nothing to the bar while there is no last row.
    lastRow_ = pane_.lastRow();
    // Lines can land in groups above the last row (the closing check's do):
    // the last row stays, the content grows, and the end moves all the same.
    if (wasAtEnd && lastRow_) scrollToLast();
    if (!wasAtEnd) measureEnd();
    watchSpinners();
}

// Brings the groups' disclosure in line with the model. The old value of applying_ is put back
// rather than cleared, because showEntries calls this with the flag already set and still needs it
// afterwards.
void RunLogList::applyOpenStates() {
    const bool was = applying_;
    applying_ = true;
    for (int row = 0; row < rows_->rowCount(); ++row) {
        const QModelIndex index = rows_->index(row, 0);
        const RunLog::Group* group = rows_->group(index);
        if (!group) continue;
        const bool open = pane_.isOpen(*group);
        // Groups that already stand right are left alone, which avoids needless layout and
        // signals.
        if (isExpanded(index) != open) setExpanded(index, open);
    }
    applying_ = was;
}

// Makes the view's selection match the model's. Ids without a row, such as lines the filter hides,
// are passed over in the view but stay in the model's selection.
void RunLogList::showSelection() {
    QItemSelection wanted;
    for (const std::string& id : pane_.selection()) {
        const QModelIndex index = rows_->indexOf(id);
        if (index.isValid()) wanted.select(index, index);
    }
    // This compares ranges, not sets of rows: the same rows cut into other ranges count as
    // different and are selected again, which applying_ keeps from being taken for a pick.
    if (wanted == selectionModel()->selection()) return;
    const bool was = applying_;
    applying_ = true;
    selectionModel()->select(wanted, QItemSelectionModel::ClearAndSelect);
    applying_ = was;
}

void RunLogList::scrollToLast() {
    // The last row as shown is the list's last: its bottom edge is the list's end.
    if (lastRow_) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    measureEnd();
}

// When everything fits, value and maximum are both 0 and the list counts as at its end, so a short
// log starts to follow as soon as it outgrows the view.
void RunLogList::measureEnd() {
    const QScrollBar* bar = verticalScrollBar();
    isAtEnd_ = bar->value() >= bar->maximum() - endSlack;
}

// Lets the timer run just while a running group's row is in view. Call it after whatever can
// change that: rows, disclosure, scrolling, size or the motion setting.
void RunLogList::watchSpinners() {
    bool running = false;
    for (int row = 0; row < rows_->rowCount() && !running; ++row) {
        const QModelIndex index = rows_->index(row, 0);
        const RunLog::Group* group = rows_->group(index);
        running = group && !group->status && !group->didNotFinish && visualRect(index).intersects(viewport()->rect());
    }
    // Under reduced motion the spinners stand still, as every spinner does.
    running = running && isVisible() && !ReduceMotion::isOn();
    // A timer already going is not started again, as that would restart its interval and hold up
    // the next step.
    if (running && !spinnerTick_.isActive()) spinnerTick_.start();
    if (!running && spinnerTick_.isActive()) spinnerTick_.stop();
}

// The check comes after the base call, because visualRect depends on the scroll offset that the
// base call applies.
void RunLogList::scrollContentsBy(int dx, int dy) {
    QTreeView::scrollContentsBy(dx, dy);
    watchSpinners();
}

void RunLogList::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    // A lower viewport raises the scroll maximum, so a list that was at its end would otherwise be
    // left short of it.
    if (isAtEnd_) scrollToLast();
    watchSpinners();
}

// Selects the header row of the window's current capture and brings it to the top. Both selection
// and path changes lead here, so an unchanged capture is dropped first.
void RunLogList::followCurrentCell() {
    const auto cell = captures_.currentCell();
    const std::optional<std::string> id = cell ? std::optional(cell->id()) : std::nullopt;
    if (id == currentCell_) return;
    // Stored before the checks below, so one change of capture is acted on once, even if its row
    // is not listed.
    currentCell_ = id;
    if (!id) return;
    const auto& route = pane_.state().route();
    if (!route || route->kind != ContentRoute::Kind::set) return;
    const std::string header = RunLogLines::capturePrefix + *id;
    const QModelIndex index = rows_->indexOf(header);
    if (!index.isValid()) return;  // not in the log, or filtered out
    const RunLogLines::RowIDs target{header};
    if (pane_.selection() != target) {
        // Must be set before setSelection, whose signal compares it with the new selection to know
        // that the list made this change itself.
        selectedByGrid_ = target;
        pane_.setSelection(target);
    }
    // Taken and cleared in one step, so a pick spares one scroll. If the user clicks a line of
    // capture a7, selectionMade stores a7, the window changes to a7, and the header is selected
    // here without the list jumping.
    const auto picked = std::exchange(echo_, std::nullopt);
    // The user's own pick in the log: that row is in view already.
    if (picked == *id) return;
    // This also moves the scroll bar, so measureEnd runs and a list taken away from its end stops
    // following it.
    scrollTo(index, QAbstractItemView::PositionAtTop);
}

// Handles a change of selection the list did not make itself: the model gets the row ids, and
// exactly one row belonging to a capture also shows that capture in the window. Several rows
// change the selection alone.
void RunLogList::selectionMade() {
    RunLogLines::RowIDs ids;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) ids.insert(rows_->rowID(index));
    // A selection equal to the one made for the window's capture is swallowed once, so it is not
    // sent round again.
    if (selectedByGrid_ && *selectedByGrid_ == ids) {
        selectedByGrid_.reset();
        return;
    }
    pane_.setSelection(ids);
    if (ids.empty()) return;
    setFocus(Qt::MouseFocusReason);
    if (ids.size() != 1) return;
    const auto cell = RunLogLines::cellOfRow(*ids.begin());
    if (!cell) return;
    const auto current = captures_.currentCell();
    // Returning before echo_ is set matters: no change of capture would follow to use it up, and
    // it would suppress the scroll of a later one.
    if (current && current->id() == *cell) return;
    const auto& route = pane_.state().route();
    if (!route || route->kind != ContentRoute::Kind::set) return;
    // Set before showCapture, because the window's change can reach followCurrentCell before that
    // call returns.
    echo_ = *cell;
    captures_.showCapture(*cell);
}

void RunLogList::copy() {
    if (pane_.selection().empty()) return;
    Desktop::shared().copyText(QString::fromStdString(RunLogLines::copyText(pane_.entries(), pane_.selection())));
}

bool RunLogList::canPerform(EditCommand command) { return command == EditCommand::copy && !pane_.selection().empty(); }

void RunLogList::perform(EditCommand command) {
    if (command == EditCommand::copy) copy();
}

bool RunLogList::event(QEvent* event) {
    // The list's own keys win over the window's shortcuts while it has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || isFindKey(key)) {
            // Accepting the override makes Qt send the key on as an ordinary press, which
            // keyPressEvent then handles, instead of firing a window shortcut.
            event->accept();
            return true;
        }
    }
    return QTreeView::event(event);
}

void RunLogList::keyPressEvent(QKeyEvent* event) {
    if (isFindKey(event)) {
        pane_.requestSearchFocus();
        event->accept();
        return;
    }
    // Caught ahead of the base class, whose own copy takes the current item's text and not the
    // whole selection.
    if (event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void RunLogList::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    watchSpinners();
}

void RunLogList::mousePressEvent(QMouseEvent* event) {
    // A click anywhere gives the list the keys at once, besides what it does.
    setFocus(Qt::MouseFocusReason);
    QTreeView::mousePressEvent(event);
}

// Builds the menu for a clicked row, or for empty space when there is none. The target rows are
// fixed here and captured by value, so a later change of selection does not alter what the actions
// work on; the entries are read when an action is chosen. The menu deletes itself on closing.
QMenu* RunLogList::menuFor(const std::optional<std::string>& clickedRow) {
    const RunLogLines::RowIDs target = RunLogLines::menuTarget(clickedRow, pane_.selection());
    auto* menu = new QMenu(this);
    menu->setObjectName("runLogMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const RunLogLines::MenuItem& item : RunLogLines::menuItems(pane_.entries(), target)) {
        if (item.separatorBefore) menu->addSeparator();
        QAction* action = menu->addAction(item.title);
        action->setEnabled(item.enabled);
        using Kind = RunLogLines::MenuItem::Kind;
        switch (item.kind) {
        case Kind::copy:
            connect(action, &QAction::triggered, this, [this, target] {
                Desktop::shared().copyText(QString::fromStdString(RunLogLines::copyText(pane_.entries(), target)));
            });
            break;
        case Kind::copyAll:
            connect(action, &QAction::triggered, this,
                    [this] { Desktop::shared().copyText(QString::fromStdString(pane_.logText())); });
            break;
        case Kind::showCapture:
            connect(action, &QAction::triggered, this, [this, target] {
                // Rows that lead to no capture give an empty result, and nothing happens.
                if (const auto cell = RunLogLines::groupHolding(pane_.entries(), target)) captures_.showCapture(*cell);
            });
            break;
        case Kind::saveLog: connect(action, &QAction::triggered, this, [this] { save_(); }); break;
        }
    }
    return menu;
}

void RunLogList::contextMenuEvent(QContextMenuEvent* event) {
    // indexAt expects viewport coordinates, so the global position is mapped to the viewport and
    // not to the list.
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    const std::optional<std::string> clicked = index.isValid() ? std::optional(rows_->rowID(index)) : std::nullopt;
    menuFor(clicked)->popup(event->globalPos());
}

// ---- The pane

RunLogPane::RunLogPane(WindowState& state, FilesStore& files, RunsStore& runStore, CaptureShowing& captures,
                       RunRequests& runs, EditorModels& editors, WindowMessages& messages, QWidget* parent)
    : QWidget(parent), model_(new RunLogPaneModel(state, files, runStore, runs, editors, messages, this)) {
    setObjectName("runLogPane");
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    bar_ = new QWidget;
    bar_->setObjectName("runLogBar");
    bar_->setFixedHeight(barHeight);
    // The bar never holds the pane wider than the room it is given: its
    // controls are arranged for the width it gets.
    bar_->setMinimumWidth(1);
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(barMargin, 0, barMargin, 0);
    row->setSpacing(barSpacing);
    segments_ = new QWidget;
    segments_->setObjectName("runLogFilter");
    segments_->setAccessibleName("Show");
    auto* segmentRow = new QHBoxLayout(segments_);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    filterButtons_ = new QButtonGroup(this);
    filterButtons_->setExclusive(true);
    filterPopUp_ = new QComboBox;
    filterPopUp_->setObjectName("runLogFilterPopUp");
    filterPopUp_->setAccessibleName("Show");
    for (const Filter filter : RunLog::allFilters) {
        const QString label = QString::fromUtf8(rawValue(filter).data());
        auto* button = new QToolButton;
        // The style sheet below rounds the outer corners by these names, so a changed first or
        // last label needs its selector changed too.
        button->setObjectName("runLogFilter" + label);
        button->setText(label);
        button->setCheckable(true);
        button->setAutoRaise(false);
        // The button's id is the filter's number, while the pop-up below reports a position. Both
        // are cast straight to Filter, so allFilters must list the values in numeric order from 0.
        filterButtons_->addButton(button, int(filter));
        segmentRow->addWidget(button);
        filterPopUp_->addItem(label);
    }
    // Three segments of one control: the chosen one filled with the accent colour.
    const QPalette& colours = palette();
    segments_->setStyleSheet(
        QString("QToolButton { border: 1px solid %1; background: transparent; padding: 1px 9px; margin-left: -1px; }"
                "QToolButton:checked { background: %2; color: %3; border-color: %2; }"
                "QToolButton#runLogFilterAll { border-top-left-radius: 5px; border-bottom-left-radius: 5px; }"
                "QToolButton#runLogFilterProblems { border-top-right-radius: 5px; border-bottom-right-radius: 5px; }")
            .arg(color(PaletteColor::separatorStrong).name(QColor::HexArgb), colours.color(QPalette::Highlight).name(),
                 colours.color(QPalette::HighlightedText).name()));
    // idClicked comes from clicks and not from setChecked, so showModel can set the buttons
    // without writing the filter back.
    connect(filterButtons_, &QButtonGroup::idClicked, this, [this](int id) { model_->setFilter(Filter(id)); });
    // A choice in the pop-up, never a programmatic change of it.
    connect(filterPopUp_, &QComboBox::activated, this, [this](int index) { model_->setFilter(Filter(index)); });
    search_ = new ContentSearchField("Filter");
    search_->setObjectName("runLogSearch");
    connect(search_, &ContentSearchField::edited, this,
            [this](const QString& text) { model_->setSearch(text.toStdString()); });
    row->addWidget(segments_);
    row->addWidget(filterPopUp_);
    row->addWidget(search_);
    row->addStretch(1);
    column->addWidget(bar_);

    column->addWidget(new Divider);

    stack_ = new QStackedWidget;
    list_ = new RunLogList(*model_, captures, [this] { saveLog(); });
    auto* listSide = new QWidget;
    auto* listLayout = new QVBoxLayout(listSide);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(list_);
    noLines_ = secondaryLabel("", "runLogNoLines");
    // The label lies over the rows, outside any layout, so showModel and resizeEvent have to give
    // it its size.
    noLines_->setParent(list_->viewport());
    auto* empty = new PaneEmptyState;
    // The order counts: showModel takes page 0 for the list and casts page 1 to PaneEmptyState.
    stack_->addWidget(listSide);
    stack_->addWidget(empty);
    column->addWidget(stack_, 1);

    connect(model_, &RunLogPaneModel::entriesChanged, this, &RunLogPane::showModel);
    connect(model_, &RunLogPaneModel::filterChanged, this, &RunLogPane::showModel);
    connect(model_, &RunLogPaneModel::searchChanged, this, &RunLogPane::showModel);
    connect(model_, &RunLogPaneModel::searchFocusChanged, this,
            [this] { search_->setFocusRequest(model_->searchFocus()); });
    // The list starts over on a new run, so neither the old scroll position nor the old capture
    // carries over.
    connect(model_, &RunLogPaneModel::runChanged, list_, &RunLogList::startOver);
    showModel();
    arrangeBar();
}

RunLogPane::~RunLogPane() {
    // The save panel is a child of the window, so it would otherwise outlive the pane whose model
    // it saves through.
    if (panel_) delete panel_.data();
}

// Copies the model's state into the widgets and can be called at any time. Controls that already
// agree are not touched.
void RunLogPane::showModel() {
    const RunLogPaneModel& model = *model_;
    if (QAbstractButton* button = filterButtons_->button(int(model.filter())); button && !button->isChecked())
        button->setChecked(true);
    if (filterPopUp_->currentIndex() != int(model.filter())) filterPopUp_->setCurrentIndex(int(model.filter()));
    search_->setBoundText(QString::fromStdString(model.search()));
    const bool list = model.showsList();
    auto* empty = static_cast<PaneEmptyState*>(stack_->widget(1));
    if (!list) {
        const RunLogPaneModel::EmptyState state = model.emptyState();
        empty->title->setText(state.title);
        empty->detail->setText(state.detail);
    }
    stack_->setCurrentIndex(list ? 0 : 1);
    // For a log that has a list to show but no entry that passes the filter and search; the empty
    // page covers the other case.
    noLines_->setVisible(list && model.entries().empty());
    noLines_->setText(model.emptyListText());
    noLines_->setGeometry(list_->viewport()->rect());
}

// Asks about visibility relative to the pane, so the answer holds even while the pane itself is
// hidden.
bool RunLogPane::filterIsPopUp() const { return filterPopUp_->isVisibleTo(this); }

// Chooses segments or pop-up from the pane's width, then gives the field what is left. At width
// 400 the room is 400 - 20 - 8 = 372: segments of 170 plus 120 fit, and the remaining 202 is cut
// to 180. At width 300 the room is 272, less than 290, so the pop-up shows; if it is 100 wide, the
// field gets 172.
void RunLogPane::arrangeBar() {
    // The segments while they and the narrowest field fit; else the pop-up.
    const int room = width() - 2 * barMargin - barSpacing;
    const bool segments = segments_->sizeHint().width() + fieldNarrowest <= room;
    segments_->setVisible(segments);
    filterPopUp_->setVisible(!segments);
    search_->setMinimumWidth(segments ? fieldNarrowest : fieldNarrowestWithPopUp);
    search_->setMaximumWidth(fieldWidest);
    const int taken = segments ? segments_->sizeHint().width() : filterPopUp_->sizeHint().width();
    search_->setFixedWidth(std::clamp(room - taken, segments ? fieldNarrowest : fieldNarrowestWithPopUp, fieldWidest));
}

void RunLogPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangeBar();
    noLines_->setGeometry(list_->viewport()->rect());
}

void RunLogPane::saveLog() {
    // One panel at a time: asking again while it is open does nothing.
    if (panel_) return;
    // The log as it is now, whatever the filter and the search.
    const std::string text = model_->logText();
    auto* panel = new QFileDialog(window(), "Save Log", QDir::homePath(), "Plain text (*.txt)");
    panel->setObjectName("saveLogPanel");
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::WindowModal);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setDefaultSuffix("txt");
    panel->selectFile(model_->proposedName());
    // The text is captured by value, so lines that arrive while the panel is open are not in the
    // saved file.
    connect(panel, &QFileDialog::fileSelected, this, [this, text](const QString& path) { model_->save(path, text); });
    panel_ = panel;
    // Returns at once; the chosen path arrives through fileSelected, and cancelling sends none, so
    // nothing is written.
    panel->open();
}

}  // namespace veltrix::ui
