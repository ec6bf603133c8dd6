/*
 * Builds a labelled row around a caller's control and keeps its dot, title colour and reset button
 * in step with one state object. Pointer events and setSet change that state, and refresh then
 * copies all of it to the widgets, so no handler touches their looks directly. A stacked row is a
 * single hover region that uses its own enter and leave events; a side-by-side row has two child
 * regions watched through an event filter. The button and the menu action both end in the caller's
 * reset function, and each checks again that the value is still set.
 */
#include "VeltrixUI/Inspector/Views/SettingRow.h"

#include "VeltrixUI/Inspector/Views/AccessibleValue.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>

namespace veltrix::ui {
namespace setting_row_detail {

constexpr int dotSize = 6;

class AccentDot : public QWidget {
public:
    AccentDot() { setFixedSize(dotSize, dotSize); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Highlight));
        painter.drawEllipse(rect());
    }
};

// Keeps its room while transparent.
class ResetButton : public QToolButton {
public:
    // Repaints on a real change alone, as refresh calls this on every hover step.
    void setRevealed(bool revealed) {
        if (revealed_ == revealed) return;
        revealed_ = revealed;
        update();
    }
    bool isRevealed() const { return revealed_; }

protected:
    void paintEvent(QPaintEvent* event) override {
        // Skipping the base painting leaves geometry, layout and enabled state as they were;
        // nothing but the drawing goes.
        if (revealed_) QToolButton::paintEvent(event);
    }

private:
    bool revealed_ = false;
};

// One drawing of the symbol per tint: a form holds many rows.
QIcon resetIcon(const QColor& tint) {
    // Lives as long as the program and is keyed by the tint with its alpha, so two tints that
    // differ in opacity get separate icons. The map has no lock: call this from the GUI thread.
    static std::map<QRgb, QIcon> drawn;
    auto found = drawn.find(tint.rgba());
    if (found == drawn.end())
        found = drawn.emplace(tint.rgba(), SymbolIcons::icon(SettingRowState::resetSymbol, tint)).first;
    return found->second;
}

}  // namespace setting_row_detail

// Widgets are made without a parent and get one as their layouts are installed, so the order here
// matters: regions first, then the layouts that adopt them, then help and the first refresh, which
// need all of these in place.
SettingRow::SettingRow(const QString& title, bool isSet, const QString& help, bool stacked, std::function<void()> reset,
                       QWidget* control, QWidget* parent)
    : QWidget(parent),
      title_(title),
      help_(help),
      stacked_(stacked),
      reset_(std::move(reset)),
      control_(control),
      state_(isSet) {
    setObjectName("settingRow");

    labelRegion_ = new QWidget;
    labelRegion_->setObjectName("settingRowLabel");
    auto* labelLayout = new QHBoxLayout(labelRegion_);
    labelLayout->setContentsMargins(0, 0, 0, 0);
    labelLayout->setSpacing(5);
    dot_ = new setting_row_detail::AccentDot;
    dot_->setObjectName("settingRowDot");
    labelLayout->addWidget(dot_, 0, Qt::AlignVCenter);
    // Cut at its end in the few widths where a set row's dot leaves it short.
    titleLabel_ = new ElidedLabel(Qt::ElideRight);
    titleLabel_->setText(title);
    titleLabel_->setObjectName("settingRowTitle");
    // A title holding markup characters is shown as written instead of being read as rich text.
    titleLabel_->setTextFormat(Qt::PlainText);
    labelLayout->addWidget(titleLabel_, 0, Qt::AlignVCenter);
    labelRegion_->setAccessibleName(title);

    auto* button = new setting_row_detail::ResetButton;
    resetButton_ = button;
    resetButton_->setObjectName("settingRowReset");
    resetButton_->setAutoRaise(true);
    // Reached from the keyboard through the row's context menu.
    resetButton_->setFocusPolicy(Qt::NoFocus);
    resetButton_->setFixedSize(resetSize, resetSize);
    resetButton_->setIconSize(QSize(14, 14));
    resetButton_->setIcon(setting_row_detail::resetIcon(palette().color(QPalette::WindowText)));
    resetButton_->setToolTip(SettingRowState::resetTitle);
    resetButton_->setAccessibleName(SettingRowState::resetTitle);
    QSizePolicy keepsRoom = resetButton_->sizePolicy();
    // Without this the control would shift sideways each time refresh hides or shows the button.
    keepsRoom.setRetainSizeWhenHidden(true);
    resetButton_->setSizePolicy(keepsRoom);
    connect(resetButton_, &QToolButton::clicked, this, [this] {
        // The state is asked at the moment of the click, and an empty reset function is allowed
        // and does nothing.
        if (state_.isSet() && reset_) reset_();
    });

    if (stacked_) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 2, 0, 2);
        layout->setSpacing(4);
        auto* line = new QHBoxLayout;
        line->addWidget(labelRegion_);
        line->addStretch(1);
        line->addSpacing(8);
        line->addWidget(resetButton_);
        layout->addLayout(line);
        if (control_) layout->addWidget(control_);
        // One hover region, the whole block: enterEvent and leaveEvent.
        controlRegion_ = this;
    } else {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 2, 0, 2);
        // The label takes the spare width, which keeps the control and the reset button at the
        // row's far edge.
        labelRegion_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        layout->addWidget(labelRegion_, 1);
        controlRegion_ = new QWidget;
        controlRegion_->setObjectName("settingRowControl");
        auto* controlLayout = new QHBoxLayout(controlRegion_);
        controlLayout->setContentsMargins(0, 0, 0, 0);
        controlLayout->setSpacing(4);
        if (control_) controlLayout->addWidget(control_, 0, Qt::AlignVCenter);
        controlLayout->addWidget(resetButton_, 0, Qt::AlignVCenter);
        layout->addWidget(controlRegion_, 0);
        // The regions are plain widgets, so their enter and leave events reach the row through
        // this filter.
        labelRegion_->installEventFilter(this);
        controlRegion_->installEventFilter(this);
    }
    for (QWidget* area : {region(Area::label), region(Area::control)}) {
        area->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(area, &QWidget::customContextMenuRequested, this,
                [this, area](const QPoint& at) { showMenu(area, at); });
    }
    setHelp(help);
    // Comes last because it may show the dot and the button, and a widget shown before it has a
    // parent opens as a window of its own.
    refresh();
}

