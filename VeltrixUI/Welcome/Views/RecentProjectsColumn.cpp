/*
 * Shows the recent projects as a list of row widgets, with an optional sample project row below.
 * The paths in recents_ decide which rows exist and in what order, and sync() fits the list to
 * them; RecentRows loads what each row displays and signals when to redraw. A load starts only
 * while the column's window is active, so the column watches that window for activation. Opening
 * by key or double-click goes through selected_ and openSelection(), while removing only changes
 * the stored list of recents.
 */
#include "VeltrixUI/Welcome/Views/RecentProjectsColumn.h"

#include "VeltrixPlatform/SampleProject.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/RecentProjects.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"
#include "VeltrixUI/Support/Views/FocusRing.h"
#include "VeltrixUI/Support/Views/TextStyles.h"
#include "VeltrixUI/Welcome/RecentRows.h"
#include "VeltrixUI/Welcome/Views/HowItWorksColumn.h"
#include "VeltrixUI/Welcome/Views/WelcomeFan.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrix::ui {
namespace fs = std::filesystem;

namespace {

QString qstring(const std::string& s) { return QString::fromStdString(s); }

// The layout makes the holder the widget's parent, so the holder owns it from here on.
QWidget* inset(QWidget* widget, int sides) {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(sides, 0, sides, 0);
    row->addWidget(widget);
    return holder;
}

}  // namespace

// The row starts out with placeholder contents, so it has a proper size hint before its project is
// loaded; display() replaces them later. The path is cut in the middle when space is short, and
// the tooltip keeps it whole.
RecentProjectRowView::RecentProjectRowView(const fs::path& folder, std::function<void()> remove, QWidget* parent)
    : QWidget(parent) {
    setObjectName("recentRow");
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 8, 4, 8);
    row->setSpacing(16);
    strip_ = new ProjectPreviewStrip;
    row->addWidget(strip_);
    auto* texts = new QWidget;
    auto* lines = TextStyles::column(texts, 4);
    name_ = TextStyles::label(qstring(folder.filename().string()), TextStyles::sized(14, QFont::DemiBold), std::nullopt,
                              false);
    name_->setObjectName("recentName");
    lines->addWidget(name_);
    path_ = new ElidedLabel(Qt::ElideMiddle);
    path_->setObjectName("recentPath");
    path_->setFont(TextStyles::monospaced(TextStyles::caption()));
    path_->setSecondary();
    path_->setText(HomePath::shortened(folder));
    path_->setToolTip(qstring(folder.string()));
    lines->addWidget(path_);
    auto* standing = new QWidget;
    auto* standingRow = new QHBoxLayout(standing);
    standingRow->setContentsMargins(0, 0, 0, 0);
    standingRow->setSpacing(5);
    glyph_ = new QLabel;
    glyph_->setObjectName("recentGlyph");
    standingRow->addWidget(glyph_);
    standing_ = TextStyles::label({}, TextStyles::callout(), PaletteColor::secondary, false);
    standing_->setObjectName("recentStanding");
    standingRow->addWidget(standing_, 1);
    lines->addWidget(standing);
    row->addWidget(texts, 1);
    remove_ = new QPushButton("Remove");
    remove_->setObjectName("recentRemove");
    remove_->setFont(TextStyles::callout());
    connect(remove_, &QPushButton::clicked, this, [remove = std::move(remove)] {
        if (remove) remove();
    });
    row->addWidget(remove_);
    display(RecentProject::placeholder(folder));
}

// Can be called again for each new state of the project, since it sets every part that varies. The
// standing line is worked out against the current time at each call.
void RecentProjectRowView::display(const RecentProject& project) {
    strip_->setImages(project.thumbnails);
    strip_->setFaded(!project.exists);
    const StandingLine line = RecentProjectRow::line(project, QDateTime::currentDateTime());
    glyph_->setVisible(line.glyph.has_value());
    if (line.glyph) {
        const StatusSpec spec = StatusSpec::of(*line.glyph);
        glyph_->setPixmap(SymbolIcons::icon(spec.symbol, color(spec.ink), 12).pixmap(12, 12));
    }
    standing_->setText(qstring(line.text));
    // Only a failed glyph on a folder that is gone takes the failed colour. A project that exists
    // but whose glyph is failed keeps the secondary colour for its text, and so does a line
    // without a glyph.
    TextStyles::tint(standing_, line.glyph == CellStatus::failed && !project.exists ? PaletteColor::statusFailed
                                                                                    : PaletteColor::secondary);
    // Remove is offered only when the folder no longer exists; hidden, it gives its width back to
    // the texts.
    remove_->setVisible(!project.exists);
}

