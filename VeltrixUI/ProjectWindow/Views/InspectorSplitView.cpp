/*
 * Lays a content page and up to two side panes out in nested splitters and keeps three things in
 * step for each pane: its size, its bool flag and its stored splitter state. A setter writes the
 * flag and goes through apply(), which places the pane at once or by animation; both ways end in
 * settle(), which restores the minimum and saves. A drag runs the other way: moved() reads the new
 * size, writes the flag and emits the signal, which the setters do not do. Stored sizes are read
 * on the first show, so the sizes set in the constructor are provisional.
 */
#include "VeltrixUI/ProjectWindow/Views/InspectorSplitView.h"

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/ReduceMotion.h"

#include "VeltrixUI/Support/SettingsKey.h"

#include <QSettings>
#include <QSplitter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace veltrix::ui {

namespace {
// The extent along which the splitter divides its room, which save() uses to tell whether it has
// been laid out.
int length(const QSplitter* splitter) {
    return splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
}
// What the splitter holds: a collapsed pane stays in it at no size, its
// divider there to drag open, while what it shows is hidden, out of the
// focus chain as a hidden sidebar is.
QWidget* holder(QWidget* pane) {
    auto* holder = new QWidget;
    holder->setObjectName(pane->objectName() + "Holder");
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pane);
    return holder;
}
}  // namespace

QString InspectorSplitView::settingsKey(const QString& autosaveName) { return SettingsKey::escaped(autosaveName); }

// Reparents the given widgets into the splitters. Without a bottom pane, inner_ stays null and
// bottomShown_ is false whatever was passed, so the code for that pane has to test for it first.
InspectorSplitView::InspectorSplitView(QWidget* content, QWidget* inspector, QWidget* bottom, QString autosaveName,
                                       bool inspectorShown, bool bottomShown, QWidget* parent)
    : QWidget(parent),
      outer_(new QSplitter(Qt::Horizontal, this)),
      inspector_(inspector),
      bottom_(bottom),
      autosaveName_(std::move(autosaveName)),
      inspectorShown_(inspectorShown),
      bottomShown_(bottom && bottomShown),
      animated_(true) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(outer_);
    outer_->setObjectName("inspectorSplit");
    outer_->setChildrenCollapsible(true);

    QWidget* contentSide = content;
    QWidget* bottomHolder = nullptr;
    if (bottom_) {
        inner_ = new QSplitter(Qt::Vertical);
        inner_->setObjectName("logSplit");
        inner_->setHandleWidth(1);
        bottomHolder = holder(bottom_);
        inner_->addWidget(content);
        inner_->addWidget(bottomHolder);
        // The content cannot be dragged shut, only the pane beside it can.
        inner_->setCollapsible(0, false);
        inner_->setCollapsible(1, true);
        // A change of height goes to the page; the pane keeps its own.
        inner_->setStretchFactor(0, 1);
        inner_->setStretchFactor(1, 0);
        bottomHolder->setMinimumHeight(bottomMinimum);
        contentSide = inner_;
    }
    QWidget* inspectorHolder = holder(inspector_);
    outer_->addWidget(contentSide);
    outer_->addWidget(inspectorHolder);
    outer_->setCollapsible(0, false);
    outer_->setCollapsible(1, true);
    outer_->setStretchFactor(0, 1);
    outer_->setStretchFactor(1, 0);
    inspectorHolder->setMinimumWidth(inspectorMinimum);
    inspectorHolder->setMaximumWidth(inspectorMaximum);

    // The Pane points at the flag member itself, so apply(), moved() and settle() serve both panes
    // with the same code.
    inspectorPane_ = {.splitter = outer_,
                      .widget = inspectorHolder,
                      .content = inspector_,
                      .flag = &inspectorShown_,
                      .key = settingsKey(autosaveName_),
                      .minimum = inspectorMinimum,
                      .remembered = inspectorInitial,
                      .animation = {},
                      .changed = &InspectorSplitView::inspectorShownChanged};
    // Only the proportion counts here: the splitter fits both numbers into the room it has, and
    // 10000 makes the content take nearly everything the pane does not.
    outer_->setSizes({10000, inspectorShown_ ? inspectorInitial : 0});
    inspector_->setVisible(inspectorShown_);
    connect(outer_, &QSplitter::splitterMoved, this, [this] { moved(inspectorPane_); });
    if (inner_) {
        bottomPane_ = {.splitter = inner_,
                       .widget = bottomHolder,
                       .content = bottom_,
                       .flag = &bottomShown_,
                       .key = settingsKey(autosaveName_ + " log"),
                       .minimum = bottomMinimum,
                       .remembered = bottomInitial,
                       .animation = {},
                       .changed = &InspectorSplitView::bottomShownChanged};
        inner_->setSizes({10000, bottomShown_ ? bottomInitial : 0});
        bottom_->setVisible(bottomShown_);
        connect(inner_, &QSplitter::splitterMoved, this, [this] { moved(bottomPane_); });
    }
}

// Runs its restoring part on the first show only. A later hide and show must not read the settings
// again, or it would undo what changed in between.
void InspectorSplitView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (restored_) return;
    restored_ = true;
    // Remembered sizes need the splitters at their real size to mean anything.
    layout()->activate();
    QSettings settings;
    // apply() must place the panes directly here, as a window should not open with its panes
    // sliding. The caller's setting is put back at the end.
    const bool animated = animated_;
    animated_ = false;
    for (Pane* pane : {&inspectorPane_, &bottomPane_}) {
        if (!pane->splitter) continue;
        pane->splitter->restoreState(settings.value(pane->key).toByteArray());
        const int size = pane->splitter->sizes().value(pane->index);
        // A stored size of 0 leaves the initial size in place. With a stored 350 and the flag off,
        // 350 is remembered, apply() closes the pane, and the next expand brings it back at 350.
        if (size > 0) pane->remembered = size;
        // The flag wins over what was remembered; the size stays for the next expand.
        apply(*pane, *pane->flag);
    }
    animated_ = animated;
}

