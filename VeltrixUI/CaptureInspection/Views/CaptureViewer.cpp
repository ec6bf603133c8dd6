/*
 * Shows one capture on a zoomable stage, with a bar that holds a filmstrip and a zoom control. A
 * change in the window's path, the files or the cell's run leads to showCell, which finds the
 * picture's source and loads it only if it differs from the last one. The finished picture sets
 * the content's size on the stage. The zoom state belongs to the window's stage controller, not to
 * the viewer. The viewer keeps keyboard focus for itself, so its keys for stepping, closing, Quick
 * Look, zoom and copying arrive in one place.
 */
#include "VeltrixUI/CaptureInspection/Views/CaptureViewer.h"

#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixUI/CaptureInspection/Views/Filmstrip.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Shell/CaptureShowing.h"
#include "VeltrixUI/Shell/DetailFocusOwner.h"
#include "VeltrixUI/Shell/QuickLookControl.h"
#include "VeltrixUI/Shell/RunRequests.h"
#include "VeltrixUI/Shell/WindowStages.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/TemplateDesign/StageController.h"
#include "VeltrixUI/TemplateDesign/Views/StageBar.h"
#include "VeltrixUI/TemplateDesign/Views/StageContent.h"
#include "VeltrixUI/TemplateDesign/Views/StageView.h"
#include "VeltrixUI/TemplateDesign/Views/ZoomControl.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QMimeData>