SampleProjectRow::SampleProjectRow(std::function<void()> open, QWidget* parent) : QPushButton(parent) {
    setObjectName("sampleRow");
    setFlat(true);
    setAccessibleName("Open Sample Project");
    setToolTip("Open the Mossgate sample project");
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(16);
    strip_ = new ProjectPreviewStrip;
    // The strip and the texts lie on top of the button, so they let the mouse through; otherwise
    // they could take the clicks meant for it.
    strip_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(strip_);
    auto* texts = new QWidget;
    texts->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* lines = TextStyles::column(texts, 4);
    for (QLabel* line :
         {TextStyles::label("Sample Project", TextStyles::sized(14, QFont::DemiBold), std::nullopt, false),
          TextStyles::label("Mossgate · Veltrix sample", TextStyles::caption(), PaletteColor::secondary, false),
          TextStyles::label("Explore and export · No Xcode needed", TextStyles::callout(), PaletteColor::secondary,
                            false)}) {
        // Inside a button a label would take the button's text colour.
        line->setForegroundRole(QPalette::WindowText);
        lines->addWidget(line);
    }
    row->addWidget(texts, 1);
    // A push button takes its size from its own text and icon, not from a layout inside it, so the
    // height is set by hand: the thumbnail plus the 8 point margins above and below.
    setMinimumHeight(ProjectPreviewStrip::thumbnailSize.height() + 16);
    connect(this, &QPushButton::clicked, this, [open = std::move(open)] {
        if (open) open();
    });
}

void SampleProjectRow::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    // Drawn after the button itself, so the ring lies on top.
    if (!FocusRing::shown(*this)) return;
    QPainter painter(this);
    FocusRing::paint(painter, QRectF(rect()), FocusRing::plain(palette()), 6);
}

// A sample without thumbnails of its own falls back to the bundled fan images, so the strip is
// filled before any are loaded.
void SampleProjectRow::display(const RecentProject& project) {
    strip_->setImages(project.thumbnails.empty() ? SampleProject::fanImages() : project.thumbnails);
}

void RecentList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        bool handled = false;
        // The receiver writes its answer through the pointer, so the connection must be direct:
        // the next line reads the flag at once. With no project opened the event is ignored, and
        // Qt offers the key to the parent widget.
        emit openRequested(&handled);
        event->setAccepted(handled);
        return;
    }
    default:
        // Edit commands get the key first; the list's own handling, such as the arrow keys, sees
        // only what they leave.
        if (!EditCommands::takeKey(*this, event)) QListWidget::keyPressEvent(event);
    }
}

