/*
 * Shows a capture set as a scrolling matrix of tiles under pinned headers, and turns mouse,
 * keyboard, wheel and gesture input into calls on the coordinator. The coordinator owns layout and
 * selection; the item view's own selection is a mirror of it, kept in step under the `mirroring_`
 * flag. Content coordinates are viewport coordinates plus `offset()`, and after a scroll or resize
 * the layout is told the visible part before pictures are asked for. Painting works out tile looks
 * anew, notes which tiles are moving, and starts the one timer that repaints them until none is
 * left.
 */
#include "VeltrixUI/CaptureGrid/Views/CaptureGridView.h"

#include "VeltrixUI/CaptureGrid/CaptureDrag.h"
#include "VeltrixUI/CaptureGrid/CaptureItem.h"
#include "VeltrixUI/CaptureGrid/GridMenus.h"
#include "VeltrixUI/CaptureGrid/GridTableModel.h"
#include "VeltrixUI/CaptureGrid/TileHover.h"
#include "VeltrixUI/CaptureGrid/Views/GridAccessible.h"
#include "VeltrixUI/CaptureGrid/Views/GridHeaderPainter.h"
#include "VeltrixUI/CaptureGrid/Views/HeaderSprites.h"
#include "VeltrixUI/CaptureGrid/Views/TileDelegate.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/RunControl/CellBox.h"
#include "VeltrixUI/RunControl/TileImage.h"
#include "VeltrixUI/Shell/CaptureShowing.h"
#include "VeltrixUI/Shell/MenuState.h"
#include "VeltrixUI/Shell/QuickLookControl.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Support/DevelopmentHooks.h"
#include "VeltrixUI/Support/ReduceMotion.h"
#include "VeltrixUI/Support/ThumbnailCache.h"
#include "VeltrixUI/Support/Views/FocusRing.h"
#include "VeltrixUI/Support/Views/StillScrollBarStyle.h"
#include "VeltrixUI/Support/WorkPools.h"

#include <QAccessible>
#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QThreadPool>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <utility>

namespace veltrix::ui {

namespace {

// About 60 repaints a second while something moves; the timer rests otherwise.
constexpr int tickMilliseconds = 16;
constexpr double bounceSeconds = 0.5;

// The result points into `state` and is good only as long as that state stays unchanged.
const SettleProgress* settleProgress(const CellState& state) {
    if (!state.running) return nullptr;
    const auto* settling = std::get_if<CellState::RunningPhase::Settling>(&state.running->value);
    return settling ? &settling->progress : nullptr;
}

// What a tile paints, its shadow and selection included.
QRectF extent(const QRectF& frame, const TileLook& look) {
    // The selection needs 10 points on each side, the shadow its radius; the larger counts. A
    // hovered tile (radius 15, offset 14, lift 3) reaches 15 to the sides, 18 up and 29 down.
    const double side = std::max(look.selected ? 10.0 : 0.0, look.shadow.radius);
    return frame.adjusted(-side, -side - look.lift, side, side + look.shadow.offsetY);
}

// `step` is written only when the answer is true. The equals key counts as plus, which on many
// keyboards is the same key with Shift.
bool isZoomKey(const QKeyEvent* key, int& step) {
    if (!(key->modifiers() & Qt::ControlModifier)) return false;
    if (key->key() == Qt::Key_Equal || key->key() == Qt::Key_Plus)
        step = 1;
    else if (key->key() == Qt::Key_Minus)
        step = -1;
    else
        return false;
    return true;
}

}  // namespace

// The table is built from `*coordinator_`, so the coordinator has to exist first. Most of the body
// wires signals to the narrowest repaint that covers the change, since a repaint of the whole
// viewport works out the look of every tile on screen.
CaptureGridView::CaptureGridView(QWidget* parent)
    : QAbstractItemView(parent),
      coordinator_(std::make_unique<CaptureGridCoordinator>(&GridHeaderPainter::headlineWidth)),
      table_(std::make_unique<GridTableModel>(*coordinator_)),
      images_(std::make_unique<TileImages>(ThumbnailCache::shared())),
      hover_(std::make_unique<TileHover>()),
      reduceMotion_(ReduceMotion::isOn()) {
    setObjectName("captureGrid");
    // The comma expression makes the installation the initializer of a static, so it runs once per
    // process however many grids are made.
    static const bool accessible = (QAccessible::installFactory(&GridAccessible::factory), true);
    (void)accessible;
    elapsed_.start();
    coordinator_->attach(this);
    // Gives the table the same look that is painted, so that what it answers from a look matches
    // the picture on screen. No look while the slot is empty or the window state is gone.
    table_->setLook([this](const QModelIndex& index) -> std::optional<TileLook> {
        const auto paint = tilePaint(index);
        return paint ? std::optional(paint->look) : std::nullopt;
    });
    // The parent deletes the delegate: `setItemDelegate` takes no ownership. The callback holds a
    // bare `this`, which is fine because the delegate goes with the view.
    delegate_ = new TileDelegate([this](const QModelIndex& index) { return tilePaint(index); }, this);
    setItemDelegate(delegate_);
    setModel(table_.get());
    setSelectionMode(ExtendedSelection);
    setSelectionBehavior(SelectItems);
    setEditTriggers(NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    // The bars repaint at every scroll step; see StillScrollBarStyle.
    auto* bars = new StillScrollBarStyle;
    // `setStyle` does not take ownership either, and two bars share this one style, so the view is
    // made its owner.
    bars->setParent(this);
    horizontalScrollBar()->setStyle(bars);
    verticalScrollBar()->setStyle(bars);
    // Without tracking, moves would arrive only while a button is held, and hover would not follow
    // the pointer.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents, false);
    // The paint fills what it repaints itself: no second fill by Qt beforehand.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // `release` hands the data to the QDrag, which owns it from then on. `exec` runs its own event
    // loop and returns when the drag has ended, so callers must have their press state settled
    // before they get here.
    dragStarter_ = [](QWidget* source, std::unique_ptr<QMimeData> data, const DragImage& image) {
        auto* drag = new QDrag(source);
        drag->setMimeData(data.release());
        if (!image.image.isNull()) {
            drag->setPixmap(image.image);
            drag->setHotSpot(image.hotSpot);
        }
        drag->exec(Qt::CopyAction);
    };
    ticker_.setInterval(tickMilliseconds);
    connect(&ticker_, &QTimer::timeout, this, &CaptureGridView::tick);
    connect(&ReduceMotion::shared(), &ReduceMotion::changed, this, [this] {
        setReduceMotion(ReduceMotion::isOn());
        viewport()->update();
    });

    // The scroll ranges depend on the content's size, so they are worked out again before the
    // repaint.
    connect(coordinator_.get(), &CaptureGridCoordinator::layoutChanged, this, [this] {
        updateGeometries();
        viewport()->update();
    });
    // Rows and columns may now stand for other cells: animation records start afresh, the item
    // view's selection is rebuilt from the coordinator's paths, and the tiles now on screen ask
    // for their pictures.
    connect(coordinator_.get(), &CaptureGridCoordinator::structureChanged, this, [this] {
        motion_.clear();
        mirrorSelection();
        updateVisibleTiles();
        viewport()->update();
    });
    connect(coordinator_.get(), &CaptureGridCoordinator::scrollRequested, this, &CaptureGridView::scrollToOrigin);
    connect(coordinator_.get(), &CaptureGridCoordinator::headersChanged, this, [this] {
        // New contents: picture paths are checked on disk again.
        sources_.clear();
        repaintChangedHeaders();
    });
    connect(coordinator_.get(), &CaptureGridCoordinator::selectionChanged, this, [this] {
        mirrorSelection();
        viewport()->update();
    });
    connect(coordinator_.get(), &CaptureGridCoordinator::focusRequested, this, [this] {
        if (window()) setFocus(Qt::OtherFocusReason);
    });
    // A cell's change shows in three places: its tile, the header of its device group, which
    // counts the group's cells, and the picture it asks for.
    connect(table_.get(), &GridTableModel::boxChanged, this, [this](const QModelIndex& index) {
        const TilePath path{index.row(), index.column()};
        repaintTile(path);
        repaintDeviceHeader(index.column());
        // Only this tile's picture can have changed: the others keep what they asked for.
        showTile(path);
    });
    // A landed thumbnail passes through here before it is announced; `ready` has to be called for
    // it to go on.
    images_->setPrepare([this](const std::string& cellID, const QImage& image, std::function<void()> ready) {
        prepareSprite(cellID, image, std::move(ready));
    });
    connect(images_.get(), &TileImages::loaded, this, [this](const QString& cellID) {
        if (const auto path = coordinator_->path(cellID.toStdString())) repaintTile(*path);
    });
    // The lambda keeps the previously hovered id itself, as the signal names neither tile. On the
    // first change `before` is empty and only the entered tile is repainted.
    connect(hover_.get(), &TileHover::cellChanged, this, [this, before = std::optional<std::string>()]() mutable {
        // The tile left and the one entered, shadows and lift included.
        for (const auto& id : {before, hover_->cell()}) {
            const auto path = id ? coordinator_->path(*id) : std::nullopt;
            const QRect rect = path ? tileRect(*path) : QRect();
            const int bleed = int(TileDelegate::bleed);
            // A larger margin than in `repaintTile`, because hover changes the shadow outside the
            // tile.
            if (!rect.isEmpty()) viewport()->update(rect.adjusted(-bleed, -bleed, bleed, bleed));
        }
        before = hover_->cell();
    });
}

CaptureGridView::~CaptureGridView() {
    // Letting go of the table clears the selection, which is no choice of the user's.
    mirroring_ = true;
    // Done here, while the coordinator and the table still exist: the members are gone by the time
    // the base class's destructor runs.
    setModel(nullptr);
}

// ---- Geometry

QPointF CaptureGridView::offset() const {
    // Add this to a viewport point to get a content point, take it away for the reverse.
    return {double(horizontalScrollBar()->value()), double(verticalScrollBar()->value())};
}

// The part of the content that shows, pinned panes included, so a tile hidden beneath a pane still
// counts as on screen.
QRectF CaptureGridView::visibleContent() const { return QRectF(offset(), QSizeF(viewport()->size())); }

QRect CaptureGridView::tileRect(TilePath path) const {
    const auto frame = coordinator_->layout().tileFrame(path);
    // Rounded outwards to whole pixels: a span from 10.4 to 20.2 becomes 10 to 21. A path without
    // a frame gives an empty rectangle, which callers test for.
    return frame ? frame->translated(-offset()).toAlignedRect() : QRect();
}

QRect CaptureGridView::visualRect(const QModelIndex& index) const {
    if (!index.isValid()) return {};
    return tileRect({index.row(), index.column()});
}

std::optional<CaptureGridView::TilePath> CaptureGridView::tileAt(QPointF viewportPoint) const {
    const auto path = coordinator_->layout().tile(viewportPoint + offset());
    // A slot without a capture is no tile: a press there starts a rubber band, as a press in a gap
    // does.
    if (!path || !coordinator_->cellAt(*path)) return std::nullopt;
    return path;
}

QModelIndex CaptureGridView::indexAt(const QPoint& point) const {
    const auto path = tileAt(point);
    return path ? table_->index(*path) : QModelIndex();
}

// The hint is ignored: the view moves as far as the layout says is needed to show the tile, and
// not at all when it is given no new origin.
void CaptureGridView::scrollTo(const QModelIndex& index, ScrollHint) {
    if (!index.isValid()) return;
    // Asked of a copy: the coordinator's layout moves only when the view scrolls.
    MatrixLayout layout = coordinator_->layout();
    if (const auto origin = layout.ensureVisible({index.row(), index.column()})) scrollToOrigin(*origin);
}

int CaptureGridView::horizontalOffset() const { return horizontalScrollBar()->value(); }
int CaptureGridView::verticalOffset() const { return verticalScrollBar()->value(); }
bool CaptureGridView::isIndexHidden(const QModelIndex&) const { return false; }

// Sets the bars' ranges from the layout, then tells the coordinator the room and the visible part.
// Ranges come first, since a shrinking range can move a bar's value and with it `offset()`.
void CaptureGridView::updateGeometries() {
    const QSizeF content = coordinator_->layout().contentSize();
    const QSize view = viewport()->size();
    // Rounded up so that the last fraction of a pixel can be reached: content 1200.3 wide in a
    // view of 800 scrolls from 0 to 401. Content smaller than the view gives 0.
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(content.width())) - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(content.height())) - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    // The area lays its bars out at their size hints.
    coordinator_->setBareViewport(maximumViewportSize(), verticalScrollBar()->sizeHint().width());
    coordinator_->setVisible(visibleContent());
    updateVisibleTiles();
    QAbstractItemView::updateGeometries();
}

