/*
 * Shows the project's banners, and at most one reward above them, as a column of rows that fade
 * and change height as they come and go. setBanners asks the model what to show and whether to
 * animate, reuses the rows whose keys are still wanted, makes the missing ones and sends the
 * others out. A row on its way out stays in rows_ and in the layout until its animation stops, so
 * rows_ can hold more than shownIds reports. A banner's button can carry a tip, which opens in a
 * popover.
 */
#include "VeltrixUI/Support/Views/BannerStack.h"

#include "VeltrixUI/Support/AlertContent.h"
#include "VeltrixUI/Support/ReduceMotion.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Tips.h"
#include "VeltrixUI/Support/Views/AlertBox.h"
#include "VeltrixUI/Support/Views/ArrowBubble.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"
#include "VeltrixUI/Support/Views/ProminentButton.h"
#include "VeltrixUI/Support/Views/SymbolButton.h"
#include "VeltrixUI/Support/Views/WrappedLabel.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace veltrix::ui {
namespace {

constexpr int sideMargin = 16;
constexpr int topMargin = 8;
constexpr int inner = 12;
const QString rewardKey = QStringLiteral("reward");

// A tip as a popover over its control, the arrow on its bottom edge
// pointing down at the control; it closes at the next click anywhere.
class TipPopover : public QWidget {
public:
    static constexpr int arrow = 8;

    // A child of the control although a window of its own, so it goes when the control is deleted.
    TipPopover(Tip tip, QWidget* anchor) : QWidget(anchor, Qt::Popup | Qt::FramelessWindowHint) {
        setObjectName("tipPopover");
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_TranslucentBackground);
        const TeachingMoments::Text text = TeachingMoments::text(tip);
        auto* column = new QVBoxLayout(this);
        // The arrow takes the lowest 8 points, so the bottom margin is 12 + 8 = 20 and the text
        // keeps 12 above and below it inside the bubble.
        column->setContentsMargins(14, 12, 14, 12 + arrow);
        column->setSpacing(4);
        auto* title = new QLabel(text.title, this);
        title->setObjectName("tipTitle");
        QFont bold = title->font();
        bold.setWeight(QFont::DemiBold);
        title->setFont(bold);
        column->addWidget(title);
        if (!text.message.isEmpty()) {
            auto* message = new WrappedLabel(text.message, this);
            message->setObjectName("tipMessage");
            column->addWidget(message);
        }
        setFixedWidth(300);
        setAccessibleName(text.title);
        // The width is set first because wrapped text gets its height from it. A layout without
        // such a dependence gives no positive height here, and the size hint is used instead.
        const QSize size(
            width(), layout()->heightForWidth(width()) > 0 ? layout()->heightForWidth(width()) : sizeHint().height());
        resize(size);
        // Centred over the control with the bottom edge at its top: a control 100 wide at screen x
        // 500 has its middle at 550, so a popover 300 wide starts at 400 and its arrow points at
        // 550.
        const QPoint top = anchor->mapToGlobal(QPoint(anchor->width() / 2, 0));
        move(top.x() - width() / 2, top.y() - height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = arrowBubble(QRectF(rect()), 10, arrow, width() / 2.0);
        painter.setPen(QPen(color(PaletteColor::separatorStrong), 1));
        painter.setBrush(palette().color(QPalette::Window));
        painter.drawPath(shape);
    }
};

// Shows a control's tip once, the first time the control shows in a window.
class TipOnShow : public QObject {
public:
    TipOnShow(Tip tip, QWidget* control) : QObject(control), tip_(tip), control_(control) {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && TeachingMoments::shouldShow(tip_))
            // Once the control has its place.
            QTimer::singleShot(0, this, [this] {
                // Asked again because the control may have been hidden meanwhile, or another
                // control with the same tip may have shown it first. Marking comes before showing,
                // so a later call finds the tip spent.
                if (!control_->isVisible() || !TeachingMoments::shouldShow(tip_)) return;
                TeachingMoments::markShown(tip_);
                (new TipPopover(tip_, control_))->show();
            });
        return false;
    }

private:
    Tip tip_;
    QWidget* control_;
};