RecentProjectsColumn::RecentProjectsColumn(std::vector<fs::path> recents, OpenProjects& projects,
                                           std::function<void()> openSample, RecentProjects* recent, QWidget* parent)
    : QWidget(parent),
      recents_(std::move(recents)),
      projects_(projects),
      openSample_(std::move(openSample)),
      recent_(recent ? *recent : RecentProjects::shared()),
      rows_(new RecentRows(this)),
      list_(new RecentList) {
    setObjectName("recentProjectsColumn");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 20, 0, 24);
    column->setSpacing(8);
    column->addWidget(inset(new WelcomeHeading("Recent Projects", projects_), 40));

    list_->setObjectName("recentList");
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    // The selected row on a tint of the accent, so its secondary lines still read.
    const QColor accent = palette().color(QPalette::Highlight);
    list_->setStyleSheet(QString("QListWidget { background: transparent; }"
                                 "QListWidget::item { border-radius: 8px; }"
                                 "QListWidget::item:selected { background: rgba(%1, %2, %3, 46); }")
                             .arg(accent.red())
                             .arg(accent.green())
                             .arg(accent.blue()));
    column->addWidget(inset(list_, 26), 1);
    // An empty selection leaves selected_ as it was, so the folder is remembered even when the
    // list briefly has no selected row.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        const auto chosen = list_->selectedItems();
        if (!chosen.isEmpty()) selected_ = folderOf(chosen.front());
    });
    // selected_ is set first because openSelection() opens that folder, not the item clicked.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        selected_ = folderOf(item);
        openSelection();
    });
    connect(list_, &RecentList::openRequested, this, [this](bool* handled) { *handled = openSelection(); });
    list_->hasSelection = [this] { return selected_.has_value(); };
    connect(list_, &RecentList::removeRequested, this, [this] {
        if (selected_) remove(*selected_);
    });
    // The position is in viewport coordinates, which itemAt() expects too; mapping from the
    // viewport puts the menu under the pointer. A click on empty space finds no item and opens
    // nothing.
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QListWidgetItem* item = list_->itemAt(at))
            menuFor(folderOf(item))->popup(list_->viewport()->mapToGlobal(at));
    });

    if (openSample_) {
        sampleRow_ = new SampleProjectRow(openSample_);
        column->addWidget(inset(sampleRow_, 40));
    }
    auto* drop = TextStyles::label(hint, TextStyles::callout(), PaletteColor::secondary, false);
    drop->setObjectName("welcomeDropHint");
    drop->setAlignment(Qt::AlignCenter);
    column->addWidget(drop);

    connect(rows_, &RecentRows::rowsChanged, this, &RecentProjectsColumn::refreshRows);
    // The first row is chosen only when a load has ended and nothing was selected before, so a
    // later load does not move the user's selection.
    connect(rows_, &RecentRows::loaded, this, [this] {
        if (!selected_ && !recents_.empty() && list_->count() > 0) list_->setCurrentRow(0);
    });
    // Rows must exist before they can be filled. Nothing is loaded yet: watched_ is set in
    // showEvent(), and reload() returns without it.
    sync();
    refreshRows();
}

RecentProjectsColumn::~RecentProjectsColumn() {
    if (watched_) watched_->removeEventFilter(this);
}

// Reads back the path that sync() stored under UserRole. The item must not be null.
fs::path RecentProjectsColumn::folderOf(const QListWidgetItem* item) const {
    return item->data(Qt::UserRole).toString().toStdString();
}

RecentProjectRowView* RecentProjectsColumn::row(int index) const {
    QListWidgetItem* item = list_->item(index);
    return item ? qobject_cast<RecentProjectRowView*>(list_->itemWidget(item)) : nullptr;
}

// Rows keep their identity: folders that went are removed, new ones
// inserted, moved ones moved, so the selection stays on its folder.
void RecentProjectsColumn::sync() {
    // Keeps as many rows of a folder as recents_ has entries for it, dropping the later ones. With
    // rows A, B, A and recents B, A, the last A has one A before it and one is wanted, so it goes;
    // A, B remain. Going backwards keeps the indexes still to be visited valid.
    for (int i = list_->count() - 1; i >= 0; --i) {
        const fs::path folder = folderOf(list_->item(i));
        const auto shown =
            std::count_if(recents_.begin(), recents_.end(), [&](const fs::path& f) { return f == folder; });
        int before = 0;
        for (int j = 0; j < i; ++j) before += folderOf(list_->item(j)) == folder ? 1 : 0;
        // takeItem() gives up ownership, so the item is deleted here.
        if (before >= shown) delete list_->takeItem(i);
    }
    // Rows before this index already match recents_, so a folder is searched for only further
    // down. With rows A, B and recents B, A, the B found at 1 is moved to 0, and A then stands at
    // 1 and is left alone. As the first pass left no surplus, the list ends up equal to recents_.
    for (std::size_t i = 0; i < recents_.size(); ++i) {
        const int at = static_cast<int>(i);
        const fs::path& folder = recents_[i];
        if (at < list_->count() && folderOf(list_->item(at)) == folder) continue;
        int found = -1;
        for (int j = at + 1; j < list_->count() && found < 0; ++j)
            if (folderOf(list_->item(j)) == folder) found = j;
        QListWidgetItem* item = found >= 0 ? list_->takeItem(found) : new QListWidgetItem;
        item->setData(Qt::UserRole, qstring(folder.string()));
        // The item has to be in the list before a widget can be set on it. A moved item needs a
        // new view as well, because the list drops an item's widget when the item is taken out.
        list_->insertItem(at, item);
        // The callback holds its own copy of the path, since recents_ may be replaced while the
        // row lives.
        auto* view = new RecentProjectRowView(folder, [this, folder] { remove(folder); });
        // The list does not size a row by its widget, so the item is given the view's hint.
        item->setSizeHint(view->sizeHint());
        list_->setItemWidget(item, view);
        view->display(rows_->row(folder));
    }
    if (selected_)
        for (int i = 0; i < list_->count(); ++i)
            if (folderOf(list_->item(i)) == *selected_) {
                list_->setCurrentRow(i);
                break;
            }
}

