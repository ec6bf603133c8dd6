/*
 * Shows a template as one of three pages: a spinner, a load error, or an editor whose canvas holds
 * either the listing's stage or the render problems. The model drives it: its load signals run
 * showState, and the first document makes loaded wire up the rest. From then on an edit or a
 * choice asks the model to refresh, and the preview answers with signals that run showFrames,
 * which fills the scene, the stage and the thumbnail strip from the same frames. Keys, clicks and
 * assistive presses change the model, whose signals redraw the view. The strip's rectangles, laid
 * out by its refresh, serve painting, hit tests, tooltips and accessibility alike.
 */
#include "VeltrixUI/TemplateDesign/Views/TemplateEditorView.h"

#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/Views/AlertBox.h"
#include "VeltrixUI/Support/Views/EmptyState.h"
#include "VeltrixUI/Support/Views/Spinner.h"
#include "VeltrixUI/TemplateDesign/CaptureWatcher.h"
#include "VeltrixUI/TemplateDesign/ListingGeometry.h"
#include "VeltrixUI/TemplateDesign/PreviewController.h"
#include "VeltrixUI/TemplateDesign/StageController.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"
#include "VeltrixUI/TemplateDesign/Views/ListingScene.h"
#include "VeltrixUI/TemplateDesign/Views/RenderProblemsView.h"
#include "VeltrixUI/TemplateDesign/Views/StageView.h"
#include "VeltrixUI/TemplateDesign/Views/ZoomControl.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolTip>
#include <QWindow>

#include <map>

namespace veltrix::ui {

using namespace std::chrono_literals;

// The model is held by reference, so it has to live longer than the view; the destructor still
// calls into it.
TemplateEditorView::TemplateEditorView(TemplateEditorModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("templateEditor");
    build();
    connect(&model_, &TemplateEditorModel::documentChanged, this, &TemplateEditorView::showState);
    connect(&model_, &TemplateEditorModel::loadErrorChanged, this, &TemplateEditorView::showState);
    // A change that comes while the view is hidden is let go here, since showEvent loads again at
    // the next showing.
    connect(&model_, &TemplateEditorModel::fileChanged, this, [this] {
        if (isVisible()) model_.load();
    });
    // A document opened before this view existed sends it no signal, so the present state is read
    // once by hand.
    showState();
}

// The hook is cleared only while the stage still has this view's surface. If another view has
// bound itself since, the hook is that view's and stays.
TemplateEditorView::~TemplateEditorView() {
    // The model outlives the view: its stage must not call into it.
    if (model_.stage().surface() == stage_) model_.stage().onClick = {};
}

// Makes the widgets once, before there is any document. The order of the pages matters: the
// spinner's page is added first, and showState picks it as index 0.
void TemplateEditorView::build() {
    states_ = new QStackedLayout(this);
    auto* spinner = new SpinnerView(24);
    auto* opening = new QWidget;
    opening->setObjectName("templateOpening");
    auto* centred = new QHBoxLayout(opening);
    centred->addWidget(spinner, 0, Qt::AlignCenter);
    states_->addWidget(opening);
    loadError_ = new EmptyState("exclamationmark.triangle", "");
    loadError_->setObjectName("templateLoadError");
    states_->addWidget(loadError_);

    editor_ = new QWidget;
    editor_->setObjectName("templateCanvas");
    // The stage and the render problems take turns in this layout. The controls are a child of
    // editor_ but not part of the layout, which lets them float over the stage; placeControls sets
    // their geometry by hand.
    canvas_ = new QStackedLayout(editor_);
    stage_ = new StageView;
    stage_->setObjectName("templateStage");
    stage_->setFocusPolicy(Qt::StrongFocus);
    // The filter gets the stage's keys before the graphics view does, which would otherwise use
    // the arrows to scroll.
    stage_->installEventFilter(this);
    listing_ = new ListingScene;
    stage_->setContent(listing_);
    canvas_->addWidget(stage_);
    renderError_ = new RenderProblemsView(model_);
    canvas_->addWidget(renderError_);
    states_->addWidget(editor_);

    // The controls float over the stage's bottom edge, centred.
    controls_ = new QWidget(editor_);
    controls_->setObjectName("stageControls");
    auto* row = new QHBoxLayout(controls_);
    row->setContentsMargins(16, 0, 16, 12);
    row->setSpacing(16);
    zoom_ = new ZoomControl(model_.stage());
    // An empty widget of the zoom control's size at the other end of the row. With equal stretches
    // between, the strip lands in the true middle and not half a zoom control to the left.
    balance_ = new QWidget;
    balance_->setFixedSize(zoom_->sizeHint());
    navigator_ = new ListingNavigator(model_);
    strip_ = new QScrollArea;
    strip_->setObjectName("listingNavigator");
    strip_->setWidget(navigator_);
    // The strip sets its own size in ListingNavigator::refresh; a resizable content widget would
    // be stretched to the viewport instead of scrolling in it.
    strip_->setWidgetResizable(false);
    strip_->setFrameShape(QFrame::NoFrame);
    strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setFixedHeight(72);
    // The canvas's arrows move through the frames; the strip is for the pointer.
    strip_->setFocusPolicy(Qt::NoFocus);
    strip_->setStyleSheet(
        "QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }");
    row->addWidget(balance_, 0, Qt::AlignBottom);
    row->addStretch(1);
    row->addWidget(strip_, 0, Qt::AlignBottom);
    row->addStretch(1);
    row->addWidget(zoom_, 0, Qt::AlignBottom);
    // A margin of half the strip's width on both sides asks for the thumbnail's middle in the
    // middle of the view. Near the ends the scroll range stops it short.
    connect(navigator_, &ListingNavigator::selectedMoved, this,
            [this](QRect thumbnail) { strip_->ensureVisible(thumbnail.center().x(), 36, strip_->width() / 2, 0); });
}

void TemplateEditorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.load();
}