namespace veltrix::ui {

namespace viewer_detail {

// Decides which keys are the viewer's, for event and keyPressEvent alike, so the two can't
// disagree. Copy is matched first because its modifier would fail the tests below. Arrows may
// carry the keypad modifier, which macOS sets on ordinary arrow keys. Left is taken but Shift+Left
// is not, and Z is taken but Ctrl+Z is left to others.
bool handled(const QKeyEvent* key) {
    if (key->matches(QKeySequence::Copy)) return true;
    switch (key->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Space: return key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
    case Qt::Key_Z: return key->modifiers() == Qt::NoModifier;
    default: return false;
    }
}

}  // namespace viewer_detail

using namespace viewer_detail;

CaptureViewer::CaptureViewer(WindowState& state, CaptureShowing& captures, RunRequests& runs,
                             QuickLookControl& quickLook, WindowStages& stages, FilesStore& files, CaptureID id,
                             DetailFocusOwner& focus, QWidget* parent)
    : QWidget(parent),
      state_(state),
      captures_(captures),
      runs_(runs),
      quickLook_(quickLook),
      stages_(stages),
      id_(std::move(id)),
      focus_(&focus) {
    setObjectName("captureViewer");
    setFocusPolicy(Qt::StrongFocus);
    stage_ = new StageView(this);
    // The stage takes no focus, so key presses reach the viewer and its keyPressEvent.
    stage_->setFocusPolicy(Qt::NoFocus);
    content_ = new StageContent;
    stage_->setContent(content_);
    stage_->setController(&stages_.stage());

    bar_ = new StageBar;
    bar_->setParent(this);
    bar_->setObjectName("viewerBar");
    // Lets eventFilter see presses on the bar and bring the focus back to the viewer.
    bar_->installEventFilter(this);
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    filmstrip_ = new Filmstrip(captures_, runs_);
    row->addWidget(filmstrip_, 1);
    row->addStretch(0);
    zoom_ = new ZoomControl(stages_.stage());
    row->addWidget(zoom_, 0, Qt::AlignVCenter);

    StageController& stage = stages_.stage();
    connect(&stage, &StageController::magnificationChanged, this,
            [this] { content_->setSharp(CaptureViewerRules::sharp(stages_.stage().magnification())); });
    // The signal tells only of later changes, so the magnification in force now is applied once by
    // hand.
    content_->setSharp(CaptureViewerRules::sharp(stage.magnification()));
    connect(&state_, &WindowState::pathChanged, this, &CaptureViewer::followPath);
    connect(&files.events(), &FilesEvents::workingChanged, this, &CaptureViewer::refresh);
    if (focus_)
        connect(focus_, &DetailFocusOwner::focusChanged, this, [this] {
            if (focus_ && focus_->focus() == DetailFocus::stage) setFocus(Qt::OtherFocusReason);
        });
    watchCell();
    // No picture has been loaded yet, so this gives the stage the default size until one arrives.
    showContentSize();
    refresh();
}

CaptureViewer::~CaptureViewer() {
    // The stage's click goes to a page that is gone no more.
    stages_.stage().onClick = nullptr;
}

// Follows the box of the current cell and drops the connections to the previous one. It must run
// after each change of id_. With no run controller nothing is watched.
void CaptureViewer::watchCell() {
    for (const auto& connection : watching_) disconnect(connection);
    watching_.clear();
    RunController* run = runs_.run();
    if (!run) return;
    watching_.push_back(connect(&run->box(id_.cell), &CellBox::stateChanged, this, &CaptureViewer::refresh));
    // New records may change what Quick Look is showing as well, so it is refreshed along with the
    // viewer.
    watching_.push_back(connect(run, &RunController::recordsRevisionChanged, this, [this] {
        quickLook_.refreshQuickLook();
        refresh();
    }));
}

// Takes up the cell at the end of the window's path. If the path is empty, ends in something other
// than a cell or still names the same cell, the viewer keeps what it has.
void CaptureViewer::followPath() {
    const auto& path = state_.path();
    if (path.empty() || !path.back().cell() || *path.back().cell() == id_.cell) return;
    id_ = CaptureID{*path.back().cell()};
    watchCell();
    showCell(true);
}

void CaptureViewer::refresh() { showCell(false); }

// Brings filmstrip and picture up to date with id_. The flag is true when the path moved to
// another cell and false for a refresh in place; the filmstrip is passed its opposite.
void CaptureViewer::showCell(bool stepped) {
    const auto cell = captures_.cell(id_.cell);
    const std::optional<ViewerSource> source = cell ? viewerSource(captures_, runs_, *cell) : std::nullopt;
    // A capture missing from the very first call doesn't close the viewer, because sourced_ is
    // still false: the placeholder is shown and gone_ becomes true. If it then appears, gone_
    // turns false, and a later loss does close the viewer.
    const bool gone = !cell || !source;
    // Only the change to gone closes the viewer; the window's return to the front checks again.
    if (gone && !gone_ && sourced_) {
        gone_ = true;
        captures_.closeViewerIfItsCaptureIsGone();
        return;
    }
    gone_ = gone;
    filmstrip_->setVisible(cell.has_value());
    if (cell) filmstrip_->show(*cell, !stepped);
    // sourced_ tells a first call from one that already found no source; without it, an empty
    // source would equal the initial empty source_ and the placeholder would never be set.
    if (sourced_ && source == source_) return;
    sourced_ = true;
    source_ = source;
    if (!source) {
        // Stops a load under way for the earlier source, whose picture would otherwise replace the
        // placeholder.
        load_.cancel();
        pixels_.reset();
        content_->setPicture({});
        showContentSize();
        return;
    }
    const std::filesystem::path url = source->url;
    // The path is captured by value, so the decoding doesn't read the viewer's members. The
    // previous picture stays on the stage until the new one is delivered.
    load_.start([url](const Cancellation&) { return StagePicture::of(CaptureViewerRules::decoded(url)); },
                [this](StagePicture picture) {
                    // A file that gives no picture shows the placeholder at the default size.
                    pixels_ = picture.isNull() ? std::nullopt : std::optional<QSize>(picture.full.size());
                    content_->setPicture(std::move(picture));
                    showContentSize();
                });
}

// The stage's size includes a margin on every side, and the picture's rectangle is set in by it.
// With a margin of 20, a size of 500 by 900 gives a rectangle at 20, 20 of 460 by 860.
void CaptureViewer::showContentSize() {
    const QSizeF size = CaptureViewerRules::contentSize(pixels_, devicePixelRatioF());
    const double margin = CaptureViewerRules::margin;
    content_->setRect(QRectF(margin, margin, size.width() - 2 * margin, size.height() - 2 * margin));
    stage_->setContentSize(size);
}

// The bar is placed by hand rather than by a layout, so this has to run on each resize and show.
void CaptureViewer::placeBar() { bar_->placeOver(*this, *stage_, stages_.stage()); }

void CaptureViewer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBar();
}

void CaptureViewer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window's return to the front checks whether the capture is still there.
    if (window() != watchedWindow_) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
    }
    placeBar();
    // The keys are the viewer's while it shows, and a click on the stage gives them back.
    QPointer<CaptureViewer> self(this);
    // The controller is the window's, so the callback holds a guarded pointer and does nothing
    // once the viewer is gone.
    stages_.stage().onClick = [self] {
        if (self && self->focus_) self->focus_->setFocus(DetailFocus::stage);
        if (self) self->setFocus(Qt::MouseFocusReason);
    };
    if (focus_) focus_->setFocus(DetailFocus::stage);
    // Asked for directly as well, since the focus owner may already stand at the stage and then
    // have no change to report.
    setFocus(Qt::OtherFocusReason);
}

