/*
 * Lays out an export's files as tiles, under a heading for each locale and in a wrapping grid for
 * each device, and passes input to ExportBrowserModel. The model holds the folder, tile height and
 * selection; its signals lead back to showFolder, showHeight and showSelection, which update the
 * widgets. Keys, pinches and wheel zoom are caught by an event filter on the scroll area and its
 * viewport. tiles_ and aspects_ hold plain pointers to tiles owned by content_, so the three are
 * always replaced together. The layout sizes each cell like its grid's first tile.
 */
#include "VeltrixUI/Exports/Views/ExportFolderView.h"

#include "VeltrixUI/Exports/ExportBrowserModel.h"
#include "VeltrixUI/Exports/Views/ExportFileTile.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Support/Views/EmptyState.h"
#include "VeltrixUI/Support/Views/Spinner.h"
#include "VeltrixUI/Support/Views/TextStyles.h"
#include "VeltrixUI/Support/Views/TileSizeBar.h"

#include <QKeyEvent>
#include <QLabel>
#include <QNativeGestureEvent>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace veltrix::ui {

namespace {
// Both the measuring and the placing of rows use this value; if they differed, the grid's height
// would not match where its tiles end.
constexpr double rowSpacing = 12;
// The margin around the content, which measureWidth takes off again on both sides.
constexpr int inset = 16;
}  // namespace

// ---- FlowRowsLayout

FlowRowsLayout::FlowRowsLayout(QWidget* parent) : ItemListLayout(parent) { setContentsMargins(0, 0, 0, 0); }

// The first item speaks for the whole grid, which works because a grid holds one device's files
// and these share an aspect and height. An empty layout gives an invalid size.
QSizeF FlowRowsLayout::cell() const { return items().empty() ? QSizeF() : QSizeF(items().front()->sizeHint()); }

QSize FlowRowsLayout::sizeHint() const { return FlowRows::size(count(), cell(), std::nullopt, rowSpacing).toSize(); }

// One cell, so the grid can narrow down to a single column instead of forcing the content wider
// than the viewport.
QSize FlowRowsLayout::minimumSize() const { return cell().toSize(); }

// The height depends on how many tiles fit in a row at this width. It is rounded up, 252.3 to 253,
// so the last caption is not cut.
int FlowRowsLayout::heightForWidth(int width) const {
    return int(std::ceil(FlowRows::size(count(), cell(), double(width), rowSpacing).height()));
}

void FlowRowsLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QSizeF size = cell();
    for (int i = 0; i < count(); ++i) {
        // The position is worked out in fractions from the index and rounded for that tile alone,
        // so rounding errors do not add up along a row.
        const QRect place(FlowRows::place(i, size, QRectF(rect), rowSpacing).toPoint(), size.toSize());
        // A tile straight, without its item measuring it again: every cell is the first's size.
        if (QWidget* tile = items()[size_t(i)]->widget())
            tile->setGeometry(place);
        else
            items()[size_t(i)]->setGeometry(place);
    }
}

// ---- ExportFolderView

ExportFolderView::ExportFolderView(WindowState& state, ExportBrowsing& browsing, QuickLookControl& quickLook,
                                   const std::string& name, QWidget* parent)
    : QWidget(parent),
      state_(&state),
      browser_(std::make_unique<ExportBrowserModel>(state, browsing, quickLook, name)) {
    setObjectName("exportFolderView");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* stackHost = new QWidget;
    stack_ = new QStackedLayout(stackHost);
    spinner_ = new QWidget;
    auto* spinnerColumn = new QVBoxLayout(spinner_);
    spinnerColumn->addWidget(new SpinnerView(24), 0, Qt::AlignCenter);
    empty_ = new EmptyState("square.and.arrow.up", "Nothing Here");
    empty_->setObjectName("exportFolderEmpty");
    empty_->setDescription("This export's folder is empty.");
    scroll_ = new QScrollArea;
    scroll_->setObjectName("exportFolderGrid");
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::StrongFocus);
    // Both need the filter: keys go to the scroll area, which has the focus, while gestures and
    // the wheel go to its viewport.
    scroll_->installEventFilter(this);
    scroll_->viewport()->installEventFilter(this);
    stack_->addWidget(spinner_);
    stack_->addWidget(empty_);
    stack_->addWidget(scroll_);
    column->addWidget(stackHost, 1);
    bar_ = new TileSizeBar;
    column->addWidget(bar_);

    // The slider does not resize tiles itself. The value goes to the model, and heightChanged
    // brings it back through showHeight, the same way a pinch does.
    connect(bar_, &TileSizeBar::sizeEdited, this, [this](double points) { browser_->setSize(points); });
    connect(browser_.get(), &ExportBrowserModel::folderChanged, this, &ExportFolderView::showFolder);
    connect(browser_.get(), &ExportBrowserModel::heightChanged, this, &ExportFolderView::showHeight);
    connect(browser_.get(), &ExportBrowserModel::selectionChanged, this, [this] { showSelection(true); });
    // The function is also copied into the window state, which can outlive this view, so it holds
    // a guarded pointer and then does nothing.
    QPointer<QScrollArea> grid(scroll_);
    browser_->focusGrid = [grid] {
        if (grid) grid->setFocus(Qt::OtherFocusReason);
    };
    state.focusGrid = browser_->focusGrid;
    bar_->setSize(browser_->height());
    stack_->setCurrentWidget(spinner_);
    // Reading comes last, with the signals connected and the spinner up, so that no answer can
    // arrive before its slots are in place.
    browser_->read();
}