// One banner: icon, title over detail, room, controls, close button, on a
// rounded fill inside the row's margins.
class BannerRowView : public QWidget {
public:
    explicit BannerRowView(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto* row = new QHBoxLayout(this);
        // The fill starts 16 in from the sides and 8 from the top, and its contents 12 further in:
        // 28 and 20. At the bottom the fill reaches the widget's edge, so 12 is enough.
        row->setContentsMargins(sideMargin + inner, topMargin + inner, sideMargin + inner, inner);
        row->setSpacing(8);
        icon_ = new QLabel;
        icon_->setAccessibleName({});
        row->addWidget(icon_, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        title_ = ElidedLabel::line("bannerTitle", Qt::ElideRight, QFont::DemiBold);
        detail_ = ElidedLabel::line("bannerDetail", Qt::ElideRight, QFont::Normal, 12);
        texts->addWidget(title_);
        texts->addWidget(detail_);
        row->addLayout(texts, 1);
        row->addSpacing(8);
        actions_ = new QHBoxLayout;
        actions_->setSpacing(6);
        row->addLayout(actions_);
        close_ = new QToolButton;
        close_->setObjectName("bannerDismiss");
        close_->setAutoRaise(true);
        close_->setToolTip("Dismiss");
        close_->setAccessibleName("Dismiss");
        connect(close_, &QToolButton::clicked, this, [this] {
            if (banner_.dismiss) banner_.dismiss();
        });
        row->addWidget(close_, 0, Qt::AlignVCenter);
    }

    // Fills the row from a banner, for a new row and a reused one alike. The name hides
    // QWidget::show(), which enter still reaches because it holds the row as a QWidget.
    void show(ProjectBanner banner) {
        banner_ = std::move(banner);
        setObjectName("banner-" + banner_.id);
        const Appearance appearance = currentAppearance();
        // Drawn again only when it looks different.
        const QColor ink = color(banner_.ink, appearance);
        if (banner_.symbol != iconSymbol_ || ink != iconInk_) {
            const int pixels = title_->fontMetrics().height();
            icon_->setPixmap(SymbolIcons::icon(banner_.symbol, ink, pixels).pixmap(pixels));
            close_->setIcon(SymbolIcons::icon("xmark", color(PaletteColor::secondary, appearance), 12));
            iconSymbol_ = banner_.symbol;
            iconInk_ = ink;
        }
        title_->setText(banner_.title);
        title_->setToolTip(wrappingToolTip(banner_.title));
        detail_->setVisible(banner_.detail.has_value());
        detail_->setText(banner_.detail.value_or(QString()));
        detail_->setToolTip(wrappingToolTip(banner_.detail.value_or(QString())));
        detail_->setSecondary();
        close_->setVisible(static_cast<bool>(banner_.dismiss));
        showActions();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(banner_.background(currentAppearance()));
        painter.drawRoundedRect(QRectF(rect()).adjusted(sideMargin, topMargin, -sideMargin, 0), 10, 10);
    }

private:
    // Buttons stay while their titles and symbols do, so a focused one keeps its focus.
    void showActions() {
        // One string per button sums up what would need a new button: a prominent Retry without a
        // symbol gives "Retry\n\n!". Enabled state and help are left out, since the last loop sets
        // them on kept buttons.
        QStringList titles;
        for (const BannerAction& action : banner_.actions)
            titles << action.title + '\n' + action.symbol.value_or("") + (action.prominent ? "\n!" : "");
        showDetailsButton();
        if (titles != buttonTitles_) {
            // Deleted later, because this may run inside a click on one of these buttons; hidden
            // now, so the layout passes over them at once.
            for (QPushButton* button : buttons_) {
                button->hide();
                button->deleteLater();
            }
            buttons_.clear();
            for (int i = 0; i < titles.size(); ++i) {
                const BannerAction& action = banner_.actions[static_cast<std::size_t>(i)];
                auto* button = new QPushButton(action.title);
                if (action.prominent) ProminentButton::apply(*button);
                if (action.symbol)
                    SymbolButton::set(*button, *action.symbol, button->palette().color(QPalette::ButtonText));
                button->setObjectName("bannerAction");
                button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
                if (action.tip) new TipOnShow(*action.tip, button);
                // Looks the action up by position at the click, not when connected, so a button
                // kept across updates performs the newest action at its place.
                connect(button, &QPushButton::clicked, this, [this, i] {
                    if (i < static_cast<int>(banner_.actions.size()) && banner_.actions[i].perform)
                        banner_.actions[i].perform();
                });
                actions_->addWidget(button);
                buttons_.push_back(button);
            }
            buttonTitles_ = titles;
        }
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            const BannerAction& action = banner_.actions[i];
            buttons_[i]->setEnabled(action.enabled);
            buttons_[i]->setToolTip(action.help);
        }
    }

