/*
 * Fills the window's toolbar from a list of items worked out from the state of the window, the
 * project and its editors. refresh() gathers the facts and passes the resulting list to show(),
 * which rebuilds the actions only when the sequence of kinds changes and otherwise just updates
 * them in place. items_ and actions_ run in parallel, one action for each item at the same index.
 * A click changes the state and not the button, which follows on the next refresh.
 */
#include "VeltrixUI/ProjectWindow/Views/ProjectToolBar.h"

#include "VeltrixUI/Editors/Views/FlowToolbar.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectWindow/Views/RunControls.h"
#include "VeltrixUI/Shell/EditorModels.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Shell/WindowWatch.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"
#include "VeltrixUI/TemplateDesign/Views/TemplateToolbar.h"

#include <QAction>
#include <QPainter>
#include <QStyleOptionToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace veltrix::ui {
namespace {

using Kind = ToolbarItem::Kind;

constexpr int titleWidth = 160;
constexpr int fixedSpace = 10;

// Object names for the widgets and actions made in rebuild(). The switch has no default, so a
// compiler that checks enum switches can point out a new kind that lacks a name.
const char* nameOf(Kind kind) {
    switch (kind) {
    case Kind::showingMenu: return "showingMenu";
    case Kind::addStepMenu: return "addStepSlot";
    case Kind::title: return "toolbarTitle";
    case Kind::runPill: return "runPillSlot";
    case Kind::flexibleSpace: return "flexibleSpace";
    case Kind::runButton: return "runButtonSlot";
    case Kind::renderListing: return "renderListingSlot";
    case Kind::flowActions: return "flowActionsSlot";
    case Kind::fixedSpace: return "fixedSpace";
    case Kind::exportButton: return "exportButton";
    case Kind::runLogButton: return "runLogButton";
    case Kind::inspectorButton: return "inspectorButton";
    }
    return "";
}

// The kinds that are plain actions and not embedded widgets. It has to list the same kinds as the
// addAction() case in rebuild(), since update() sets text, enabled and checked only for these.
bool isButton(Kind kind) {
    return kind == Kind::exportButton || kind == Kind::runLogButton || kind == Kind::inspectorButton;
}

}  // namespace

// Keeps references to what it is given, so these objects must outlive the toolbar. The watch gets
// refresh() as its callback, and the call at the end fills the bar for the first time.
ProjectToolBar::ProjectToolBar(WindowState& state, ProjectStore& store, CaptureShowing& captures, RunRequests& runs,
                               EditorModels& editors, ExportBrowsing& browsing, WindowCommands& commands,
                               QWidget* parent)
    : QToolBar(parent),
      state_(state),
      store_(store),
      captures_(captures),
      runs_(runs),
      editors_(editors),
      browsing_(browsing),
      commands_(commands),
      watch_(new WindowWatch(
          state, filesOf(store), templatesOf(store), runsOf(store), editors, runs, [this] { refresh(); }, this)) {
    setObjectName("projectToolbar");
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The symbols' own size: a larger one is drawn from their 2x pixels at
    // twice the scale, so they grow there and touch the buttons' frames.
    setIconSize(QSize(16, 16));
    // Also keeps a right click from reaching the parent, where a main window would offer its menu
    // for hiding toolbars.
    setContextMenuPolicy(Qt::PreventContextMenu);
    refresh();
}

// Works everything out anew from the current state, so it can be called at any time and as often
// as needed.
void ProjectToolBar::refresh() {
    ToolbarItems::Facts facts = ToolbarItems::facts(state_, store_, editors_, browsing_);
    // showsDetail_ can only take the detail away: both it and the facts must say yes for the
    // detail to show.
    facts.showsDetail = facts.showsDetail && showsDetail_;
    show(ToolbarItems::items(facts));
    // Looks at items_ after show() has stored the new list; a bar with nothing in it is hidden.
    setVisible(!items_.empty());
}