void CaptureGridView::resizeEvent(QResizeEvent* event) {
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
}

// Beneath the pinned panes everything moves with the content, and a whole-pixel
// step keeps each tile's place within a pixel: those pixels are moved, and
// only the strip they uncover is painted. The panes are painted again whole.
void CaptureGridView::scrollContentsBy(int dx, int dy) {
    // The right edge of the pinned row headers in viewport coordinates. It reads the layout's own
    // visible rectangle, so its answer changes with `setVisible`.
    const auto paneRight = [this] {
        const MatrixLayout& layout = coordinator_->layout();
        return layout.paneX() - layout.visible().left() + GridMetrics::rowHeaderWidth;
    };
    // Taken before the layout hears of the scroll, while it still describes the pixels now on
    // screen.
    const double paneBefore = paneRight();
    // Layout first, then pictures for what is visible now, then sprites for what comes next.
    coordinator_->setVisible(visibleContent());
    updateVisibleTiles();
    prepareAhead(dx, dy);
    const double paneAfter = paneRight();
    // The wider of the two positions, so that no pixel of a pane, where it was or where it is,
    // gets moved along with the tiles.
    const int pane = int(std::ceil(std::max(paneBefore, paneAfter)));
    const int band = int(std::ceil(GridMetrics::headerBand));
    const QRect port = viewport()->rect();
    const QRect moving = port.adjusted(pane, band, 0, 0);
    // The panes cover the whole viewport, so there is nothing to move and all of it is painted.
    if (moving.isEmpty()) {
        viewport()->update();
        return;
    }
    viewport()->scroll(dx, dy, moving);
    // The band is opaque: only a scroll across moves its headers, and a rubber band drawn over it.
    if (dx != 0 || bandOrigin_) viewport()->update(QRect(0, 0, port.width(), band));
    // The row headers are opaque and move only up and down, so a scroll
    // across leaves them as they were; the pane's other pixels (the gap beside
    // them, the room below the last row) show the tiles scrolled beneath, and
    // a rubber band is drawn over everything. One pixel more than the pane:
    // at a pixel ratio that is not whole, the device column the pane's edge
    // splits is neither moved nor in the pane.
    const QRect pinned(0, band, pane + 1, port.height() - band);
    QRect headers;
    const MatrixLayout& layout = coordinator_->layout();
    // The headers can be left alone only if nothing about them moved: no vertical scroll, the
    // pane's edge in the same place, and no rubber band over them.
    if (dy == 0 && paneBefore == paneAfter && layout.rows() > 0 && !bandOrigin_) {
        const QRectF first = layout.headerFrame(MatrixLayout::Kind::row, 0);
        const QRectF last = layout.headerFrame(MatrixLayout::Kind::row, layout.rows() - 1);
        const QPointF origin = layout.visible().topLeft();
        // Only pixels wholly inside the headers are spared: lower edges round up, upper ones down,
        // and the 1 comes off because a QRect's second corner is inclusive. A span from 12.3 to
        // 80.7 spares pixels 13 to 79.
        headers = QRect(QPoint(int(std::ceil(first.left() - origin.x())), int(std::ceil(first.top() - origin.y()))),
                        QPoint(int(std::floor(first.right() - origin.x())) - 1,
                               int(std::floor(last.bottom() - origin.y())) - 1))
                      .intersected(pinned);
    }
    viewport()->update(QRegion(pinned).subtracted(headers));
}