// Members go before the QWidget base deletes the child widgets, so the model is gone while tiles
// still exist. That is why the tiles' pick callback guards its pointer to the model.
ExportFolderView::~ExportFolderView() = default;

// Null for a file that has no tile in the folder now shown.
ExportFileTile* ExportFolderView::tile(const std::filesystem::path& file) const {
    const auto found = tiles_.find(file);
    return found == tiles_.end() ? nullptr : found->second;
}

// Taken from aspects_, which was filled in display order: by locale, then device, then file.
std::vector<ExportFileTile*> ExportFolderView::tiles() const {
    std::vector<ExportFileTile*> all;
    for (const auto& [tile, aspect] : aspects_) all.push_back(tile);
    return all;
}

void ExportFolderView::showFolder() {
    const auto& folder = browser_->folder();
    // The tile pointers are dropped before the tiles themselves are deleted with content_, so no
    // lookup can find a dead one.
    tiles_.clear();
    aspects_.clear();
    delete content_;
    content_ = nullptr;
    // No folder means the reading has not delivered one, so the spinner shows; a folder without
    // locales was read and is empty.
    if (!folder || folder->locales.empty()) {
        stack_->setCurrentWidget(folder ? static_cast<QWidget*>(empty_) : spinner_);
        return;
    }
    content_ = new QWidget;
    content_->setObjectName("exportFolderContent");
    auto* rows = new QVBoxLayout(content_);
    rows->setContentsMargins(inset, inset, inset, inset);
    rows->setSpacing(16);
    QPointer<ExportBrowserModel> browser(browser_.get());
    const auto pick = [browser](const QUrl& file, int count) {
        if (browser) browser->pick(file, count);
    };
    for (const auto& locale : folder->locales) {
        auto* heading = new QLabel(QString::fromStdString(locale.name));
        heading->setObjectName("exportLocaleHeading");
        heading->setFont(TextStyles::sized(14, QFont::Bold));
        rows->addWidget(heading);
        for (const auto& device : locale.devices) {
            auto* grid = new QWidget;
            grid->setObjectName("exportDeviceGrid");
            grid->setAccessibleName(QString::fromStdString(device.name));
            auto* flow = new FlowRowsLayout(grid);
            for (const auto& file : device.files) {
                auto* tile = new ExportFileTile(file, pick);
                flow->addWidget(tile);
                tiles_[file] = tile;
                // The aspect is kept beside the tile because showHeight needs it to work out a
                // width for each new height.
                aspects_.emplace_back(tile, device.aspect);
            }
            QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            // Makes the outer column ask the grid for its height at the width it is given. Without
            // this the wrapped rows would not get the room they need.
            policy.setHeightForWidth(true);
            grid->setSizePolicy(policy);
            rows->addWidget(grid);
        }
    }
    rows->addStretch(1);
    // Tiles have no picture size until this runs, and the layout measures by them, so it comes
    // before the content goes into the scroll area.
    showHeight();
    scroll_->setWidget(content_);
    stack_->setCurrentWidget(scroll_);
    measureWidth();
    // Marks the selected tile without scrolling, as the tiles have no final positions yet.
    showSelection(false);
    // Shown with a file selected: its tile comes into view once laid out.
    QMetaObject::invokeMethod(
        this, [this] { showSelection(true); }, Qt::QueuedConnection);
}

void ExportFolderView::showHeight() {
    const double height = browser_->height();
    // During a pinch the tiles follow but the slider is left alone.
    if (!browser_->isPinching()) bar_->setSize(height);
    for (auto& [tile, aspect] : aspects_) tile->setPictureSize(ExportTileLook::pictureSize(height, aspect));
}

