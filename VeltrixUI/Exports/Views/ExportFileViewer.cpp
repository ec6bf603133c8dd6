/*
 * Shows one exported file on the window's shared export stage and moves to another when the
 * window's path names one. followPath takes the file from the path and showFile fills the labels
 * and starts a background decode, whose result sets the picture and the content size. Zoom state
 * lives in the stage controller, which the stage view, the zoom control and the "z" key share.
 * Keyboard focus is kept in step with DetailFocusOwner, so that the arrows, Escape and "z" arrive
 * here.
 */
#include "VeltrixUI/Exports/Views/ExportFileViewer.h"

#include "VeltrixUI/CaptureInspection/CaptureViewerRules.h"
#include "VeltrixUI/Exports/ExportViewerRules.h"
#include "VeltrixUI/Shell/DetailFocusOwner.h"
#include "VeltrixUI/Shell/ExportBrowsing.h"
#include "VeltrixUI/Shell/WindowStages.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Support/ExportFolder.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"
#include "VeltrixUI/TemplateDesign/StageController.h"
#include "VeltrixUI/TemplateDesign/Views/StageBar.h"
#include "VeltrixUI/TemplateDesign/Views/StageContent.h"
#include "VeltrixUI/TemplateDesign/Views/StageView.h"
#include "VeltrixUI/TemplateDesign/Views/ZoomControl.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

namespace veltrix::ui {

namespace {

// The one list of keys the viewer claims, used both to override shortcuts and to act on presses,
// so a new key goes here and in keyPressEvent's switch. The keypad modifier is allowed because
// macOS sets it on the arrow keys. The comparison is exact: Shift+Left is not claimed.
bool handled(const QKeyEvent* key) {
    const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: return plain;
    case Qt::Key_Z: return key->modifiers() == Qt::NoModifier;
    default: return false;
    }
}

}  // namespace

ExportFileViewer::ExportFileViewer(WindowState& state, ExportBrowsing& browsing, WindowStages& stages, const QUrl& file,
                                   DetailFocusOwner& focus, QWidget* parent)
    : QWidget(parent), state_(state), browsing_(browsing), stages_(stages), focus_(&focus) {
    setObjectName("exportFileViewer");
    setFocusPolicy(Qt::StrongFocus);
    stage_ = new StageView(this);
    // The viewer handles the keys itself, so the stage must not take focus away from it on a
    // click.
    stage_->setFocusPolicy(Qt::NoFocus);
    content_ = new StageContent;
    stage_->setContent(content_);
    stage_->setController(&stages_.exportStage());

    bar_ = new StageBar;
    bar_->setParent(this);
    bar_->setObjectName("exportViewerBar");
    // Presses on the bar do not reach the viewer's own handlers, so eventFilter watches for them
    // to bring the focus back.
    bar_->installEventFilter(this);
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    name_ = new ElidedLabel(Qt::ElideMiddle);
    name_->setObjectName("exportViewerName");
    name_->setSecondary();
    row->addWidget(name_, 0, Qt::AlignVCenter);
    place_ = new QLabel;
    place_->setObjectName("exportViewerPlace");
    QPalette faint = place_->palette();
    faint.setColor(QPalette::WindowText, color(PaletteColor::tertiary));
    place_->setPalette(faint);
    row->addWidget(place_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    zoom_ = new ZoomControl(stages_.exportStage());
    row->addWidget(zoom_, 0, Qt::AlignVCenter);

    note_ = new QLabel(this);
    note_->setObjectName("exportViewerNote");
    note_->setWordWrap(true);
    note_->setAlignment(Qt::AlignCenter);
    // The note lies over the stage; clicks and drags on it have to reach what is below.
    note_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette secondary = note_->palette();
    secondary.setColor(QPalette::WindowText, color(PaletteColor::secondary));
    note_->setPalette(secondary);
    note_->hide();

    StageController& stage = stages_.exportStage();
    connect(&stage, &StageController::magnificationChanged, this,
            [this] { content_->setSharp(CaptureViewerRules::sharp(stages_.exportStage().magnification())); });
    // The signal tells of later changes only. The controller may already be zoomed when this
    // viewer is made, so the current value is applied once by hand.
    content_->setSharp(CaptureViewerRules::sharp(stage.magnification()));
    connect(&state_, &WindowState::pathChanged, this, &ExportFileViewer::followPath);
    // Another part of the window can hand the focus to the stage through the owner; the widget
    // focus then follows.
    connect(&focus, &DetailFocusOwner::focusChanged, this, [this] {
        if (focus_ && focus_->focus() == DetailFocus::stage) setFocus(Qt::OtherFocusReason);
    });
    // No picture is decoded yet, so this gives the stage the size the rules return for an unknown
    // pixel size, until the decode brings the real one.
    showContentSize();
    showFile(file);
}

// The controller belongs to the window's stages, not to the viewer, so the handler that showEvent
// put there is taken off.
ExportFileViewer::~ExportFileViewer() { stages_.exportStage().onClick = nullptr; }

// An empty path, as Escape leaves it, keeps the current file, and so does a last page that is not
// a file. The comparison with file_ keeps a path change that ends on the same file from decoding
// it again.
void ExportFileViewer::followPath() {
    const auto& path = state_.path();
    if (path.empty()) return;
    if (const QUrl* next = std::get_if<QUrl>(&path.back().page); next && *next != file_) showFile(*next);
}

void ExportFileViewer::showFile(const QUrl& file) {
    file_ = file;
    // The decode job captures this path by value and touches no member of the viewer, since it
    // runs on another thread. The second callback is the one that updates the widgets.
    const std::filesystem::path path = ExportFolder::path(file);
    name_->setText(QString::fromStdString(path.filename().string()));
    const auto& route = state_.route();
    // The route's name is read only when the route is an export folder; for other routes the place
    // is worded without a folder.
    const auto folder = isKind(route, ContentRoute::Kind::exportFolder)
                            ? std::optional(browsing_.exportFolder(route->name))
                            : std::nullopt;
    place_->setText(QString::fromStdString(ExportViewerRules::place(path, folder)));
    const auto unshown = ExportViewerRules::unshown(path);
    note_->setText(unshown ? QString::fromStdString(unshown->sentence) : QString());
    note_->setVisible(unshown.has_value());
    // The note's height depends on its text, so it is placed again after each change of file.
    placeNote();
    // The picture on show stays until the next is ready.
    load_.start([path](const Cancellation&) { return StagePicture::of(CaptureViewerRules::decoded(path)); },
                [this](StagePicture picture) {
                    // The size is read before the picture is moved away on the next line. A failed
                    // decode clears pixels_ and puts a null picture on the stage, so the previous
                    // file does not stay under the new name.
                    pixels_ = picture.isNull() ? std::nullopt : std::optional<QSize>(picture.full.size());
                    content_->setPicture(std::move(picture));
                    showContentSize();
                });
}

// The size from the rules includes a margin on all four sides, which is taken off again for the
// picture. Were the margin 20 and the size 440 by 340, the picture would lie at 20, 20 and measure
// 400 by 300. The device pixel ratio goes in because pixels_ counts image pixels, not points.
void ExportFileViewer::showContentSize() {
    const QSizeF size = CaptureViewerRules::contentSize(pixels_, devicePixelRatioF());
    const double margin = CaptureViewerRules::margin;
    content_->setRect(QRectF(margin, margin, size.width() - 2 * margin, size.height() - 2 * margin));
    stage_->setContentSize(size);
}

void ExportFileViewer::placeBar() { bar_->placeOver(*this, *stage_, stages_.exportStage()); }

// At most 420 wide, with 32 free on each side in a narrow viewer: a width of 400 gives a note of
// 336 at x 32, one of 1000 gives 420 at x 290. Below 64 the width stops at 0 rather than going
// negative. It is raised to stay above the stage.
void ExportFileViewer::placeNote() {
    const int width = std::min(420, std::max(0, this->width() - 64));
    const int height = note_->heightForWidth(width);
    note_->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
    note_->raise();
}

void ExportFileViewer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBar();
    placeNote();
}