// An open document wins over a load error: if a later load fails while the document is still
// there, the editor stays up. It may run many times, as loaded does its work just once.
void TemplateEditorView::showState() {
    if (!model_.document()) {
        if (model_.loadError()) {
            loadError_->setTitle(model_.loadErrorTitle());
            loadError_->setDescription(QString::fromStdString(*model_.loadError()));
            states_->setCurrentWidget(loadError_);
        } else {
            states_->setCurrentIndex(0);
        }
        return;
    }
    states_->setCurrentWidget(editor_);
    loaded();
}

// Wires the editor to the model when the first document is there. The flag is set before anything
// else, so a signal sent from within cannot start it again, and a second run cannot double the
// connections.
void TemplateEditorView::loaded() {
    if (wired_) return;
    wired_ = true;
    StageController& stage = model_.stage();
    stage_->setController(&stage);
    // The hook is kept by the model's controller, not by the view, so it holds the stage weakly
    // and does nothing once the stage is gone.
    stage.onClick = [view = QPointer<StageView>(stage_)] {
        if (view) view->setFocus(Qt::MouseFocusReason);
    };
    // Qt gives a window handle just to widgets with a native window of their own; as a child
    // inside another window the view falls back on its own ratio.
    if (QWindow* window = windowHandle())
        model_.displayScale = window->devicePixelRatio();
    else
        model_.displayScale = devicePixelRatioF();
    // A copy to compare with, because contentChanged does not say what changed.
    shownTemplate_ = std::make_unique<Template>(model_.document()->content());
    connect(model_.document(), &TemplateDocument::contentChanged, this, [this] {
        const Template& now = model_.document()->content();
        // This has to come before the copy is overwritten: the difference between the two is what
        // tells a changed source set from other edits.
        if (now.sourceSet != shownTemplate_->sourceSet) model_.followSavedSource();
        *shownTemplate_ = now;
        model_.refresh(150ms);
    });
    connect(&model_, &TemplateEditorModel::setNameChanged, this, [this] {
        model_.show(model_.setName());
        model_.refresh(0ms);
    });
    for (auto signal : {&TemplateEditorModel::localeChanged, &TemplateEditorModel::deviceChanged,
                        &TemplateEditorModel::appearanceChanged})
        connect(&model_, signal, this, [this] { model_.refresh(0ms); });
    PreviewController& preview = model_.preview();
    // Frames, error and selection share one handler, as showFrames reads the whole present state
    // and need not know which of them changed.
    connect(&preview, &PreviewController::framesChanged, this, &TemplateEditorView::showFrames);
    connect(&preview, &PreviewController::errorChanged, this, &TemplateEditorView::showFrames);
    connect(&model_, &TemplateEditorModel::selectedFrameChanged, this, &TemplateEditorView::showFrames);
    // Zooming leaves the geometry and the thumbnails as they are, so just the scene is told of the
    // new scale.
    connect(&stage, &StageController::magnificationChanged, this,
            [this] { listing_->setMagnification(model_.stage().magnification()); });
    connect(&model_, &TemplateEditorModel::writeResultChanged, this, &TemplateEditorView::showAlert);
    watcher_ = std::make_unique<CaptureWatcher>(model_);
    // Shows what the preview already holds before the refresh below brings new frames.
    showFrames();
    model_.refresh(0ms);
}