void CaptureGridView::scrollToOrigin(QPointF origin) {
    // Bars clamp a value to their range, so the ranges must match the current layout before the
    // values are set; otherwise an origin in newly added content would be cut short.
    updateGeometries();
    horizontalScrollBar()->setValue(int(std::lround(origin.x())));
    verticalScrollBar()->setValue(int(std::lround(origin.y())));
    // Told again because a bar whose value did not change sends nothing, and `scrollContentsBy`
    // would then not run.
    coordinator_->setVisible(visibleContent());
    viewport()->update();
}

// A thumbnail that landed is first made into its tile's sprite on a worker,
// so that the main thread only blits it; meanwhile the tile shows what it showed.
void CaptureGridView::prepareSprite(const std::string& cellID, const QImage& image, std::function<void()> ready) {
    const auto path = coordinator_->path(cellID);
    const auto frame = path ? coordinator_->layout().tileFrame(*path) : std::nullopt;
    const QModelIndex index = path ? table_->index(*path) : QModelIndex();
    // Only a tile on screen is worth a sprite. Each missing piece on the way (path, frame, cell)
    // ends in no paint and so in the plain `ready` below.
    auto paint = frame && frame->intersects(visibleContent()) && table_->cell(index) ? tilePaint(index) : std::nullopt;
    std::optional<TileDelegate::SpriteWork> work;
    // A settling tile shows its live preview before any thumbnail, so a sprite of the thumbnail
    // would not be seen.
    if (paint && !paint->look.liveFrame) {
        // The landed picture replaces the one `tilePaint` found, so the sprite is made from the
        // new thumbnail. The rest of the look stays as it stands now.
        paint->image = image;
        paint->stillImage = true;
        work = TileDelegate::spriteWork(QTransform(), viewport()->devicePixelRatioF(),
                                        QPainter::RenderHints::fromInt(paintHints_), frame->translated(-offset()),
                                        *paint, palette(), font());
    }
    // No sprite to make: the thumbnail is announced at once and the tile is painted the ordinary
    // way.
    if (!work) {
        ready();
        return;
    }
    // Back on the main thread through the application, which outlives the view; `ready` is the view's.
    WorkPools::pictures().start([view = QPointer(this), work = std::move(*work), ready = std::move(ready)] {
        WorkPools::yieldToTheWindow();
        QImage sprite = work.make();
        QMetaObject::invokeMethod(
            qApp,
            [view, work, ready, sprite = std::move(sprite)] {
                // The sprite is kept even when the view has gone; only `ready` needs the view.
                // Keeping it comes first, so that the repaint which `ready` leads to can find it.
                work.keep(sprite);
                if (view) ready();
            },
            Qt::QueuedConnection);
    });
}

// The tiles a tile's height ahead of the scroll have their sprites made on
// workers, so that uncovering them is a blit rather than a paint of placeholder and shadow.
void CaptureGridView::prepareAhead(int dx, int dy) {
    const OnePass pass(*this);
    const QRectF visible = visibleContent();
    // One tile height is the reach both ways: with 0 to 600 visible, tiles 260 high and a scroll
    // down, the tiles down to 860 are prepared.
    const double reach = coordinator_->layout().tileHeight();
    QRectF ahead = visible;
    // The deltas say how the content moves: a negative `dx` moves it left, which uncovers tiles on
    // the right.
    if (dx < 0) ahead.setRight(visible.right() + reach);
    if (dx > 0) ahead.setLeft(visible.left() - reach);
    if (dy < 0) ahead.setBottom(visible.bottom() + reach);
    if (dy > 0) ahead.setTop(visible.top() - reach);
    if (ahead == visible) return;
    for (const auto& element : coordinator_->layout().elements(ahead)) {
        // Headers are passed over, and so are tiles that already show, even in part: the normal
        // paint takes care of them.
        if (element.kind || element.frame.intersects(visible)) continue;
        const QModelIndex index = table_->index(element.row, element.item);
        // Working out a paint may list the tile among the moving ones although it is off screen;
        // `tick` takes it out again.
        const auto paint = table_->cell(index) ? tilePaint(index) : std::nullopt;
        if (!paint || paint->look.liveFrame) continue;
        auto work = TileDelegate::spriteWork(QTransform(), viewport()->devicePixelRatioF(),
                                             QPainter::RenderHints::fromInt(paintHints_),
                                             element.frame.translated(-offset()), *paint, palette(), font());
        if (!work) continue;
        // The job holds its work by value and does not touch the view, so it can finish after the
        // view is gone.
        WorkPools::pictures().start([work = std::move(*work)] {
            WorkPools::yieldToTheWindow();
            QImage sprite = work.make();
            QMetaObject::invokeMethod(
                qApp, [work, sprite = std::move(sprite)] { work.keep(sprite); }, Qt::QueuedConnection);
        });
    }
}

// One tile on screen asks for its picture again; off screen it asks nothing.
void CaptureGridView::showTile(TilePath path) {
    const auto frame = coordinator_->layout().tileFrame(path);
    // A tile off screen is asked for later by `updateVisibleTiles`, when a scroll brings it in.
    if (!frame || !frame->intersects(visibleContent())) return;
    const QModelIndex index = table_->index(path);
    const Cell* cell = table_->cell(index);
    CellBox* box = table_->box(index);
    // The grid's state is checked as well as its pointer: the window can be gone while the grid
    // record is still here.
    if (!cell || !box || !coordinator_->grid() || !coordinator_->grid()->state) return;
    const TileImage::LoadKey asked = pictureAsked(box->state());
    images_->show(cell->id(), *box, asked.source, asked.pixels);
}

// What a tile's look asks its picture for, without working out the rest of the look.
TileImage::LoadKey CaptureGridView::pictureAsked(const CellState& state) const {
    // Must stay in step with `TileLook::of`, which picks source and size the same way. If they
    // differed, the tile would load one thumbnail and look for another when it paints.
    return {sources_.source(state, outputRoot()),
            TileImage::pixels(coordinator_->layout().tileHeight(), viewport()->devicePixelRatioF())};
}

std::optional<std::filesystem::path> CaptureGridView::outputRoot() const {
    // While a pass is under way its remembered answer is used, so all tiles of one paint see the
    // same folder.
    if (passRoot_) return *passRoot_;
    const auto& grid = coordinator_->grid();
    return grid && grid->state ? grid->files->outputRoot() : std::nullopt;
}

// A pass over many tiles works out the output folder once.
CaptureGridView::OnePass::OnePass(const CaptureGridView& view) : view_(view) {
    // Passes may nest: the first to find nothing remembered fills it in and becomes the owner, and
    // an inner one changes nothing.
    if (!view_.passRoot_) {
        view_.passRoot_ = view_.outputRoot();
        owner_ = true;
    }
}

CaptureGridView::OnePass::~OnePass() {
    // Only the owner forgets the folder, so an inner pass that ends does not take it from the
    // outer one. The next pass looks it up afresh.
    if (owner_) view_.passRoot_.reset();
}