// Every tile is told, so the former selection is cleared in the same pass; setSelected returns
// early for tiles that do not change. Scrolling is skipped when nothing is selected or the file
// has no tile, and with margins of 0 it moves no further than needed.
void ExportFolderView::showSelection(bool scroll) {
    const auto selection = browser_->selection();
    const auto selected = selection ? std::optional(ExportFolder::path(*selection)) : std::nullopt;
    for (auto& [tile, aspect] : aspects_) tile->setSelected(selected && tile->file() == *selected);
    if (!scroll || !selected) return;
    if (ExportFileTile* shown = tile(*selected)) scroll_->ensureWidgetVisible(shown, 0, 0);
}

// The width left for tiles: a viewport of 832 gives 800. One narrower than the two insets gives 0,
// not a negative width.
void ExportFolderView::measureWidth() { browser_->setGridWidth(std::max(0, scroll_->viewport()->width() - 2 * inset)); }

void ExportFolderView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // With a non-empty path a file is open over the folder, and taking the focus would pull the
    // keys away from it.
    if (state_ && state_->path().empty()) scroll_->setFocus(Qt::OtherFocusReason);
}

// True means the key is used up; false lets the scroll area handle it as usual. Any modifier but
// the keypad's, which macOS sets on arrow keys, is refused.
bool ExportFolderView::key(QKeyEvent* event) {
    if (event->modifiers() & ~(Qt::KeypadModifier)) return false;
    switch (event->key()) {
    case Qt::Key_Left: browser_->move(MoveDirection::left); return true;
    case Qt::Key_Right: browser_->move(MoveDirection::right); return true;
    case Qt::Key_Up: browser_->move(MoveDirection::up); return true;
    case Qt::Key_Down: browser_->move(MoveDirection::down); return true;
    case Qt::Key_Return:
    // The model's answer is passed on, so Return is not swallowed when there was nothing to open.
    case Qt::Key_Enter: return browser_->openSelection();
    case Qt::Key_Space:
        // Holding Space must not flick the preview open and shut, so repeats are eaten without
        // toggling.
        if (!event->isAutoRepeat()) browser_->toggleQuickLook();
        return true;
    default: return false;
    }
}

bool ExportFolderView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_) {
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            auto* press = static_cast<QKeyEvent*>(event);
            if (event->type() == QEvent::ShortcutOverride) {
                // Accepting claims the key from window shortcuts, so that it comes again as a
                // KeyPress and reaches key(). The arrow keys have consecutive codes from Left to
                // Down, so the range covers the four.
                const bool ours = press->modifiers() == Qt::NoModifier &&
                                  (press->key() == Qt::Key_Space || press->key() == Qt::Key_Return ||
                                   (press->key() >= Qt::Key_Left && press->key() <= Qt::Key_Down));
                if (ours) event->accept();
                return false;
            }
            return key(press);
        }
        if (event->type() == QEvent::Resize) measureWidth();
    }
    if (watched == scroll_->viewport()) {
        // The viewport can change width without the scroll area doing so, as when a scroll bar
        // appears, so it is watched as well.
        if (event->type() == QEvent::Resize) measureWidth();
        if (event->type() == QEvent::NativeGesture) {
            auto* gesture = static_cast<QNativeGestureEvent*>(event);
            if (gesture->gestureType() == Qt::BeginNativeGesture) {
                pinchMagnification_ = 1;
                gesturing_ = true;
            } else if (gesture->gestureType() == Qt::ZoomNativeGesture) {
                // Each event's value is the change since the one before.
                pinchMagnification_ *= 1 + gesture->value();
                // The model gets the total since the pinch began, not the step: two events of 0.1
                // give 1.1, then 1.21. The product starts again at 1 with the next begin event.
                browser_->pinchChanged(pinchMagnification_);
            } else if (gesture->gestureType() == Qt::EndNativeGesture && gesturing_) {
                // An end without a begin is ignored, so the model is not told of a pinch ending
                // that never started here.
                gesturing_ = false;
                browser_->pinchEnded();
            }
            // Other native gestures over the grid are consumed too, without effect.
            return true;
        }
        if (event->type() == QEvent::Wheel) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            // A plain wheel goes on to scroll the grid. On macOS Qt reports the Command key as
            // ControlModifier.
            if (!(wheel->modifiers() & Qt::ControlModifier)) return false;
            // A notch is one whole pinch.
            wheelRest_ += wheel->angleDelta().y();
            // Trackpads send small deltas, so they are summed until a notch of 120 is full. A rest
            // of 300 makes two steps of 1.1 and leaves 60 for the next event; -120 makes one of
            // 0.9.
            while (std::abs(wheelRest_) >= 120) {
                const int sign = wheelRest_ > 0 ? 1 : -1;
                browser_->pinchChanged(1 + 0.1 * sign);
                browser_->pinchEnded();
                wheelRest_ -= 120 * sign;
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace veltrix::ui