// Paints the background from a cached image that is drawn again only when its size, pixel ratio,
// palette or the window's active state changes. Anything else that comes to affect the drawing
// needs a test of its own in that condition. A floating or movable bar goes to the base class, as
// the cached image holds no drag handle.
void ProjectToolBar::paintEvent(QPaintEvent* event) {
    // Fusion draws a window toolbar's edges as long cosmetic lines, which the
    // raster engine hands to its shared thread pool in pieces, the window's
    // thread waiting for each: on a busy machine those waits were most of a
    // whole window's paint. Drawn once, the background is one blit after.
    if (isWindow() || isMovable()) {
        QToolBar::paintEvent(event);
        return;
    }
    // The image is kept in device pixels so that it stays sharp: a bar of 800 by 40 at a ratio of
    // 1.5 needs 1200 by 60.
    const double ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (background_.size() != pixels || background_.devicePixelRatio() != ratio ||
        backgroundKey_ != palette().cacheKey() || backgroundActive_ != isActiveWindow()) {
        background_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // Set before painting, so that the style draws in the bar's own coordinates and the image
        // later lands at the right size.
        background_.setDevicePixelRatio(ratio);
        // The window's colour first, as a toolbar does when its extension is open.
        background_.fill(palette().color(QPalette::Window));
        QPainter painter(&background_);
        QStyleOptionToolBar option;
        initStyleOption(&option);
        style()->drawControl(QStyle::CE_ToolBar, &option, &painter, this);
        // Recorded after drawing, together with the active state, for the comparison at the next
        // paint.
        backgroundKey_ = palette().cacheKey();
        backgroundActive_ = isActiveWindow();
    }
    QPainter(this).drawImage(QPoint(0, 0), background_);
}

// Lets the owner hold back the detail items without touching the window's state; an unchanged
// value costs no refresh.
void ProjectToolBar::setShowsDetail(bool shows) {
    if (shows == showsDetail_) return;
    showsDetail_ = shows;
    refresh();
}

// Takes over a new list with as little change as possible. If only a title's text differs, the
// kinds are the same and the widgets stay; if a button is added, removed or moved, all actions are
// made again.
void ProjectToolBar::show(std::vector<ToolbarItem> items) {
    if (items == items_) return;
    const auto kindsOf = [](const std::vector<ToolbarItem>& list) {
        std::vector<Kind> kinds;
        for (const auto& item : list) kinds.push_back(item.kind);
        return kinds;
    };
    // Has to be compared before the move, which replaces the old list.
    const bool sameKinds = kindsOf(items) == kindsOf(items_);
    items_ = std::move(items);
    if (!sameKinds) rebuild();
    // Runs after a rebuild as well, because rebuild() does not set titles, help texts, enabled or
    // checked states.
    for (std::size_t i = 0; i < items_.size(); ++i) update(items_[i], actions_[i]);
}

// Makes one action for each item. Deleting an action made by addWidget() deletes its widget too,
// so pointers to the old widgets are void after the loop.
void ProjectToolBar::rebuild() {
    // clear() only takes the actions away.
    for (QAction* action : actions_) delete action;
    actions_.clear();
    // folder_ and subtitle_ went with the old title widget. They are used only for a title item,
    // and building that item sets them again.
    title_ = nullptr;
    for (const ToolbarItem& item : items_) {
        QAction* action = nullptr;
        switch (item.kind) {
        case Kind::title: {
            title_ = new QWidget;
            title_->setObjectName(nameOf(item.kind));
            title_->setMaximumWidth(titleWidth);
            auto* lines = new QVBoxLayout(title_);
            lines->setContentsMargins(4, 0, 4, 0);
            lines->setSpacing(0);
            folder_ = ElidedLabel::line("toolbarFolder", Qt::ElideMiddle, QFont::DemiBold);
            subtitle_ = ElidedLabel::line("toolbarSubtitle", Qt::ElideMiddle, QFont::Normal, 11);
            subtitle_->setSecondary();
            lines->addWidget(folder_);
            lines->addWidget(subtitle_);
            action = addWidget(title_);
            break;
        }
        case Kind::runPill: {
            // The run pill and the run button are handed the state and the stores they work with,
            // and update() does nothing more for them.
            auto* pill = new RunPillView(state_, filesOf(store_), runsOf(store_), captures_, runs_, commands_);
            action = addWidget(pill);
            break;
        }
        case Kind::runButton: {
            auto* button = new RunButtonView(state_, filesOf(store_), runsOf(store_), runs_, commands_);
            action = addWidget(button);
            break;
        }
        case Kind::showingMenu: {
            action = addWidget(new ShowingMenu(editors_.openTemplate()));
            break;
        }
        case Kind::renderListing: {
            action = addWidget(new RenderListingButton(editors_.openTemplate()));
            break;
        }
        case Kind::addStepMenu: {
            // For the two flow kinds the label is the key by which the flow's editor model is
            // found, not a text for a button.
            action = addWidget(new AddStepMenu(editors_.flowModel(item.label.toStdString())));
            break;
        }
        case Kind::flowActions: {
            action = addWidget(new FlowToolbar(editors_.flowModel(item.label.toStdString()), runs_));
            break;
        }
        case Kind::flexibleSpace:
        case Kind::fixedSpace: {
            auto* space = new QWidget;
            space->setObjectName(nameOf(item.kind));
            // A flexible space takes up the free width and pushes what follows it to the far end;
            // a fixed one is always the same narrow gap.
            if (item.kind == Kind::flexibleSpace)
                space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            else
                space->setFixedWidth(fixedSpace);
            action = addWidget(space);
            break;
        }
        case Kind::exportButton:
        case Kind::runLogButton:
        case Kind::inspectorButton: {
            action = addAction(SymbolIcons::icon(item.symbol, palette().color(QPalette::ButtonText)), item.label);
            action->setObjectName(nameOf(item.kind));
            // Export is a single act, while the other two switch something on and off and show
            // which it is.
            action->setCheckable(item.kind != Kind::exportButton);
            // A copy for the lambda, as item refers into items_, which a later show() replaces.
            const Kind kind = item.kind;
            connect(action, &QAction::triggered, this, [this, kind] { triggered(kind); });
            // The action and the button Qt makes for it both carry the name, so either can be
            // looked up by it.
            if (QWidget* button = widgetForAction(action)) button->setObjectName(nameOf(item.kind));
            break;
        }
        }
        // Reached once for each item and in the same order, which is what lets show() pair the two
        // lists by index.
        actions_.push_back(action);
    }
}