// The tiles on screen ask for their pictures; those that left let theirs go.
void CaptureGridView::updateVisibleTiles() {
    const auto& grid = coordinator_->grid();
    // Without a grid or its window nothing is asked for and nothing is let go.
    if (!grid || !grid->state) return;
    const OnePass pass(*this);
    // Collects the cells that are asked for in this round; whichever is not in it loses its
    // thumbnail at the end.
    std::set<std::string> shown;
    for (const auto& element : coordinator_->layout().elements(visibleContent())) {
        if (element.kind) continue;
        const QModelIndex index = table_->index(element.row, element.item);
        const Cell* cell = table_->cell(index);
        CellBox* box = table_->box(index);
        if (!cell || !box) continue;
        shown.insert(cell->id());
        const TileImage::LoadKey asked = pictureAsked(box->state());
        images_->show(cell->id(), *box, asked.source, asked.pixels);
    }
    // Comes after the loop, because it needs the complete set: called earlier it would drop the
    // pictures of tiles not reached yet.
    images_->keepOnly(shown);
}

// ---- Tiles

double CaptureGridView::now() const { return double(clock_ ? clock_() : elapsed_.elapsed()) / 1000.0; }

bool CaptureGridView::showsSelected(TilePath path) const {
    const bool selected = coordinator_->selectedPaths().contains(path);
    if (!bandOrigin_) return selected;
    // While a rubber band is drawn the coordinator's selection stays as it was, and `pending_`
    // says what it will be. A tile in one but not the other is shown as about to change.
    const bool covered = pending_.contains(path);
    const auto highlight = covered && !selected   ? CaptureItem::Highlight::forSelection
                           : !covered && selected ? CaptureItem::Highlight::forDeselection
                                                  : CaptureItem::Highlight::none;
    return CaptureItem::showsSelected(selected, highlight);
}

// Gathers what the delegate needs to draw one tile now. Though const, it updates the tile's
// animation record and its place in `animating_`, so calling it is what starts and ends
// animations. Hit tests and sprite work call it too, and nothing may rely on it being called once
// per frame.
std::optional<TilePaint> CaptureGridView::tilePaint(const QModelIndex& index) const {
    const Cell* cell = table_->cell(index);
    CellBox* box = table_->box(index);
    const auto& grid = coordinator_->grid();
    if (!cell || !box || !grid || !grid->state) return std::nullopt;
    const TilePath path{index.row(), index.column()};
    const CellState& state = box->state();
    const auto& aspects = coordinator_->layout().aspects();
    TileFacts facts;
    facts.height = coordinator_->layout().tileHeight();
    facts.pixelRatio = viewport()->devicePixelRatioF();
    facts.aspect =
        size_t(index.column()) < aspects.size() ? aspects[size_t(index.column())] : GridMetrics::unknownAspect;
    facts.outputRoot = outputRoot();
    facts.sources = &sources_;
    facts.context = grid->captures->reportContext(*cell);
    // Selection counts the rubber band's preview, so tiles light up while it is being drawn.
    facts.selected = showsSelected(path);
    facts.hovering = hover_->cell() == cell->id();
    facts.reduceMotion = reduceMotion_;
    facts.windowActive = isActiveWindow();
    TilePaint paint;
    paint.look = TileLook::of(*cell, state, facts);

    const SettleProgress* progress = settleProgress(state);
    // The image lies over the preview's own bytes, so it must be used before the cell's state
    // changes. The same goes for the landing frame below.
    if (paint.look.liveFrame && progress) paint.image = imageOf(progress->preview);
    // Pictures are tried in order: the live preview, the loaded or cached thumbnail, then the
    // frame the capture landed with, which bridges the wait for the thumbnail.
    if (!paint.image) {
        paint.image = images_->currentImage(cell->id(), paint.look.source, paint.look.pixelSize);
        // Set for thumbnails alone; a preview or a landing frame is not marked as still.
        paint.stillImage = paint.image.has_value();
    }
    if (!paint.image && state.landingFrame) paint.image = imageOf(*state.landingFrame);

    // Where each animation stands now; a tile that moves is ticked again.
    const double t = now();
    // Made on first sight and kept by cell id, not by path, so it belongs to the capture and not
    // to the slot.
    Moving& motion = motion_[cell->id()];
    // The pulse runs from the moment this view first notices the new landing, on its own clock;
    // `landedAt` itself is a date and serves to tell old landings from fresh ones.
    if (motion.landedAt != state.landedAt) {
        motion.landedAt = state.landedAt;
        motion.landedSeen = t;
    }
    const QString symbol = paint.look.chip && paint.look.chip->bounces ? paint.look.chip->spec.symbol : QString();
    // A changed symbol restarts the bounce. With no bouncing symbol the start is set so far back
    // that no bounce can be running.
    if (motion.symbol != symbol) {
        motion.symbol = symbol;
        motion.symbolSeen = symbol.isEmpty() ? -1e9 : t;
    }
    bool moving = false;
    const std::array<double, 4> target{paint.look.lift, paint.look.shadow.opacity, paint.look.shadow.radius,
                                       paint.look.shadow.offsetY};
    // A change of hover starts from what is drawn at this moment: a tile left halfway up at 1.5
    // points sinks from there and does not first jump to 3.
    if (motion.hovering != facts.hovering) {
        motion.hovering = facts.hovering;
        motion.hoverSeen = t;
        motion.from = motion.drawn;
    }
    const double micro = Motion::micro().milliseconds / 1000.0;
    // Reduced motion counts as already finished, so the target values apply at once.
    const double hovered = reduceMotion_ ? 1 : std::clamp((t - motion.hoverSeen) / micro, 0.0, 1.0);
    const double eased = 1 - (1 - hovered) * (1 - hovered);  // out-quad, as the shared micro motion
    // Halfway through the time `eased` is 0.75, so a lift from 0 to 3 stands at 2.25. Once the
    // time is over this is the target itself, and a later change of selection shows without
    // easing.
    for (size_t i = 0; i < target.size(); ++i) motion.drawn[i] = motion.from[i] + (target[i] - motion.from[i]) * eased;
    motion.easing = hovered < 1;
    // Past the easing the look keeps its own exact values and `drawn` equals them.
    if (motion.easing) {
        paint.look.lift = motion.drawn[0];
        paint.look.shadow = {motion.drawn[1], motion.drawn[2], motion.drawn[3]};
        paint.easing = true;
        moving = true;
    }
    if (!reduceMotion_) {
        // All tiles get the same time, not one counted from their own start, so their scan bands
        // run in step.
        paint.scanElapsed = t;
        moving = moving || paint.look.scanBand;
        if (paint.look.chip && paint.look.chip->spinner) {
            // The fraction of one turn, which takes a second.
            paint.spinner = std::fmod(t, 1.0);
            moving = true;
        }
        paint.pulse = TileMotion::pulseOpacity(t - motion.landedSeen, state.landedAt, QDateTime::currentDateTimeUtc(),
                                               paint.look.pulseEnabled);
        // Asked separately from the pulse's opacity, which is still 0 at the instant the landing
        // is noticed: going by the opacity, the flash would be over before it began.
        if (state.landedAt && t - motion.landedSeen < TileMotion::pulseRise + TileMotion::pulseFall &&
            state.landedAt->msecsTo(QDateTime::currentDateTimeUtc()) < TileMotion::pulseWindow * 1000)
            moving = true;
        // Goes from 0 up to 1 within half a second; after that the bounce is left unset and the
        // symbol rests.
        if (!symbol.isEmpty() && t - motion.symbolSeen < bounceSeconds) {
            paint.bounce = (t - motion.symbolSeen) / bounceSeconds;
            moving = true;
        }
    }
    // Membership is renewed at each call, so a tile whose motion has ended drops out on its last
    // repaint.
    if (moving)
        animating_.insert(path);
    else
        animating_.erase(path);
    return paint;
}

// A cell's state and its animations draw only inside the tile, lifted or not;
// shadow and selection change with hover and selection, which repaint more.
void CaptureGridView::repaintTile(TilePath path) {
    const QRect rect = tileRect(path);
    // Four pixels above leave room for the lift of up to 3 and one for rounding; the other sides
    // need just the one.
    if (!rect.isEmpty()) viewport()->update(rect.adjusted(-1, -4, 1, 1));
}