    // The details sit behind a button of their own, as an alert's do.
    void showDetailsButton() {
        // Made at the first banner that has details, then only hidden or shown. Index 0 puts it
        // before the action buttons, which are appended.
        if (banner_.details && !details_) {
            details_ = new QPushButton("Show Details\u2026");
            details_->setObjectName("bannerShowDetails");
            details_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            connect(details_, &QPushButton::clicked, this, [this] {
                if (!banner_.details) return;
                const AlertContent content =
                    AlertContent::notice(banner_.title.toStdString(), banner_.detail.value_or(QString()).toStdString());
                AlertBox::open(window(), content, "bannerDetailsAlert", *banner_.details);
            });
            actions_->insertWidget(0, details_);
        }
        if (details_) details_->setVisible(banner_.details.has_value());
    }

    ProjectBanner banner_;
    QPushButton* details_ = nullptr;
    QLabel* icon_;
    ElidedLabel* title_;
    ElidedLabel* detail_;
    QHBoxLayout* actions_;
    QToolButton* close_;
    std::vector<QPushButton*> buttons_;
    QStringList buttonTitles_;
    QString iconSymbol_;
    QColor iconInk_;
};

}  // namespace

// One entry of the column. Its key is a banner's id, or rewardKey, a colon and the reward's id,
// and decides whether the row is reused. The widget pointer turns null when the widget is deleted
// or leave lets go of it, and the animation pointer when the group has stopped and been deleted.
struct BannerStack::Row {
    QString key;
    QPointer<QWidget> widget;
    // A leaving row is not matched again: a banner that returns meanwhile gets a new row.
    bool leaving = false;
    QPointer<QAbstractAnimation> animation;
};

BannerStack::BannerStack(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    setObjectName("bannerStack");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

BannerStack::~BannerStack() {
    // Their last signals would reach a stack half gone.
    for (auto& row : rows_)
        if (row->animation) {
            // Deleting a running animation emits stateChanged, and the handler of a leaving row
            // would erase from rows_ during this loop.
            row->animation->blockSignals(true);
            delete row->animation.data();
        }
}

void BannerStack::setTrailingSpace(int points) {
    trailingSpace_ = points;
    relayout();
}

std::vector<QString> BannerStack::shownIds() const {
    std::vector<QString> ids;
    for (const auto& row : rows_)
        if (!row->leaving) ids.push_back(row->key);
    return ids;
}

bool BannerStack::isAnimating() const {
    for (const auto& row : rows_)
        if (row->animation && row->animation->state() == QAbstractAnimation::Running) return true;
    return false;
}

void BannerStack::setBanners(std::vector<ProjectBanner> banners, const QString& route, std::optional<Reward> reward) {
    BannerStackModel::Change change =
        model_.update(std::move(banners), reward ? std::optional<QUuid>(reward->id) : std::nullopt, route);
    const bool animated = animates_ && change.animated;
    if (!animated) {
        // Copied first, because stopping a leaving row's animation erases that row from rows_.
        std::vector<QPointer<QAbstractAnimation>> running;
        for (const auto& row : rows_) running.push_back(row->animation);
        for (const auto& animation : running)
            if (animation) animation->stop();
    }

    std::vector<std::unique_ptr<Row>> next;
    std::vector<Row*> entering;
    // Moves the row with this key into next, or makes one there. Moved rows leave null in rows_,
    // hence the test of held, and what remains after the last call is what has to go. Row pointers
    // stay good as next grows, since it holds unique_ptrs.
    const auto take = [&](const QString& key, const std::function<QWidget*()>& make) -> Row* {
        for (auto& held : rows_)
            if (held && !held->leaving && held->key == key) {
                next.push_back(std::move(held));
                return next.back().get();
            }
        auto row = std::make_unique<Row>();
        row->key = key;
        row->widget = make();
        row->widget->setParent(this);
        entering.push_back(row.get());
        next.push_back(std::move(row));
        return next.back().get();
    };
    if (reward) take(rewardKey + ":" + reward->id.toString(QUuid::WithoutBraces), reward->make);
    for (ProjectBanner& banner : change.shown) {
        Row* row = take(banner.id, [this] { return new BannerRowView(this); });
        // The cast holds because a banner's key finds a row made by this lambda; a banner id must
        // therefore differ from the reward's key.
        static_cast<BannerRowView*>(row->widget.data())->show(std::move(banner));
    }
    // What is left goes, from where it stood.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (!rows_[i]) continue;
        Row* gone = rows_[i].get();
        // Old rows A, B, C with A and C kept make next A, C; B has index 1 and goes back between
        // them. The index is capped at the end when next is shorter.
        next.insert(next.begin() + static_cast<std::ptrdiff_t>(std::min(i, next.size())), std::move(rows_[i]));
        if (!gone->leaving) leave(*gone, animated);
    }
    rows_ = std::move(next);
    // Rows that left without animation have a null widget by now and are dropped here.
    std::erase_if(rows_, [](const std::unique_ptr<Row>& row) { return !row->widget; });
    for (Row* row : entering) enter(*row, animated);
    relayout();
}