// An error goes before frames. The early return leaves the scene and strip as they were last
// filled, so the way back out of an error runs through the full update below.
void TemplateEditorView::showFrames() {
    const PreviewController& preview = model_.preview();
    if (preview.error()) {
        renderError_->refresh();
        canvas_->setCurrentWidget(renderError_);
        controls_->hide();
        return;
    }
    canvas_->setCurrentWidget(stage_);
    controls_->show();
    // One geometry serves both the scene and the stage's content size, so what is drawn and what
    // can be scrolled to agree.
    const ListingGeometry geometry = ListingGeometry::of(model_.frameSizes(), model_.joined());
    listing_->show(preview.frames(), geometry, model_.selectedFrame());
    listing_->setMagnification(model_.stage().magnification());
    stage_->setContentSize(geometry.content);
    const int count = static_cast<int>(preview.frames().size());
    model_.stage().setReservedBottom(ListingGeometry::reservedBottom(count));
    // A single frame leaves nothing to move between, so the strip appears from two frames on.
    strip_->setVisible(count >= 2);
    navigator_->refresh();
    // Has to follow the strip's refresh, because the width it reads is the sizeHint of the
    // rectangles just laid out.
    placeControls();
}

// Qt passes a resize to a widget's layout before the widget's own handler, so the layout has had
// its turn at editor_ when the controls are placed by its size.
void TemplateEditorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeControls();
}

void TemplateEditorView::placeControls() {
    if (!controls_) return;
    // The strip's height and the row's bottom margin.
    const int height = 72 + 12;
    // Centred between the zoom control and its invisible twin while the
    // thumbnails fit between them; else the narrow arrangement: the strip at
    // the leading side, scrolling in what the zoom control leaves.
    const int zoom = zoom_->sizeHint().width();
    const int thumbnails = navigator_->sizeHint().width();
    // What is left for the strip when both ends are as wide as the zoom control: 16 is the row's
    // spacing, 32 its two side margins. With a zoom control of 120 and an editor of 800, 800 - 2 *
    // 136 - 32 leaves 496, so thumbnails 496 wide still sit centred and 497 do not.
    const int between = editor_->width() - 2 * (zoom + 16) - 32;
    const bool wide = thumbnails <= between;
    balance_->setVisible(wide);
    // Without the twin just one zoom control and one spacing go off: an editor of 500 and a zoom
    // control of 120 give 500 - 120 - 16 - 32 = 332. The lower bound keeps a very narrow editor
    // from asking for a negative width.
    strip_->setFixedWidth(wide ? thumbnails : std::max(0, editor_->width() - zoom - 16 - 32));
    controls_->setGeometry(0, editor_->height() - height, editor_->width(), height);
    // The canvas's pages are siblings of the controls and could otherwise cover them.
    controls_->raise();
}

// Handles the stage's key presses. True ends a key here, so the stage does not see it; false lets
// it go on as usual.
bool TemplateEditorView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != stage_ || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys held with Ctrl, Alt or Meta go on untouched, so shortcuts such as Ctrl with an arrow do
    // not move the selection. Shift is not tested.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    switch (key->key()) {
    case Qt::Key_Left: model_.moveSelection(FrameMove::previous); return true;
    case Qt::Key_Right: model_.moveSelection(FrameMove::next); return true;
    case Qt::Key_Home: model_.moveSelection(FrameMove::first); return true;
    case Qt::Key_End: model_.moveSelection(FrameMove::last); return true;
    // Swallowed without effect, or the graphics view would scroll up and down by them.
    case Qt::Key_Up:
    case Qt::Key_Down: return true;
    case Qt::Key_Z: model_.stage().toggleActualSize(); return true;
    case Qt::Key_Escape:
        // With nothing selected Escape is passed on: a first press clears the selection, a second
        // one is free for others to use.
        if (!model_.selectedFrame()) return false;
        model_.setSelectedFrame(std::nullopt);
        return true;
    default: return false;
    }
}

// An empty result is nothing to tell. That also covers the signal that follows when closing the
// box clears the result.
void TemplateEditorView::showAlert() {
    const auto& result = model_.writeResult();
    if (!result) return;
    QMessageBox* box = AlertBox::open(window(), model_.writeResultAlert(), "renderListingAlert");
    // The text is copied and compared on closing, so a newer result that came in while the box was
    // open is not wiped with the old one.
    connect(box, &QMessageBox::finished, this, [model = QPointer<TemplateEditorModel>(&model_), text = *result] {
        if (model && model->writeResult() == text) model->setWriteResult(std::nullopt);
    });
}

