#include "VeltrixUI/Support/Views/FocusPlace.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <unordered_map>

namespace veltrix::ui {

namespace {

bool hiddenOnPurpose(const QWidget& widget) {
    return widget.testAttribute(Qt::WA_WState_ExplicitShowHide) && widget.isHidden();
}

// The children of that class and name, but those hidden on purpose: the
// rows that go are hidden and deleted later, beside the new ones.
std::vector<QWidget*> alike(const QWidget& parent, const QByteArray& className, const QString& name) {
    std::vector<QWidget*> found;
    for (QObject* child : parent.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow() && !hiddenOnPurpose(*widget) &&
            className == widget->metaObject()->className() && widget->objectName() == name)
            found.push_back(widget);
    }
    return found;
}

bool takesKeys(const QWidget& widget) {
    return (widget.focusPolicy() & Qt::TabFocus) && widget.isEnabled() && widget.isVisible();
}

// Shown now rather than when the layout's queued show comes, so the keys can go there.
void showDown(QWidget& root, QWidget& target) {
    std::vector<QWidget*> chain;
    for (QWidget* w = &target; w && w != &root; w = w->parentWidget()) chain.push_back(w);
    chain.push_back(&root);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        QWidget* w = *it;
        if (hiddenOnPurpose(*w)) return;
        if (!w->isVisible() && (!w->parentWidget() || w->parentWidget()->isVisible())) w->show();
    }
}

QWidget* firstStop(QWidget& within) {
    if (takesKeys(within)) return &within;
    for (QWidget* w = within.nextInFocusChain(); w && w != &within; w = w->nextInFocusChain()) {
        if (!within.isAncestorOf(w)) continue;
        if (takesKeys(*w)) return w;
    }
    return nullptr;
}

}  // namespace

void followInTabOrder(QWidget& place, const std::vector<QWidget*>& parts) {
    QWidget* window = place.window();
    // A combo box's list is a window of its own: its widgets are no stops here.
    const auto stop = [window](const QWidget& w) {
        return bool(w.focusPolicy() & Qt::TabFocus) && !w.isWindow() && w.window() == window;
    };
    const auto inParts = [&parts](const QWidget* w) {
        return std::any_of(parts.begin(), parts.end(),
                           [w](const QWidget* part) { return part == w || part->isAncestorOf(w); });
    };
    // Where each widget stands in the chain now, and the last stop of the
    // place (or before it, when it has none) to follow.
    std::unordered_map<const QWidget*, int> standing;
    QWidget* before = nullptr;
    QWidget* inside = nullptr;
    bool reached = false;
    int at = 0;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        standing[w] = at++;
        if (inParts(w)) continue;
        if (w == &place || place.isAncestorOf(w)) {
            reached = true;
            if (stop(*w)) inside = w;
        } else if (!reached && stop(*w)) {
            before = w;
        }
    }
    QWidget* previous = inside ? inside : before;
    if (!previous) return;
    for (QWidget* part : parts) {
        std::vector<QWidget*> stops;
        if (stop(*part)) stops.push_back(part);
        for (QWidget* w : part->findChildren<QWidget*>())
            if (stop(*w)) stops.push_back(w);
        std::sort(stops.begin(), stops.end(),
                  [&](const QWidget* a, const QWidget* b) { return standing[a] < standing[b]; });
        for (QWidget* w : stops) {
            QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
}

std::optional<FocusPlace> FocusPlace::take(const QWidget& root, QWidget& park) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !root.isAncestorOf(focus)) return std::nullopt;
    FocusPlace place;
    for (QWidget* w = focus; w && w != &root; w = w->parentWidget()) {
        const QByteArray className = w->metaObject()->className();
        const std::vector<QWidget*> siblings = alike(*w->parentWidget(), className, w->objectName());
        const auto at = std::find(siblings.begin(), siblings.end(), w);
        place.path_.push_back({className, w->objectName(), int(at - siblings.begin())});
    }
    std::reverse(place.path_.begin(), place.path_.end());
    place.park_ = &park;
    park.setFocus(Qt::OtherFocusReason);
    return place;
}

void FocusPlace::restore(QWidget& root) const {
    QWidget* reached = &root;
    QWidget* nearest = nullptr;
    for (const Step& step : path_) {
        const std::vector<QWidget*> siblings = alike(*reached, step.className, step.name);
        if (siblings.empty()) break;
        reached = siblings[std::size_t(std::min<int>(step.index, int(siblings.size()) - 1))];
        showDown(root, *reached);
        if (takesKeys(*reached)) nearest = reached;
    }
    QWidget* target = nearest ? nearest : firstStop(*reached);
    if (!target && park_) {
        for (QWidget* w = park_->nextInFocusChain(); w && w != park_; w = w->nextInFocusChain())
            if (takesKeys(*w)) {
                target = w;
                break;
            }
    }
    // Only while the keys are still parked: a click elsewhere meanwhile wins.
    if (target && (!park_ || QApplication::focusWidget() == park_)) target->setFocus(Qt::OtherFocusReason);
}

}  // namespace veltrix::ui