// An unchanged list, order included, causes neither a rebuild nor a load.
void RecentProjectsColumn::setRecents(std::vector<fs::path> recents) {
    if (recents == recents_) return;
    recents_ = std::move(recents);
    sync();
    reload();
}

// Does nothing before the first show or while the window is inactive. Otherwise it also moves the
// keyboard focus to the list, so Return and the arrow keys work at once.
void RecentProjectsColumn::reload() {
    if (!watched_ || !watched_->isActiveWindow()) return;
    list_->setFocus();
    std::vector<fs::path> folders = recents_;
    // The sample is loaded along with the recents, so refreshRows() can look it up in the same
    // way.
    if (openSample_) folders.push_back(SampleProject::installed());
    rows_->load(std::move(folders));
}

void RecentProjectsColumn::refreshRows() {
    for (int i = 0; i < list_->count(); ++i)
        if (auto* view = row(i)) view->display(rows_->row(folderOf(list_->item(i))));
    if (sampleRow_) sampleRow_->display(rows_->row(SampleProject::installed()));
}

// False means nothing was opened, either for want of a selection or because the folder cannot be
// opened; the Return key is then passed on.
bool RecentProjectsColumn::openSelection() {
    if (!selected_) return false;
    if (!rows_->canOpen(*selected_)) return false;
    projects_.open(*selected_);
    return true;
}

// Touches only the stored list; the rows here change when setRecents() brings a new one.
void RecentProjectsColumn::remove(const fs::path& folder) { recent_.remove(folder); }

// Replaces the menu of an earlier click and returns the new one unshown, for the caller to pop up.
// Both actions keep a copy of the folder, so they do not depend on the row. A missing folder can
// still be removed but not revealed.
QMenu* RecentProjectsColumn::menuFor(const fs::path& folder) {
    if (menu_) menu_->deleteLater();
    menu_ = new QMenu(this);
    menu_->setObjectName("recentMenu");
    menu_->setAttribute(Qt::WA_DeleteOnClose);
    QAction* reveal = menu_->addAction("Show in Finder");
    reveal->setEnabled(rows_->row(folder).exists);
    connect(reveal, &QAction::triggered, this, [folder] { Desktop::shared().reveal(qstring(folder.string())); });
    QAction* drop = menu_->addAction("Remove from List");
    connect(drop, &QAction::triggered, this, [this, folder] { remove(folder); });
    return menu_;
}

void RecentProjectsColumn::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window is known for certain only when the column is shown, and it may differ from the
    // last time; the filter then moves from the old window to the new one.
    if (watched_ != window()) {
        if (watched_) watched_->removeEventFilter(this);
        watched_ = window();
        watched_->installEventFilter(this);
    }
    reload();
}

bool RecentProjectsColumn::eventFilter(QObject* watched, QEvent* event) {
    // This event comes when the window loses activation as well as when it gains it; the check in
    // reload() lets only the gain through. The event itself is passed on.
    if (watched == watched_ && event->type() == QEvent::ActivationChange) reload();
    return QWidget::eventFilter(watched, event);
}

}  // namespace veltrix::ui
