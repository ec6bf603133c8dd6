/*
 * Keeps one choice in two controls, a row of toggle buttons and a combo box, both built from
 * options_ and both alive all the time. place() lays out the two and shows the one that suits the
 * width. current_ holds the chosen value; a click or a menu activation updates it, brings the
 * other control into line and then emits chosen, while setCurrent() does the same silently. A
 * change of options goes through build(), which makes the buttons and menu entries anew.
 */
#include "VeltrixUI/Inspector/Views/SegmentedChoice.h"

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/FocusRing.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace veltrix::ui {

SegmentedChoice::SegmentedChoice(std::vector<Option> options, QWidget* parent)
    : QWidget(parent), segments_(new QWidget(this)), group_(new QButtonGroup(this)), menu_(new QComboBox(this)) {
    group_->setExclusive(true);
    auto* row = new QHBoxLayout(segments_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // activated comes from the user only, not from setCurrentIndex(), so the code's own updates do
    // not loop back. It also comes when the current entry is picked again, so chosen can repeat a
    // value.
    connect(menu_, &QComboBox::activated, this, [this](int index) {
        const QString value = menu_->itemData(index).toString();
        current_ = value;
        for (QToolButton* b : buttons_) b->setChecked(b->property("value").toString() == value);
        emit chosen(value);
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Comes last, since build() needs the layout of segments_ made above.
    setOptions(std::move(options));
}

void SegmentedChoice::setAlwaysSegmented(bool always) {
    always_ = always;
    // The hints depend on always_, so the parent layout is told; place() runs at once because the
    // size may stay the same and bring no resize.
    updateGeometry();
    place();
}

void SegmentedChoice::setOptions(std::vector<Option> options) {
    options_ = std::move(options);
    build();
}

void SegmentedChoice::build() {
    for (QToolButton* b : buttons_) delete b;
    buttons_.clear();
    menu_->clear();
    const QColor ink = palette().color(QPalette::ButtonText);
    for (const Option& option : options_) {
        auto* button = new QToolButton(segments_);
        button->setCheckable(true);
        // The chosen segment in the accent, so it reads in the dark look too.
        // The one with the keys in a ring, over the accent too.
        button->setStyleSheet(
            QStringLiteral(
                "QToolButton { border: 1px solid palette(mid); padding: 2px 7px; background: palette(button); }"
                "QToolButton:checked { background: palette(highlight); color: palette(highlighted-text);"
                " border-color: palette(highlight); }") +
            FocusRing::styleRule("QToolButton", FocusRing::plain(palette()), "1px 6px") +
            FocusRing::styleRule("QToolButton:checked", FocusRing::overAccent(palette()), "1px 6px"));
        button->setAutoRaise(false);
        // A click gives it the keys, as a push button's does: they stay on the control that was used.
        button->setFocusPolicy(Qt::StrongFocus);
        button->setProperty("value", option.value);
        if (option.symbol.isEmpty()) {
            button->setText(option.label);
        } else {
            button->setIcon(SymbolIcons::icon(option.symbol, ink));
            button->setToolTip(option.label);
        }
        button->setAccessibleName(option.label);
        button->setChecked(option.value == current_);
        group_->addButton(button);
        segments_->layout()->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, value = option.value] {
            current_ = value;
            menu_->setCurrentIndex(menu_->findData(value));
            emit chosen(value);
        });
        // Kept in the order of options_, which changeEvent() relies on to pair button and symbol
        // by index.
        buttons_.push_back(button);
        menu_->addItem(option.label, option.value);
    }
    // Filling an emptied combo box selects its first entry, so the choice is put back here;
    // findData() gives -1, no entry, for a value the options lack.
    menu_->setCurrentIndex(menu_->findData(current_));
    updateGeometry();
    place();
}

void SegmentedChoice::setCurrent(const QString& value) {
    if (value == current_) return;
    current_ = value;
    // The exclusive group does not let its checked button be unchecked directly; the old one goes
    // off when the new one is checked, whichever comes first in the loop.
    for (QToolButton* b : buttons_) b->setChecked(b->property("value").toString() == value);
    menu_->setCurrentIndex(menu_->findData(value));
}

// Asks relative to this widget, so the answer holds before the window is shown.
bool SegmentedChoice::isSegmented() const { return segments_->isVisibleTo(this); }

QSize SegmentedChoice::segmentsHint() const { return segments_->layout()->sizeHint(); }

QSize SegmentedChoice::sizeHint() const {
    const QSize s = segmentsHint();
    // The taller of the two controls sets the height, so swapping them does not move the rows
    // around it.
    return {s.width(), std::max(s.height(), always_ ? 0 : menu_->sizeHint().height())};
}

QSize SegmentedChoice::minimumSizeHint() const {
    if (always_) return segmentsHint();
    // The narrower control sets the minimum, which lets a layout go below the segments' width.
    // With segments 180 wide and a menu minimum of 60, the hint is 180 and the minimum 60; at 150
    // the menu shows.
    return {std::min(segmentsHint().width(), menu_->minimumSizeHint().width()), sizeHint().height()};
}

void SegmentedChoice::place() {
    const bool fits = always_ || width() >= segmentsHint().width();
    const QSize s = segmentsHint();
    // A row's control sits at the trailing edge; the header's at the leading one.
    const auto x = [&](int w) { return menuFills_ ? 0 : std::max(0, width() - w); };
    // In a width of 200, segments of 120 start at 80; a control wider than the room starts at 0.
    segments_->setGeometry(x(s.width()), (height() - s.height()) / 2, s.width(), s.height());
    const int menuWidth = menuFills_ ? width() : std::min(width(), menu_->sizeHint().width());
    menu_->setGeometry(x(menuWidth), (height() - menu_->sizeHint().height()) / 2, menuWidth,
                       menu_->sizeHint().height());
    segments_->setVisible(fits);
    menu_->setVisible(!fits);
}

void SegmentedChoice::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void SegmentedChoice::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // The icons were drawn in the old text colour, so they are made again; the style sheet's
        // buttons with text need nothing here.
        const QColor ink = palette().color(QPalette::ButtonText);
        for (std::size_t i = 0; i < buttons_.size() && i < options_.size(); ++i)
            if (!options_[i].symbol.isEmpty()) buttons_[i]->setIcon(SymbolIcons::icon(options_[i].symbol, ink));
    }
}

}  // namespace veltrix::ui
