/*
 * Stacks icon, title, description and button between two equal stretches, which keep the group
 * centred vertically in the room it gets. The constructor builds everything but the button; the
 * description stays hidden until it gets text, and the button is made by the first call that asks
 * for one.
 */
#include "VeltrixUI/Support/Views/EmptyState.h"

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/SentenceLabel.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace veltrix::ui {

EmptyState::EmptyState(const QString& symbol, const QString& title, QWidget* parent)
    : QWidget(parent), title_(new QLabel(title)), description_(new QLabel) {
    setObjectName("emptyState");
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto* icon = new QLabel;
    icon->setPixmap(SymbolIcons::icon(symbol, color(PaletteColor::secondary), 48).pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    title_->setFont(TextStyles::sized(20, QFont::Bold));
    title_->setObjectName("emptyStateTitle");
    title_->setAlignment(Qt::AlignCenter);
    layout->addWidget(title_);
    description_->setObjectName("emptyStateDescription");
    description_->setAlignment(Qt::AlignCenter);
    description_->setWordWrap(true);
    description_->setTextFormat(Qt::PlainText);
    description_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    description_->setStyleSheet(QString("color: %1").arg(color(PaletteColor::secondary).name()));
    description_->hide();
    layout->addWidget(description_);
    layout->addStretch(1);
}

void EmptyState::setTitle(const QString& title) { title_->setText(title); }

void EmptyState::setDescription(const QString& description) {
    description_->setText(description);
    SentenceLabel::follow(description_);
    // An empty text hides the label again, so it takes no room in the column.
    description_->setVisible(!description.isEmpty());
}

QPushButton* EmptyState::setAction(const QString& title) {
    // Later calls only rename the button, so a pointer returned earlier and its connections stay
    // valid.
    if (!action_) {
        action_ = new QPushButton(title);
        action_->setObjectName("emptyStateAction");
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(action_);
        row->addStretch(1);
        // The index puts the row before the closing stretch: with stretch, icon, title,
        // description and stretch the count is 5, so it goes in at 4, right under the description.
        static_cast<QVBoxLayout*>(layout())->insertLayout(layout()->count() - 1, row);
    }
    action_->setText(title);
    return action_;
}

}  // namespace veltrix::ui