QToolButton* SettingRow::resetButton() const { return resetButton_; }

QWidget* SettingRow::region(Area part) const {
    // The method is const but hands out a widget that callers may change, hence the cast. setHelp
    // and the menu set-up can ask for either area without knowing the layout.
    if (stacked_) return const_cast<SettingRow*>(this);
    return part == Area::label ? labelRegion_ : controlRegion_;
}

void SettingRow::setSet(bool isSet) {
    // Callers may pass the same fact on every rebuild; the row is then left untouched.
    if (state_.isSet() == isSet) return;
    state_.setSet(isSet);
    refresh();
}

void SettingRow::setHelp(const QString& help) {
    help_ = help;
    region(Area::label)->setToolTip(help);
    region(Area::control)->setToolTip(help);
}

// Returns null when the state offers no items, so callers must check. Otherwise the menu belongs
// to `parent`, which must delete it unless the caller arranges for that, as showMenu does.
QMenu* SettingRow::makeMenu(QWidget* parent) const {
    if (state_.menuItems().isEmpty()) return nullptr;
    auto* menu = new QMenu(parent);
    QAction* action = menu->addAction(setting_row_detail::resetIcon(palette().color(QPalette::WindowText)),
                                      SettingRowState::resetTitle);
    action->setObjectName("settingRowResetAction");
    // The menu can outlive the row when its parent is some other widget, so the action looks at a
    // guarded pointer first. It then checks the state, since the value may have been reset while
    // the menu was open.
    QPointer<const SettingRow> row(this);
    connect(action, &QAction::triggered, this, [row] {
        if (row && row->state_.isSet() && row->reset_) row->reset_();
    });
    return menu;
}

void SettingRow::hover(Area part, bool inside) {
    // Stacked rows have one region, which counts as the label.
    state_.hover(stacked_ ? Area::label : part, inside);
    refresh();
}

// Safe to repeat: it derives each look from the state and keeps nothing of its own. Whatever
// changes state_ must call it afterwards.
void SettingRow::refresh() {
    dot_->setVisible(state_.showsDot());
    // The label asks the room of its title alone, set or not, so the control
    // beside it is offered one width (a choice stays segmented or a menu
    // either way); a set row's dot takes its room from the title.
    labelRegion_->setMinimumWidth(titleLabel_->sizeHint().width());
    QPalette titlePalette = titleLabel_->palette();
    titlePalette.setColor(QPalette::WindowText, state_.titleIsPrimary() ? palette().color(QPalette::WindowText)
                                                                        : color(PaletteColor::secondary));
    titleLabel_->setPalette(titlePalette);
    setAccessibleValue(labelRegion_, state_.accessibilityValue());
    // The cast holds because the constructor stores nothing but a ResetButton in this field.
    auto* button = static_cast<setting_row_detail::ResetButton*>(resetButton_);
    button->setEnabled(state_.resetEnabled());
    // Hidden keeps its room and takes it out of the accessibility tree.
    button->setVisible(state_.resetAccessible());
    // There is no partial fade: an opacity above 0 paints the button in full, and 0 leaves it in
    // place unpainted.
    button->setRevealed(state_.resetOpacity() > 0);
}

void SettingRow::showMenu(QWidget* area, const QPoint& at) {
    QMenu* menu = makeMenu(area);
    if (!menu) return;
    // popup returns at once, so the menu cannot be deleted here; it frees itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(area->mapToGlobal(at));
}

bool SettingRow::isResetShown() const {
    const auto* button = static_cast<const setting_row_detail::ResetButton*>(resetButton_);
    // isVisibleTo leaves out whether the row itself is on screen, so the answer also holds for a
    // row in a window not yet shown.
    return button->isVisibleTo(this) && button->isRevealed();
}

bool SettingRow::eventFilter(QObject* watched, QEvent* event) {
    if (!stacked_ && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        const bool inside = event->type() == QEvent::Enter;
        if (watched == labelRegion_)
            hover(Area::label, inside);
        else if (watched == controlRegion_)
            hover(Area::control, inside);
    }
    // The events are observed, not consumed: the regions still receive them.
    return QWidget::eventFilter(watched, event);
}

void SettingRow::enterEvent(QEnterEvent* event) {
    if (stacked_) hover(Area::label, true);
    QWidget::enterEvent(event);
}

void SettingRow::leaveEvent(QEvent* event) {
    if (stacked_) hover(Area::label, false);
    QWidget::leaveEvent(event);
}

}  // namespace veltrix::ui