bool CaptureViewer::event(QEvent* event) {
    // Qt sends this event before it tries shortcuts. Accepting it makes the key arrive as an
    // ordinary key press, so a shortcut on the same key doesn't take it first.
    if (event->type() == QEvent::ShortcutOverride && handled(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

// Only looks on: the event goes on to its receiver in both cases.
bool CaptureViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == bar_ && event->type() == QEvent::MouseButtonPress) {
        if (focus_) focus_->setFocus(DetailFocus::stage);
        setFocus(Qt::MouseFocusReason);
    }
    // This event comes when a window loses activation as well as when it gains it, so
    // isActiveWindow picks out the return to the front.
    if (watched == watchedWindow_ && event->type() == QEvent::ActivationChange && window()->isActiveWindow())
        captures_.closeViewerIfItsCaptureIsGone();
    return QWidget::eventFilter(watched, event);
}

void CaptureViewer::keyPressEvent(QKeyEvent* event) {
    // Other keys go to the base class, which leaves them for the parent widgets.
    if (!handled(event)) return QWidget::keyPressEvent(event);
    if (event->matches(QKeySequence::Copy)) return copy();
    switch (event->key()) {
    case Qt::Key_Escape: {
        // Closing may bring down this viewer, so nothing of it is used after the call.
        WindowState& state = state_;
        state.closeViewer();
        return;
    }
    case Qt::Key_Left: return captures_.stepViewer(MoveDirection::left);
    case Qt::Key_Right: return captures_.stepViewer(MoveDirection::right);
    case Qt::Key_Up: return captures_.stepViewer(MoveDirection::up);
    case Qt::Key_Down: return captures_.stepViewer(MoveDirection::down);
    case Qt::Key_Space:
        // A held space bar repeats, and each repeat would otherwise open or close Quick Look
        // again.
        if (!event->isAutoRepeat()) quickLook_.toggleQuickLook();
        return;
    case Qt::Key_Z: return stages_.stage().toggleActualSize();
    default: return;
    }
}

// Asks only whether pictures are selected, without opening them, so copy may still find none it
// can read.
bool CaptureViewer::canPerform(EditCommand command) {
    return command == EditCommand::copy && !captures_.selectedPictures().empty();
}

void CaptureViewer::perform(EditCommand command) {
    if (command == EditCommand::copy) copy();
}

// Offers the selected pictures in two forms: the file URLs of all that can be read, and PNG data
// for one, the first that yields any. With three files of which the second is unreadable, the URLs
// are those of the first and third and the PNG comes from the first.
void CaptureViewer::copy() {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    QByteArray png;
    for (const auto& file : captures_.selectedPictures()) {
        // A file the reader cannot read as a picture is left out.
        QByteArray bytes;
        try {
            bytes = readWholeFile(file);
        } catch (const RecordFileError&) {
            continue;
        }
        QBuffer buffer(&bytes);
        // The size is checked before any decoding, so an oversized picture is left out without its
        // pixels being unpacked.
        if (!buffer.open(QIODevice::ReadOnly) || Images::oversized(buffer, file)) continue;
        QImageReader reader(&buffer);
        if (!reader.canRead()) continue;
        if (png.isEmpty()) {
            if (reader.format() == "png") {
                // A PNG file is passed on byte for byte; only other formats are decoded and
                // written again as PNG.
                png = bytes;
            } else {
                // The limit is in megabytes and is static in Qt, so it also applies to image
                // readers elsewhere in the program from here on.
                QImageReader::setAllocationLimit(1024);
                const QImage image = reader.read();
                QBuffer written(&png);
                written.open(QIODevice::WriteOnly);
                image.save(&written, "PNG");
            }
        }
        urls << QUrl::fromLocalFile(QString::fromStdString(file.string()));
    }
    // With nothing readable the clipboard keeps what it had.
    if (urls.isEmpty()) return;
    data->setData("image/png", png);
    data->setUrls(urls);
    Desktop::shared().copyData(std::move(data));
}

}  // namespace veltrix::ui