void CaptureGridView::repaintDeviceHeader(int column) {
    const int group = coordinator_->group(column);
    if (group < 0) return;
    // Marked stale before the repaint is asked for; the count itself waits for the paint, so many
    // cells that change between two paints cost one count.
    if (size_t(group) < staleDeviceHeaders_.size()) staleDeviceHeaders_[size_t(group)] = true;
    const QRectF frame = coordinator_->layout().headerFrame(MatrixLayout::Kind::device, group);
    viewport()->update(frame.translated(-offset()).toAlignedRect());
}

// A device header counts every cell of its group: a paint takes the one kept
// since the last update, made again only after a cell of the group changed.
std::optional<DeviceHeader> CaptureGridView::deviceHeaderToPaint(int group) {
    // A group not kept yet, as in a paint between a new structure and its headers, is worked out
    // directly and not stored.
    if (group < 0 || size_t(group) >= deviceHeaders_.size()) return coordinator_->deviceHeader(group);
    if (staleDeviceHeaders_[size_t(group)]) {
        deviceHeaders_[size_t(group)] = coordinator_->deviceHeader(group);
        staleDeviceHeaders_[size_t(group)] = false;
    }
    return deviceHeaders_[size_t(group)];
}

// Compares the headers now with those last shown and repaints where they differ. It also refills
// the kept device headers, which the paint draws from.
void CaptureGridView::repaintChangedHeaders() {
    // Stores the new headers and returns the indexes that changed. When the list became shorter
    // its new length is added as one more: from 4 headers to 3 equal ones gives index 3, so the
    // answer is not empty.
    const auto refreshed = [](auto& shown, int count, auto header) {
        auto now = shown;
        now.resize(size_t(count));
        for (int i = 0; i < count; ++i) now[size_t(i)] = header(i);
        std::vector<int> changed;
        for (int i = 0; i < count; ++i)
            if (size_t(i) >= shown.size() || shown[size_t(i)] != now[size_t(i)]) changed.push_back(i);
        if (shown.size() > now.size()) changed.push_back(count);
        shown = std::move(now);
        return changed;
    };
    const auto& c = *coordinator_;
    const auto columns = refreshed(columnHeaders_, c.columnCount(), [&](int i) { return c.columnHeader(i); });
    const auto rows = refreshed(rowHeaders_, c.rowCount(), [&](int i) { return c.rowHeader(i); });
    const auto devices = refreshed(deviceHeaders_, int(c.groups().size()), [&](int i) { return c.deviceHeader(i); });
    // All device headers were made just now, so none is stale, and the flags get the same length
    // as the headers they stand for.
    staleDeviceHeaders_.assign(deviceHeaders_.size(), false);
    if (!columns.empty() || !rows.empty()) {
        // The panes whole: tiles scroll under them.
        const double pane = c.layout().paneX() + GridMetrics::rowHeaderWidth - visibleContent().left();
        QRegion panes(QRect(0, 0, viewport()->width(), int(GridMetrics::headerBand) + 1));
        // The band across the top and the strip down the left side, the latter up to the right
        // edge of the row headers in viewport coordinates.
        panes += QRect(0, 0, int(std::ceil(pane)), viewport()->height());
        viewport()->update(panes);
    }
    for (int group : devices) {
        if (group >= int(c.groups().size())) continue;  // gone with a new structure, which repaints all
        const QRectF frame = c.layout().headerFrame(MatrixLayout::Kind::device, group);
        viewport()->update(frame.translated(-offset()).toAlignedRect());
    }
}

// Asks for repaints only. Whether a tile still moves is decided by `tilePaint` during that
// repaint, which takes finished tiles out of `animating_`.
void CaptureGridView::tick() {
    const QRectF visible = visibleContent();
    bool any = false;
    for (auto it = animating_.begin(); it != animating_.end();) {
        const auto frame = coordinator_->layout().tileFrame(*it);
        // Off screen a tile would not be painted and so would never leave the list by itself. It
        // is listed again when it is next painted.
        if (!frame || !frame->intersects(visible)) {
            it = animating_.erase(it);
            continue;
        }
        const Cell* cell = coordinator_->cellAt(*it);
        const auto moving = cell ? motion_.find(cell->id()) : motion_.end();
        // While the hover eases, the shadow grows or shrinks outside the tile, so the wide margin
        // is needed; other animations stay within the tile.
        if (moving != motion_.end() && moving->second.easing) {
            const int bleed = int(TileDelegate::bleed);
            viewport()->update(tileRect(*it).adjusted(-bleed, -bleed, bleed, bleed));
        } else {
            repaintTile(*it);
        }
        any = true;
        ++it;
    }
    // Nothing left to move: the timer stops, and the next paint that finds a moving tile starts it
    // again.
    if (!any) ticker_.stop();
}

namespace {

// Everything a header shows, as its sprite's name.
QString headerContent(const VariantHeader& header) {
    // Whatever the painter draws from the header must be part of this name, or an outdated sprite
    // would be shown after a change. The arguments go in together, so a "%2" within a name stays
    // as it is.
    return QStringLiteral("column|%1|%2|%3")
        .arg(QString::fromStdString(header.text()), QString::fromStdString(header.symbol().value_or("")),
             QString::fromStdString(header.appearanceText().value_or("")));
}

QString headerContent(const DeviceHeader& header, bool pinned) {
    const auto bar = header.bar();
    // A line break stands for an absent text, so that it differs from an empty one. The bar counts
    // in steps of a ten-thousandth, 0.33333 as 3333, and a pinned header has its own name because
    // it is drawn narrower.
    return QStringLiteral("device|%1|%2|%3|%4|%5|%6")
        .arg(QString::fromStdString(header.device), QString::fromStdString(header.glyph),
             QString::fromStdString(header.simulator.value_or("\n")),
             QString::fromStdString(header.statusText().value_or("\n")),
             bar ? QString::number(std::lround(*bar * 10000)) : QStringLiteral("-"), pinned ? QStringLiteral("p") : "");
}

QString headerContent(const RowHeader& header) {
    return QStringLiteral("row|%1|%2|%3")
        .arg(QString::fromStdString(header.number()), QString::fromStdString(header.name()),
             QString::fromStdString(header.flowLine().value_or("\n")));
}

}  // namespace