void ExportFileViewer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeBar();
    // The handler is stored in a controller that can outlive the viewer, so it holds a guarded
    // pointer and does nothing once the viewer is gone.
    QPointer<ExportFileViewer> self(this);
    stages_.exportStage().onClick = [self] {
        if (!self) return;
        if (self->focus_) self->focus_->setFocus(DetailFocus::stage);
        self->setFocus(Qt::MouseFocusReason);
    };
    // The owner is told first, then the widget takes the focus itself, without relying on
    // focusChanged being sent.
    if (focus_) focus_->setFocus(DetailFocus::stage);
    setFocus(Qt::OtherFocusReason);
}

// Qt offers a key as ShortcutOverride before trying shortcuts. Accepting it makes the key arrive
// as an ordinary press in keyPressEvent, even if a menu or window shortcut uses the same key.
bool ExportFileViewer::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && handled(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

// The press is observed, not consumed: the base class returns false, so the bar still gets it.
bool ExportFileViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == bar_ && event->type() == QEvent::MouseButtonPress) {
        if (focus_) focus_->setFocus(DetailFocus::stage);
        setFocus(Qt::MouseFocusReason);
    }
    return QWidget::eventFilter(watched, event);
}

void ExportFileViewer::keyPressEvent(QKeyEvent* event) {
    if (!handled(event)) return QWidget::keyPressEvent(event);
    switch (event->key()) {
    // Leaving and stepping go through the window's state and the browsing object, not straight to
    // showFile. The viewer changes file when the path does, which keeps the path and the picture
    // in agreement.
    case Qt::Key_Escape: return state_.setPath({});
    case Qt::Key_Left: return browsing_.stepExportFile(MoveDirection::left);
    case Qt::Key_Right: return browsing_.stepExportFile(MoveDirection::right);
    case Qt::Key_Up: return browsing_.stepExportFile(MoveDirection::up);
    case Qt::Key_Down: return browsing_.stepExportFile(MoveDirection::down);
    case Qt::Key_Z: return stages_.exportStage().toggleActualSize();
    default: return;
    }
}

}  // namespace veltrix::ui