InspectorSplitView::~InspectorSplitView() = default;

// Tests the state as well as the pointer, because a stopped animation is deleted later by the
// event loop and the pointer is still set until then.
bool InspectorSplitView::isAnimating() const {
    return (inspectorPane_.animation && inspectorPane_.animation->state() == QAbstractAnimation::Running) ||
           (bottomPane_.animation && bottomPane_.animation->state() == QAbstractAnimation::Running);
}

// Writes the flag before apply(), since settle() reads the flag and not an argument. No signal
// goes out, so a listener that answers inspectorShownChanged by calling this ends at the first
// line.
void InspectorSplitView::setInspectorShown(bool shown) {
    if (inspectorShown_ == shown) return;
    inspectorShown_ = shown;
    apply(inspectorPane_, shown);
}

void InspectorSplitView::setBottomShown(bool shown) {
    if (!inner_ || bottomShown_ == shown) return;
    bottomShown_ = shown;
    apply(bottomPane_, shown);
}

// Brings one pane to the wanted state. The content is shown before the pane grows and hidden
// before it shrinks, so a closing pane slides away empty.
void InspectorSplitView::apply(Pane& pane, bool shown) {
    pane.content->setVisible(shown);
    const QList<int> sizes = pane.splitter->sizes();
    const int current = sizes.value(pane.index);
    // While an animation exists the current size proves nothing, as a pane half way to 0 still
    // counts as open. Only without one does a matching size mean there is nothing to do.
    if ((current > 0) == shown && !pane.animation) return;
    // Stopping part way does not emit finished, so the interrupted run does not settle the pane;
    // the new run starts from the size reached so far.
    if (pane.animation) pane.animation->stop();
    const int total = sizes.value(0) + current;
    // The minimum is the floor for opening: with 280 as minimum, a remembered 350 opens at 350 and
    // a remembered 60 at 280.
    const int target = shown ? std::max(pane.minimum, pane.remembered) : 0;
    if (!shown && current > 0) pane.remembered = current;
    // Both sizes are set together so that their sum stays the same: a total of 1200 and a size of
    // 320 give 880 and 320. The lambda outlives this call inside the animation, which works
    // because pane is a member of this object and total is copied.
    const auto place = [&pane, total](int size) { pane.splitter->setSizes({std::max(0, total - size), size}); };
    // A hidden or not yet sized splitter has nothing to animate and takes the final size directly.
    if (!animated_ || ReduceMotion::isOn() || !isVisible() || total <= 0) {
        pane.widget->setMinimumSize(pane.index == 1 && pane.splitter == outer_ ? QSize(pane.minimum, 0)
                                                                               : QSize(0, pane.minimum));
        place(target);
        settle(pane);
        return;
    }
    // Below its minimum the splitter would snap the pane shut: let it pass through.
    pane.widget->setMinimumSize(0, 0);
    auto* animation = new QVariantAnimation(this);
    const Motion motion = Motion::standard();
    animation->setDuration(motion.milliseconds);
    animation->setEasingCurve(motion.curve);
    animation->setStartValue(current);
    animation->setEndValue(target);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [place](const QVariant& value) { place(value.toInt()); });
    connect(animation, &QVariantAnimation::finished, this, [this, &pane] { settle(pane); });
    pane.animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The last step of each placement, reached directly or from the animation's finished signal. It
// puts back the minimum that the animation lifted, on the axis the splitter divides.
void InspectorSplitView::settle(Pane& pane) {
    const bool horizontal = pane.splitter == outer_;
    pane.widget->setMinimumSize(horizontal ? QSize(pane.minimum, 0) : QSize(0, pane.minimum));
    if (!*pane.flag) {
        // Collapsed again now that the minimum is back: a pane brought to 0
        // while its content asked for no room (a blank inspector) is only
        // small to the splitter, and the minimum would open it again.
        const QList<int> sizes = pane.splitter->sizes();
        pane.splitter->setSizes({sizes.value(0) + sizes.value(pane.index), 0});
    }
    save(pane);
}

// Answers a drag of the divider. The splitter does not emit splitterMoved for setSizes(), so
// placements made by apply() do not come through here.
void InspectorSplitView::moved(Pane& pane) {
    // During an animation the sizes are in passing and must not be remembered, saved or turned
    // into a flag.
    if (pane.animation) return;
    const int size = pane.splitter->sizes().value(pane.index);
    const bool shown = size > 0;
    pane.content->setVisible(shown);
    if (shown) pane.remembered = size;
    save(pane);
    // Most steps of a drag change only the size; the signal goes out just when the pane crosses
    // between closed and open.
    if (shown == *pane.flag) return;
    *pane.flag = shown;
    emit(this->*pane.changed)(shown);
}

void InspectorSplitView::save(const Pane& pane) const {
    // A splitter without extent has no real sizes yet, and saving it would overwrite the stored
    // ones.
    if (length(pane.splitter) <= 0) return;
    QSettings().setValue(pane.key, pane.splitter->saveState());
}

// Holds the bottom pane to half the height, but not under its minimum: a height of 600 allows 300,
// while 200 allows 120 and not 100. It depends on the current height, so each resize works it out
// again.
void InspectorSplitView::limitBottom() {
    if (!bottom_) return;
    bottomPane_.widget->setMaximumHeight(std::max(bottomMinimum, inner_->height() / 2));
}

void InspectorSplitView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    limitBottom();
}

}  // namespace veltrix::ui