QAbstractAnimation* BannerStack::animate(QWidget* widget, bool entering) {
    auto* fade = new QGraphicsOpacityEffect(widget);
    fade->setOpacity(entering ? 0 : 1);
    widget->setGraphicsEffect(fade);
    auto* group = new QParallelAnimationGroup(this);
    const Motion motion = motion_;
    const auto step = [&](QObject* target, const char* property, const QVariant& from, const QVariant& to) {
        auto* animation = new QPropertyAnimation(target, property, group);
        animation->setDuration(motion.milliseconds);
        animation->setEasingCurve(motion.curve);
        animation->setStartValue(from);
        animation->setEndValue(to);
    };
    step(fade, "opacity", entering ? 0.0 : 1.0, entering ? 1.0 : 0.0);
    if (!ReduceMotion::isOn()) {
        // A new row has not been laid out, so its target height is its size hint; a leaving one
        // starts from the height it has. With reduced motion only the fade runs.
        const int height = entering ? widget->sizeHint().height() : widget->height();
        step(widget, "maximumHeight", entering ? 0 : height, entering ? height : 0);
        // Closed before the next layout, so the row does not flash at full height.
        if (entering) widget->setMaximumHeight(0);
    }
    group->start(QAbstractAnimation::DeleteWhenStopped);
    return group;
}

void BannerStack::enter(Row& row, bool animated) {
    QPointer<QWidget> widget = row.widget;
    widget->show();
    if (!animated) return;
    row.animation = animate(widget, true);
    // Done or cut short, the row stands at its full size.
    connect(row.animation, &QAbstractAnimation::stateChanged, this, [widget](QAbstractAnimation::State now) {
        if (now != QAbstractAnimation::Stopped || !widget) return;
        // Lifts the limit the animation left, so the row can grow if later content is taller.
        widget->setMaximumHeight(QWIDGETSIZE_MAX);
        widget->setGraphicsEffect(nullptr);
    });
}

void BannerStack::leave(Row& row, bool animated) {
    row.leaving = true;
    QPointer<QWidget> widget = row.widget;
    // An entrance cut short runs its handler now, which clears the effect and the height limit;
    // later it would undo what animate sets up below.
    if (row.animation) row.animation->stop();
    if (!animated) {
        // Later: the row may be deleted from its own button's click.
        widget->hide();
        widget->deleteLater();
        row.widget = nullptr;
        return;
    }
    row.animation = animate(widget, false);
    connect(row.animation, &QAbstractAnimation::stateChanged, this, [this, widget](QAbstractAnimation::State now) {
        if (now != QAbstractAnimation::Stopped || !widget) return;
        widget->hide();
        widget->deleteLater();
        // The widget is still alive here, since deleteLater waits for the event loop, so its row
        // can be found by it.
        std::erase_if(rows_, [&widget](const std::unique_ptr<Row>& row) { return row->widget == widget; });
        relayout();
    });
}

// Lays the rows out again in the order of rows_. Deleting a layout item leaves its widget alone.
void BannerStack::relayout() {
    while (layout_->count() > 0) delete layout_->takeAt(0);
    bool any = false;
    for (const auto& row : rows_) {
        if (!row->widget) continue;
        layout_->addWidget(row->widget);
        // Leaving rows do not count: once just these remain, the bottom margin drops to 0 while
        // they go.
        any = any || !row->leaving;
    }
    layout_->setContentsMargins(0, 0, 0, any ? trailingSpace_ : 0);
    updateGeometry();
}

}  // namespace veltrix::ui