// ---- The navigator

namespace {

// One thumbnail for assistive technology, found again by its frame's name.
class ThumbnailElement : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Keeps the frame's name and not its index, since a new render may shift the frames while
    // assistive technology still holds the element. The strip is held weakly for the same reason.
    ThumbnailElement(ListingNavigator* strip, std::string frame) : strip_(strip), frame_(std::move(frame)) {}

    // Valid for as long as the preview has a frame of this name, and valid again if such a frame
    // returns.
    bool isValid() const override { return index() >= 0; }
    // A thumbnail is painted and has no object of its own; that is why NavigatorElement registers
    // it and finds it by id.
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(strip_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        const int i = index();
        if (i < 0 || kind != QAccessible::Name) return {};
        return FrameLabel::spoken(strip_->model().preview().frames()[std::size_t(i)]);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const int i = index();
        // The preview's frames can be ahead of the rectangles until the strip's next refresh, so
        // both are checked.
        if (i < 0 || i >= int(strip_->thumbnails().size())) return {};
        const QRect local = strip_->thumbnails()[std::size_t(i)];
        return QRect(strip_->mapToGlobal(local.topLeft()), local.size());
    }
    // A plain button that takes the editor to its frame, the chosen one marked selected.
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = true;
        state.selected = isValid() && strip_->model().selectedFrame() == frame_;
        state.invisible = !strip_ || !strip_->isVisible();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast picks out the action base of two. Returned as a bare void pointer without it,
        // the address would be that of the wrong base.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid()) strip_->model().go(frame_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Gives -1 when the strip is gone or the frame is no longer there; text, rect and doAction
    // check it before they follow strip_. Of two frames with one name the first is found.
    int index() const {
        if (!strip_) return -1;
        const auto& frames = strip_->model().preview().frames();
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (frames[i].name == frame_) return int(i);
        return -1;
    }

    QPointer<ListingNavigator> strip_;
    std::string frame_;
};

// The strip as a list whose children are made when first asked for and kept by frame name. Asking
// twice for a frame gives the same element, which indexOfChild relies on when it compares
// pointers.
class NavigatorElement : public QAccessibleWidget {
public:
    explicit NavigatorElement(ListingNavigator* strip) : QAccessibleWidget(strip, QAccessible::List) {
        setText(QAccessible::Name, "Frames");
    }
    ~NavigatorElement() override {
        // Registered elements are held by Qt's accessibility cache and have to be taken out by id.
        for (const auto& [name, id] : ids_) QAccessible::deleteAccessibleInterface(id);
    }
    int childCount() const override { return int(frames().size()); }
    QAccessibleInterface* child(int at) const override {
        if (at < 0 || at >= childCount()) return nullptr;
        return element(frames()[std::size_t(at)].name);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i)
            if (element(frames()[std::size_t(i)].name) == child) return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // Qt asks in screen coordinates, while the rectangles are in the strip's.
        const QPoint local = strip()->mapFromGlobal(QPoint(x, y));
        const auto& rects = strip()->thumbnails();
        for (std::size_t i = 0; i < rects.size() && i < frames().size(); ++i)
            if (rects[i].contains(local)) return element(frames()[i].name);
        return nullptr;
    }

private:
    ListingNavigator* strip() const { return static_cast<ListingNavigator*>(widget()); }
    const std::vector<RenderedFrame>& frames() const { return strip()->model().preview().frames(); }
    // Registers an element at the first request. An entry outlives its frame and stays until the
    // list is destroyed; meanwhile its element reports itself invalid. The map is mutable because
    // Qt's const queries end up here.
    QAccessibleInterface* element(const std::string& name) const {
        auto found = ids_.find(name);
        if (found == ids_.end())
            found =
                ids_.emplace(name, QAccessible::registerAccessibleInterface(new ThumbnailElement(strip(), name))).first;
        return QAccessible::accessibleInterface(found->second);
    }

    mutable std::map<std::string, QAccessible::Id> ids_;
};

// Qt offers objects of other classes too; null leaves those to the other factories.
QAccessibleInterface* navigatorAccessible(const QString&, QObject* object) {
    if (auto* strip = qobject_cast<ListingNavigator*>(object)) return new NavigatorElement(strip);
    return nullptr;
}

}  // namespace

ListingNavigator::ListingNavigator(TemplateEditorModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    // A static initialiser runs once, so the factory is installed a single time however many
    // strips are made, and before the first one can be asked about.
    static const bool accessible = (QAccessible::installFactory(&navigatorAccessible), true);
    (void)accessible;
    setObjectName("listingNavigatorStrip");
    setAttribute(Qt::WA_TranslucentBackground);
    // New frames do not come through this connection; TemplateEditorView::showFrames calls refresh
    // for them.
    connect(&model_, &TemplateEditorModel::selectedFrameChanged, this, &ListingNavigator::refresh);
}