// Fills the dirty pieces, draws tiles and headers in order of depth, then the rubber band and the
// focus ring on top. What it finds moving on the way decides at the end whether the timer has to
// run.
void CaptureGridView::paintEvent(QPaintEvent* event) {
    const OnePass pass(*this);
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    // Kept for the sprites made outside a paint, which must be drawn with the same hints to match.
    paintHints_ = painter.renderHints().toInt();
    const QPointF shift = offset();
    const QPalette& palette = this->palette();
    // Piece by piece: a scroll's strip and panes have the whole viewport as their bounds.
    // The tiles lie on the window's own colour, as the headers do: no gutter beside the row headers.
    for (const QRect& piece : event->region()) painter.fillRect(piece, palette.color(QPalette::Window));
    const auto& layout = coordinator_->layout();
    // Grown by the farthest a tile paints, so that a tile outside the dirty part whose shadow
    // reaches into it is drawn as well.
    const QRectF dirty =
        QRectF(event->rect())
            .translated(shift)
            .adjusted(-TileDelegate::bleed, -TileDelegate::bleed, TileDelegate::bleed, TileDelegate::bleed);
    auto elements = layout.elements(dirty);
    // Pinned parts must cover the tiles beneath them. The sort is stable, so elements of equal
    // depth keep the layout's order from one paint to the next.
    std::stable_sort(elements.begin(), elements.end(), [](const auto& a, const auto& b) { return a.z < b.z; });
    const QRegion region = event->region();
    const bool pieces = region.rectCount() > 1;
    // The row headers' right edge: a device header's line pins to the tiles' side of it.
    const double paneRight = layout.paneX() + GridMetrics::rowHeaderWidth - shift.x();
    for (const auto& element : elements) {
        const QRectF rect = element.frame.translated(-shift);
        if (!element.kind) {
            // The farthest a tile paints, before its look is worked out: most of a partial repaint is skipped here.
            const double bleed = TileDelegate::bleed;
            if (!region.intersects(rect.adjusted(-bleed, -bleed, bleed, bleed).toAlignedRect())) continue;
            const QModelIndex index = table_->index(element.row, element.item);
            const Cell* cell = table_->cell(index);
            const auto paint = cell ? tilePaint(index) : std::nullopt;
            // The second, exact test: with the look known, a tile that does not reach the dirty
            // region after all is dropped.
            if (!paint || !region.intersects(extent(rect, paint->look).toAlignedRect())) continue;
            // Under a clip of many pieces every stroke and blit is cut piece by piece, slowly; a
            // plain rectangle keeps them on their fast paths. So the tile is painted once into each
            // piece it meets, as a rectangle: the pieces do not overlap, so every pixel is the same.
            if (pieces) {
                for (const QRect& piece : region.intersected(extent(rect, paint->look).toAlignedRect())) {
                    painter.setClipRect(piece);
                    TileDelegate::paintTile(painter, rect, *paint, palette);
                }
                // Without this the next element would be cut to the last piece of this one.
                painter.setClipping(false);
            } else {
                TileDelegate::paintTile(painter, rect, *paint, palette);
            }
            paintedATile_ = true;
            if (tilePainted_) tilePainted_(cell->id());
            continue;
        }
        if (!region.intersects(rect.toAlignedRect())) continue;
        // As a tile: under many pieces, piece by piece with plain rectangle clips.
        const QRegion headerPieces =
            pieces ? region.intersected(rect.toAlignedRect().adjusted(-2, -2, 2, 2)) : QRegion();
        // Draws once per dirty piece, or just once without a clip when the region is a single
        // rectangle.
        const auto eachPiece = [&](const auto& draw) {
            if (!pieces) return draw();
            for (const QRect& piece : headerPieces) {
                painter.setClipRect(piece);
                draw();
            }
            painter.setClipping(false);
        };
        switch (*element.kind) {
        case MatrixLayout::Kind::band: GridHeaderPainter::band(painter, rect, palette); break;
        case MatrixLayout::Kind::corner: GridHeaderPainter::corner(painter, rect, palette); break;
        case MatrixLayout::Kind::column:
            if (const auto header = coordinator_->columnHeader(element.item))
                eachPiece([&] {
                    HeaderSprites::paint(
                        painter, rect, headerContent(*header), palette,
                        [&](QPainter& p, const QRectF& r) { GridHeaderPainter::column(p, r, *header, palette); });
                });
            break;
        case MatrixLayout::Kind::device:
            // Taken from the kept headers, because counting all cells of a group at each animation
            // frame would cost too much.
            if (const auto header = deviceHeaderToPaint(element.item)) {
                // The header is shortened to what shows between the row headers and the right
                // edge, so its text stays in sight while its columns scroll by.
                const QRectF shown = GridHeaderPainter::pinnedDevice(rect, paneRight, viewport()->width());
                const bool pinned = shown.width() < rect.width();
                if (shown.isEmpty()) break;  // pinned out of sight
                // While its cells run it changes on every step: kept, it would be drawn twice each time.
                if (header->bar())
                    GridHeaderPainter::device(painter, shown, *header, palette, pinned);
                else
                    eachPiece([&] {
                        HeaderSprites::paint(painter, shown, headerContent(*header, pinned), palette,
                                             [&](QPainter& p, const QRectF& r) {
                                                 GridHeaderPainter::device(p, r, *header, palette, pinned);
                                             });
                    });
            }
            break;
        case MatrixLayout::Kind::row:
            if (const auto header = coordinator_->rowHeader(element.row))
                eachPiece([&] {
                    HeaderSprites::paint(
                        painter, rect, headerContent(*header), palette,
                        [&](QPainter& p, const QRectF& r) { GridHeaderPainter::row(p, r, *header, palette); });
                });
            break;
        }
    }
    // Held in content coordinates, so the band stays on the tiles it was drawn over when the view
    // scrolls.
    if (bandOrigin_ && !band_.isEmpty()) {
        QColor fill = palette.color(QPalette::Highlight);
        fill.setAlphaF(0.15f);
        painter.setPen(QPen(palette.color(QPalette::Highlight), 1));
        painter.setBrush(fill);
        painter.drawRect(band_.translated(-shift));
    }
    // The keys here, moved by the keyboard: a ring inside the edge, over the pinned headers.
    if (FocusRing::shown(*this)) FocusRing::paint(painter, QRectF(viewport()->rect()), FocusRing::plain(palette));
    // Started here because the paint has just learned what moves. With reduced motion it is not
    // started at all.
    if (!animating_.empty() && !reduceMotion_ && !ticker_.isActive()) ticker_.start();
    if (paintedATile_ && images_->settled() && DevelopmentHooks::quitsOncePainted())
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

// ---- Selection

void CaptureGridView::mirrorSelection() {
    // There is no selection model until the view has been given a model.
    if (!selectionModel()) return;
    QItemSelection selection;
    // The coordinator's paths are the truth; the item view's selection is replaced by them whole.
    for (const TilePath& path : coordinator_->selectedPaths()) {
        const QModelIndex index = table_->index(path);
        selection.select(index, index);
    }
    // Tells `selectionChanged` that this change comes from the coordinator; without the flag it
    // would be sent straight back.
    mirroring_ = true;
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    mirroring_ = false;
}

void CaptureGridView::commit(const std::set<TilePath>& paths) {
    // The coordinator first, as the mirror is made from its paths.
    coordinator_->syncSelection(paths);
    mirrorSelection();
    viewport()->update();
}

std::set<CaptureGridView::TilePath> CaptureGridView::tilesIn(const QRectF& content) const {
    std::set<TilePath> found;
    for (const auto& element : coordinator_->layout().elements(content)) {
        // Headers are among the elements and are passed over; empty slots fall out below. A
        // rectangle without width or height meets no tile, so a rubber band has to open before it
        // takes anything.
        if (element.kind || !element.frame.intersects(content)) continue;
        const TilePath path{element.row, element.item};
        if (coordinator_->cellAt(path)) found.insert(path);
    }
    return found;
}

// The item view calls this with a viewport rectangle when the keyboard extends a selection. It
// changes just the selection model; `selectionChanged` then carries the result to the coordinator.
void CaptureGridView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) {
    QItemSelection selection;
    for (const TilePath& path : tilesIn(QRectF(rect.normalized()).translated(offset()))) {
        const QModelIndex index = table_->index(path);
        selection.select(index, index);
    }
    selectionModel()->select(selection, flags);
}

QRegion CaptureGridView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    for (const QModelIndex& index : selection.indexes()) region += visualRect(index);
    return region;
}

void CaptureGridView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QAbstractItemView::selectionChanged(selected, deselected);
    // The coordinator already knows of a change it caused itself.
    if (mirroring_) return;
    // The keyboard's moves: the item view changed its own selection.
    std::set<TilePath> paths;
    // The full selection is sent, not the difference, so the coordinator cannot drift from it.
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) paths.insert({index.row(), index.column()});
    coordinator_->syncSelection(paths);
    viewport()->update();
}