// Writes an item's current values into its existing action or widget. This matters most when the
// kinds have not changed, since then nothing was rebuilt and an embedded editor control may still
// hold the model of the previous listing or flow.
void ProjectToolBar::update(const ToolbarItem& item, QAction* action) {
    if (item.kind == Kind::title) {
        folder_->setText(item.label);
        subtitle_->setText(item.subtitle);
        // The lines are shortened in the middle when space is short, so the tooltip comes from the
        // item and not from what is visible.
        title_->setToolTip(item.help);
        // One element for assistive technology: both lines.
        title_->setAccessibleName(item.subtitle.isEmpty() ? item.label : item.label + ", " + item.subtitle);
        return;
    }
    if (item.kind == Kind::showingMenu || item.kind == Kind::renderListing) {
        // Another routed listing: the same slot shows its editor.
        QWidget* widget = widgetForAction(action);
        if (auto* menu = qobject_cast<ShowingMenu*>(widget)) menu->setModel(editors_.openTemplate());
        if (auto* button = qobject_cast<RenderListingButton*>(widget)) button->setModel(editors_.openTemplate());
        return;
    }
    if (item.kind == Kind::addStepMenu || item.kind == Kind::flowActions) {
        // Another routed flow: the same slot acts on its editor.
        FlowEditorModel& flow = editors_.flowModel(item.label.toStdString());
        QWidget* widget = widgetForAction(action);
        if (auto* menu = qobject_cast<AddStepMenu*>(widget)) menu->setModel(flow);
        if (auto* actions = qobject_cast<FlowToolbar*>(widget)) actions->setModel(flow);
        return;
    }
    // Spaces and the run controls need nothing here.
    if (!isButton(item.kind)) return;
    action->setText(item.label);
    // The buttons show only icons, so the tooltip falls back to the label when there is no help
    // text.
    action->setToolTip(item.help.isEmpty() ? item.label : item.help);
    action->setEnabled(item.enabled);
    // setChecked() does not emit triggered, so writing the state here cannot switch it back.
    if (action->isCheckable()) action->setChecked(item.checked);
}

// Flips the value in the window's state; the action has by then flipped its own check mark, and
// the refresh sets the mark to what the state says. Only the three button kinds are connected, so
// the default is not reached from a click.
void ProjectToolBar::triggered(Kind kind) {
    switch (kind) {
    case Kind::exportButton: filesOf(store_).setSheet(ProjectSheet{ProjectSheet::Export{}}); break;
    case Kind::runLogButton: state_.setRunLogShown(!state_.runLogShown()); break;
    case Kind::inspectorButton: state_.setInspectorShown(!state_.inspectorShown()); break;
    default: break;
    }
    watch_->refreshNow();
}

}  // namespace veltrix::ui