bool ListingNavigator::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const auto& frames = model_.preview().frames();
    for (std::size_t i = 0; i < rects_.size() && i < frames.size(); ++i)
        if (rects_[i].contains(help->pos())) {
            // The rectangle ties the tip to its thumbnail: Qt hides it when the pointer leaves.
            // Over a gap the tip is hidden at once, below.
            QToolTip::showText(help->globalPos(), FrameLabel::text(frames[i]), this, rects_[i]);
            return true;
        }
    QToolTip::hideText();
    event->ignore();
    return true;
}

// QRect's right() is the last pixel inside, hence the 1; 12 is the end margin. A last thumbnail at
// 12 and 26 wide has right() 37 and makes the strip 50 wide. Without thumbnails the two margins
// remain, 24.
QSize ListingNavigator::sizeHint() const { return QSize(rects_.empty() ? 24 : rects_.back().right() + 1 + 12, 72); }

// Lays out one rectangle for each frame, in the same order, so an index means the same in both
// lists. Rectangles are 56 high with 8 above and below, which fills the strip's 72.
void ListingNavigator::refresh() {
    const auto& frames = model_.preview().frames();
    const auto joined = model_.joined();
    rects_.clear();
    int x = 12;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        x += static_cast<int>(ListingGeometry::thumbnailGap(joined, static_cast<int>(i)));
        // A frame without an image still gets a thumbnail, or the indexes after it would slip.
        const std::optional<QSize> pixels =
            frames[i].image ? std::optional<QSize>(frames[i].image->size()) : std::nullopt;
        const int width = ListingGeometry::thumbnailWidth(pixels);
        rects_.emplace_back(x, 8, width, 56);
        x += width;
    }
    // Resized before selectedMoved goes out, because the scroll area can scroll no further than
    // the strip's present size.
    resize(sizeHint());
    updateGeometry();
    update();
    // Sent on each refresh and not just on a new selection, so the selected thumbnail comes back
    // into view after a new layout.
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (model_.selectedFrame() == frames[i].name) emit selectedMoved(rects_[i]);
    if (QAccessible::isActive()) {
        // The new order is told first, so the child index in the selection event below is looked
        // up among the new children.
        QAccessibleEvent changed(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&changed);
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (model_.selectedFrame() == frames[i].name) {
                QAccessibleEvent selected(this, QAccessible::Selection);
                selected.setChild(int(i));
                QAccessible::updateAccessibility(&selected);
            }
    }
}

void ListingNavigator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath glass;
    glass.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    // The application's: the strip's own palette is its style sheet's, whose background is clear.
    QColor material = QApplication::palette().color(QPalette::Window);
    material.setAlphaF(0.82);
    painter.fillPath(glass, material);
    painter.setPen(QPen(color(PaletteColor::tileEdge), 0.5));
    painter.drawPath(glass);
    const auto& frames = model_.preview().frames();
    std::optional<std::size_t> selected;
    // A paint may come between new frames and the next layout, so it stops at the shorter list.
    for (std::size_t i = 0; i < frames.size() && i < rects_.size(); ++i) {
        const QRectF r = rects_[i];
        if (frames[i].image) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(r, *frames[i].image);
        } else {
            QColor failed = color(PaletteColor::statusFailed);
            failed.setAlphaF(0.12);
            painter.fillRect(r, failed);
        }
        painter.setPen(QPen(color(PaletteColor::tileEdge), 0.5));
        // Inset by half the pen's width, so the line stays inside the thumbnail.
        painter.drawRect(r.adjusted(0.25, 0.25, -0.25, -0.25));
        if (model_.selectedFrame() == frames[i].name) selected = i;
    }
    // Drawn after the thumbnails, as the ring reaches 3 beyond its own and a neighbour painted
    // later could cover it.
    if (selected) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(QRectF(rects_[*selected]).adjusted(-3, -3, 3, 3));
    }
}

// Acts on the press, without waiting for the release; a press between thumbnails does nothing.
void ListingNavigator::mousePressEvent(QMouseEvent* event) {
    const auto& frames = model_.preview().frames();
    for (std::size_t i = 0; i < rects_.size() && i < frames.size(); ++i)
        if (rects_[i].contains(event->position().toPoint())) {
            model_.go(frames[i].name);
            return;
        }
}

}  // namespace veltrix::ui