// Arrows go to the neighbouring tile that holds a capture, skipping empty slots.
QModelIndex CaptureGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int rows = coordinator_->rowCount(), columns = coordinator_->columnCount();
    if (rows == 0 || columns == 0) return {};
    QModelIndex current = currentIndex();
    // Without a current tile the move starts from the first selected one, and without a selection
    // it goes to the first capture by row, then column.
    if (!current.isValid() && !coordinator_->selectedPaths().empty())
        current = table_->index(*coordinator_->selectedPaths().begin());
    const auto first = [&]() -> QModelIndex {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                if (coordinator_->cellAt({r, c})) return table_->index(r, c);
        return {};
    };
    if (!current.isValid()) return first();
    int dr = 0, dc = 0, steps = 1;
    switch (action) {
    case MoveUp: dr = -1; break;
    case MoveDown: dr = 1; break;
    case MoveLeft:
    case MovePrevious: dc = -1; break;
    case MoveRight:
    case MoveNext: dc = 1; break;
    case MoveHome:
        dc = -1;
        // More steps than the row can hold, so the walk ends at the outermost capture of the row.
        steps = columns;
        break;
    case MoveEnd:
        dc = 1;
        steps = columns;
        break;
    case MovePageUp:
        dr = -1;
        // As many whole rows as the viewport is high: 900 over a tile and gap of 280 gives 3. At
        // least one, so that tiles taller than the view can still be paged.
        steps = std::max(1, int(viewport()->height() / (coordinator_->layout().tileHeight() + GridMetrics::gap)));
        break;
    case MovePageDown:
        dr = 1;
        steps = std::max(1, int(viewport()->height() / (coordinator_->layout().tileHeight() + GridMetrics::gap)));
        break;
    }
    TilePath path{current.row(), current.column()};
    TilePath best = path;
    // Only slots with a capture count as a step. With captures in columns 0 and 3, right from 0
    // passes 1 and 2 and ends at 3. When the edge comes first the last capture found is taken, or
    // the start if there was none.
    for (int moved = 0; moved < steps;) {
        path.row += dr;
        path.column += dc;
        if (path.row < 0 || path.row >= rows || path.column < 0 || path.column >= columns) break;
        if (coordinator_->cellAt(path)) {
            best = path;
            ++moved;
        }
    }
    return table_->index(best);
}

// ---- Input

bool CaptureGridView::event(QEvent* event) {
    // The selection ring takes the accent only in the active window.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) viewport()->update();
    // Accepting this event makes Qt deliver the key to the grid as a normal key press and not to a
    // window shortcut for the same keys.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        int step = 0;
        if (isZoomKey(key, step) || key->matches(QKeySequence::Copy) || key->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
    }
    return QAbstractItemView::event(event);
}

bool CaptureGridView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::NativeGesture: {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        const QPointF at = gesture->position() + offset();
        if (gesture->gestureType() == Qt::BeginNativeGesture) {
            // A gesture has begun but nothing has been zoomed yet: the first zoom value that
            // follows is reported as `began`, later ones as `changed`.
            gesturing_ = false;
        } else if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            coordinator_->pinch(
                gesture->value(), at,
                gesturing_ ? CaptureGridCoordinator::PinchPhase::changed : CaptureGridCoordinator::PinchPhase::began);
            gesturing_ = true;
        } else if (gesture->gestureType() == Qt::EndNativeGesture && gesturing_) {
            coordinator_->pinch(0, at, CaptureGridCoordinator::PinchPhase::ended);
            gesturing_ = false;
        }
        return true;
    }
    // No move event comes from outside the viewport, so the last tile would stay hovered without
    // this.
    case QEvent::Leave: setHover(std::nullopt); break;
    case QEvent::ToolTip:
        return showHeaderToolTip(static_cast<QHelpEvent*>(event)) || QAbstractItemView::viewportEvent(event);
    default: break;
    }
    return QAbstractItemView::viewportEvent(event);
}

// Without a current tile the item view makes the one after the selection's
// first current as the focus comes, and the first arrow would skip a tile: a
// selection the window gave (a new page, a closed viewer) starts at its first.
void CaptureGridView::focusInEvent(QFocusEvent* event) {
    const auto& selected = coordinator_->selectedPaths();
    if (!currentIndex().isValid() && !selected.empty() && selectionModel()) {
        const bool scrolls = hasAutoScroll();
        // Auto scroll is off for the moment, since making a tile current would otherwise scroll
        // the grid merely because it got the focus. The earlier setting is put back.
        setAutoScroll(false);
        selectionModel()->setCurrentIndex(table_->index(*selected.begin()), QItemSelectionModel::NoUpdate);
        setAutoScroll(scrolls);
    }
    QAbstractItemView::focusInEvent(event);
    viewport()->update(FocusRing::band(viewport()->rect()));
}

void CaptureGridView::focusOutEvent(QFocusEvent* event) {
    QAbstractItemView::focusOutEvent(event);
    viewport()->update(FocusRing::band(viewport()->rect()));
}

// Over the pinned panes the header there has the tooltip, and the band and
// corner none; tiles answer through the table's tooltip role.
bool CaptureGridView::showHeaderToolTip(QHelpEvent* event) {
    const MatrixLayout& layout = coordinator_->layout();
    const QPointF content = QPointF(event->pos()) + offset();
    // False means not handled here, and the item view goes on to ask the table.
    if (!layout.isOverPanes(content)) return false;
    const auto hit = layout.header(content);
    const auto text = hit ? coordinator_->toolTip(*hit) : std::nullopt;
    if (!text) {
        // True without a text: an older tip is taken down, and the tile hidden beneath the pane
        // does not get to show its own.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // The tip goes when the pointer leaves the header's shown part.
    const QRect shown = layout.headerFrame(*hit).translated(-offset()).toAlignedRect() & viewport()->rect();
    QToolTip::showText(event->globalPos(), QString::fromStdString(*text), viewport(), shown);
    return true;
}

bool CaptureGridView::canPerform(EditCommand command) {
    const auto& grid = coordinator_->grid();
    // Copy is the one command offered, and only when the selection has pictures to give.
    return command == EditCommand::copy && grid && grid->state && !grid->captures->selectedPictures().empty();
}

void CaptureGridView::perform(EditCommand command) {
    const auto& grid = coordinator_->grid();
    if (command == EditCommand::copy && grid && grid->state) copyPictures(grid->captures->selectedPictures());
}

void CaptureGridView::keyPressEvent(QKeyEvent* event) {
    const auto& grid = coordinator_->grid();
    // The roles go with the window, which the state's guard watches.
    const bool window = grid && grid->state;
    int step = 0;
    if (isZoomKey(event, step)) {
        if (window) step > 0 ? grid->commands->zoomIn() : grid->commands->zoomOut();
        // Taken even when the window is gone, so a zoom key is not passed on to the item view's
        // own key handling.
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        perform(EditCommand::copy);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: coordinator_->openSelection(); return;
    case Qt::Key_Space:
        // A held key repeats, which would open and close the preview over and over; repeats are
        // swallowed.
        if (!event->isAutoRepeat() && window) grid->quickLook->toggleQuickLook();
        return;
    case Qt::Key_Escape:
        if (window) grid->commands->deselectAll();
        return;
    default: break;
    }
    // Everything else, arrows and paging included, is left to the item view, which comes back
    // through `moveCursor` and `setSelection`.
    QAbstractItemView::keyPressEvent(event);
}

void CaptureGridView::mousePressEvent(QMouseEvent* event) {
    // What an earlier press left behind is dropped before the button is looked at, so a press of
    // another button also ends a pending drag or click.
    pressed_.reset();
    buttonPressed_.reset();
    comesDownTo_.reset();
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    const QPointF content = event->position() + offset();
    const auto& layout = coordinator_->layout();
    const bool adding = event->modifiers() & Qt::ControlModifier;
    const bool extending = event->modifiers() & Qt::ShiftModifier;
    // Headers are tested before tiles because tiles scroll beneath them, and a press must go to
    // what is seen.
    if (const auto hit = layout.header(content)) {
        coordinator_->select(*hit, adding);
        return;
    }
    if (layout.isOverPanes(content)) return;
    const auto path = tileAt(event->position());
    if (!path) {
        bandOrigin_ = content;
        band_ = QRectF();
        // With Ctrl or Shift the band adds to the selection, otherwise it starts from nothing.
        bandBase_ = adding || extending ? coordinator_->selectedPaths() : std::set<TilePath>{};
        pending_ = bandBase_;
        // The old selection is about to go, and shows as unselected from the press on, not from
        // the first move.
        if (!adding && !extending && !coordinator_->selectedPaths().empty()) viewport()->update();
        return;
    }
    if (onCaptureAgain(*path, event->position())) {
        buttonPressed_ = path;  // it acts on release, and only over the button
        return;
    }
    pressed_ = path;
    pressPoint_ = event->position().toPoint();
    std::set<TilePath> selected = coordinator_->selectedPaths();
    // Narrowing at once would lose the other tiles before a drag could begin, so the choice waits
    // for the release.
    if (selected.contains(*path) && selected.size() >= 2 && !adding && !extending) {
        comesDownTo_ = path;  // a drag carries them all; a plain release narrows
    } else if (adding && !extending) {
        // `erase` returns 0 if the tile was not selected, and then it is added: one toggle in
        // either case.
        if (!selected.erase(*path)) selected.insert(*path);
        anchor_ = path;
        commit(selected);
    } else if (extending && anchor_ && coordinator_->cellAt(*anchor_)) {
        // The range is the rectangle between anchor and pressed tile: from row 1, column 1 to row
        // 2, column 3 that is six slots, less the empty ones. The anchor stays, so a further Shift
        // press spans from the same tile.
        std::set<TilePath> range = adding ? selected : std::set<TilePath>{};
        for (int r = std::min(anchor_->row, path->row); r <= std::max(anchor_->row, path->row); ++r)
            for (int c = std::min(anchor_->column, path->column); c <= std::max(anchor_->column, path->column); ++c)
                if (coordinator_->cellAt({r, c})) range.insert({r, c});
        commit(range);
    } else {
        // A plain press, or Shift without a usable anchor, selects this tile alone and makes it
        // the anchor.
        anchor_ = path;
        commit({*path});
    }
    mirroring_ = true;
    // The keyboard goes on from the pressed tile. `NoUpdate` leaves the selection just committed
    // as it is.
    selectionModel()->setCurrentIndex(table_->index(*path), QItemSelectionModel::NoUpdate);
    mirroring_ = false;
}

void CaptureGridView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() == Qt::NoButton) {
        setHover(tileAt(event->position()));
        return;
    }
    // Small movements of the hand within the system's drag distance still count as a click.
    if (pressed_ &&
        (event->position().toPoint() - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
        comesDownTo_.reset();
        // The press is cleared before the call, because the drag runs its own event loop and must
        // not be started a second time from there.
        startDragging(*std::exchange(pressed_, std::nullopt));
        return;
    }
    if (bandOrigin_) {
        band_ = QRectF(*bandOrigin_, event->position() + offset()).normalized();
        // Built anew from the base at each move, so tiles the shrinking band leaves behind drop
        // out again.
        pending_ = bandBase_;
        for (const TilePath& path : tilesIn(band_)) pending_.insert(path);
        viewport()->update();
    }
}

void CaptureGridView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const auto held = std::exchange(buttonPressed_, std::nullopt)) {
        const Cell* cell = coordinator_->cellAt(*held);
        // The pointer must still be over the button: moving off before the release calls the
        // capture off. The cell is looked up again, as it may have changed since the press.
        if (cell && onCaptureAgain(*held, event->position())) coordinator_->captureAgain(*cell);
        return;
    }
    if (bandOrigin_) {
        // Copied out and the band ended before the commit, so that the repaint shows the plain
        // selection without the band's preview.
        const auto chosen = pending_;
        bandOrigin_.reset();
        band_ = QRectF();
        // A band that changes nothing, such as a click in a gap with nothing selected, sends no
        // selection to the coordinator.
        if (chosen != coordinator_->selectedPaths()) commit(chosen);
        viewport()->update();
    }
    // No drag took place, so the press on one of several selected tiles now selects that one
    // alone.
    if (comesDownTo_) {
        anchor_ = comesDownTo_;
        commit({*comesDownTo_});
    }
    comesDownTo_.reset();
    pressed_.reset();
}

void CaptureGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPointF content = event->position() + offset();
    if (coordinator_->layout().header(content) || coordinator_->layout().isOverPanes(content)) return;
    // A double click on the capture button is left out, so it does not open the tile as well.
    if (const auto path = tileAt(event->position()); path && !onCaptureAgain(*path, event->position()))
        coordinator_->open(*path);
}

// The button moves with the tile, so the test uses the lift as drawn at this moment, partway
// through its easing if need be. Works only while the tile's look offers the button.
bool CaptureGridView::onCaptureAgain(TilePath path, QPointF viewportPoint) const {
    const auto paint = tilePaint(table_->index(path));
    return paint && paint->look.captureAgain &&
           TileDelegate::captureAgainRect(QRectF(tileRect(path)), paint->look.lift).contains(viewportPoint);
}

void CaptureGridView::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractItemView::wheelEvent(event);
        return;
    }
    // Each whole notch is one whole pinch at the pointer.
    wheelRest_ += event->angleDelta().y();
    const QPointF at = event->position() + offset();
    // A mouse wheel sends 120 per notch, finer devices send less. A sum of 300 makes two pinches
    // and leaves 60 for the next event; the sign works the same for the other direction.
    while (std::abs(wheelRest_) >= 120) {
        const int sign = wheelRest_ > 0 ? 1 : -1;
        coordinator_->pinchOnce(0.1 * sign, at);
        wheelRest_ -= 120 * sign;
    }
    event->accept();
}

void CaptureGridView::contextMenuEvent(QContextMenuEvent* event) {
    const QPointF content = QPointF(event->pos()) + offset();
    std::optional<GridMenus::Menu> items;
    // The header is asked first for the same reason as in a press: it lies over the tiles. Neither
    // header nor tile gives no menu.
    if (const auto hit = coordinator_->layout().header(content))
        items = GridMenus::header(*coordinator_, *hit);
    else if (const auto path = tileAt(event->pos()))
        items = GridMenus::tile(*coordinator_, *path);
    if (!items || items->empty()) return;
    auto* menu = new QMenu(this);
    menu->setObjectName("gridMenu");
    // `popup` returns at once, so the menu has to live on by itself and is deleted when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const ClosureMenuItem& item : *items) {
        if (item.isSeparator()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(item.title);
        // The handler is copied into the connection, because `items` is gone by the time an entry
        // is chosen.
        connect(action, &QAction::triggered, menu, [handler = item.handler] { handler(); });
    }
    menu->popup(event->globalPos());
}

void CaptureGridView::setHover(const std::optional<TilePath>& path) {
    const Cell* cell = path ? coordinator_->cellAt(*path) : nullptr;
    if (cell) {
        hover_->update(cell->id(), true);
    } else if (const auto& hovered = hover_->cell()) {
        hover_->update(*hovered, false);
    }
}

void CaptureGridView::startDragging(TilePath pressed) {
    const auto& grid = coordinator_->grid();
    if (!grid || !grid->state) return;
    // The drag carries all selected cells, not just the one under the pointer; the press has
    // already seen to it that the pressed tile is among them.
    const auto cells = grid->captures->selectedCells();
    const auto captures = draggedCaptures(*grid->captures, cells);
    // Cells without a capture to give are no reason to drag: if none has one, no drag starts.
    if (captures.empty()) return;
    auto data = dragData(DragFolders::shared().files(captures, int(cells.size())));
    if (!data || !dragStarter_) return;
    DragImage image;
    if (const QRect tile = tileRect(pressed); !tile.isEmpty()) {
        // A picture of the tile as it stands on screen, held at the point where it was pressed.
        // When the tile has no rectangle the drag goes on without a picture.
        image.image = viewport()->grab(tile);
        image.hotSpot = pressPoint_ - tile.topLeft();
    }
    dragStarter_(this, std::move(data), image);
}

}  // namespace veltrix::ui
