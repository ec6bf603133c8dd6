/*
 * Paints the sidebar's item rows and supplies the field for renaming one in place. Row data comes
 * straight from the SidebarListModel given at construction, and an index without a row, a
 * section's header, is not painted. A row is laid out from both ends: the symbol at the left, the
 * badge at the right, and the name in what remains. The rename field works through its
 * SidebarRenameState and the actions createEditor gives it, so Qt's usual path of editor data,
 * commit and event filter is switched off for it.
 */
#include "VeltrixUI/ProjectWindow/Views/SidebarDelegate.h"

#include "VeltrixUI/ProjectWindow/SidebarListModel.h"
#include "VeltrixUI/Shell/ItemCommands.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/FocusRing.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace veltrix::ui {
namespace {

constexpr int iconSize = 16;
constexpr int badgeIcon = 12;
constexpr int gap = 6;
constexpr int rowHeight = 24;

// In a row of height 24 starting at 0 the centre is 11, so the symbol covers 11 - 8 + 1 = 4 to 19.
// The rename field and the name are placed from this same rectangle.
QRect iconRect(const QRect& row) { return {row.left() + 4, row.center().y() - iconSize / 2 + 1, iconSize, iconSize}; }

QFont captionFont(const QFont& base) {
    QFont font = TextStyles::scaled(base, 11);
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    return font;
}

}  // namespace

SidebarRenameField::SidebarRenameField(std::string name, SidebarRenameState::Actions actions, QWidget* parent)
    : QLineEdit(parent), state_(std::move(name), std::move(actions)) {
    setText(QString::fromStdString(state_.draft()));
    setPlaceholderText("Name");
    setFrame(false);
    // textEdited fires for the user's typing but not for setText, so filling the field above is
    // not taken for an edit.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { state_.setDraft(text.toStdString()); });
}

void SidebarRenameField::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();  // never on to the list, which would open the rename again
        state_.commit();
        return;
    case Qt::Key_Escape:
        event->accept();
        state_.cancel();
        return;
    default: QLineEdit::keyPressEvent(event);
    }
}

void SidebarRenameField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A menu, or another window in front, takes the focus only for a while.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) return;
    // Other reasons, such as Tab or a click elsewhere, mean the user has left the field, and the
    // state decides what follows.
    state_.focusChanged(false);
}

// Keeps references to the state, the commands and the rows, which must therefore outlive the
// delegate.
SidebarDelegate::SidebarDelegate(WindowState& state, ItemCommands& items, const SidebarListModel& rows,
                                 std::function<void()> done, QObject* parent)
    : QStyledItemDelegate(parent), state_(state), items_(items), rows_(rows), done_(std::move(done)) {}

void SidebarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const SidebarRow* row = rows_.row(index);
    if (!row) return;  // a section's header is a widget of its own

    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    opt.text.clear();
    opt.icon = {};
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    // A placeholder stays in the secondary colour even when selected, as it is tested first.
    const QColor ink = row->look == SidebarRow::Look::placeholder ? color(PaletteColor::secondary)
                       : selected                                 ? option.palette.color(QPalette::HighlightedText)
                                                                  : option.palette.color(QPalette::Text);
    // The accent would vanish on a selected row, whose background is that same highlight, so there
    // the symbol takes the text's ink.
    const QColor symbolInk =
        selected || row->look == SidebarRow::Look::placeholder ? ink : option.palette.color(QPalette::Highlight);
    const QRect icon = iconRect(option.rect);
    SymbolIcons::icon(row->symbol, symbolInk, iconSize).paint(painter, icon);
    // The row the keys are on, in a ring: the selection alone looks the same with the keys elsewhere.
    if (widget && (option.state & QStyle::State_HasFocus) && FocusRing::shown(*widget))
        FocusRing::paint(*painter, QRectF(option.rect),
                         selected ? FocusRing::overAccent(option.palette) : FocusRing::plain(option.palette));

    // The right end still free for the name; each badge part moves it left.
    int right = option.rect.right() - 6;
    painter->save();
    // A running set shows its spinner even if it also has a worst status.
    if (row->badge.running) {
        const int side = badgeIcon;
        const QRect spin(right - side, option.rect.center().y() - side / 2, side, side);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise. Each phase therefore
        // turns the 270 degree arc 30 degrees clockwise, and 12 phases make a full turn.
        painter->drawArc(spin.adjusted(1, 1, -1, -1), -phase_ * 30 * 16, 270 * 16);
        right = spin.left() - gap;
    } else if (row->badge.worst) {
        const StatusSpec spec = StatusSpec::of(*row->badge.worst);
        const QColor badgeInk = selected ? ink : color(spec.ink);
        const QFont font = captionFont(option.font);
        const QString count = QString::number(row->badge.exceptions);
        const int width = QFontMetrics(font).horizontalAdvance(count);
        // The count and its symbol are placed from right to left. With right at 200 and a count 7
        // wide, the number starts at 193, the symbol at 193 - 2 - 12 = 179, and the name has to
        // end before 179 - 6 = 173.
        const QRect number(right - width, option.rect.top(), width, option.rect.height());
        painter->setFont(font);
        painter->setPen(badgeInk);
        painter->drawText(number, Qt::AlignVCenter | Qt::AlignRight, count);
        const QRect symbol(number.left() - 2 - badgeIcon, option.rect.center().y() - badgeIcon / 2 + 1, badgeIcon,
                           badgeIcon);
        SymbolIcons::icon(spec.symbol, badgeInk, badgeIcon).paint(painter, symbol);
        right = symbol.left() - gap;
    }
    painter->restore();

    // The badge above is still painted during a rename; just the name is left out, so it doesn't
    // show behind the field.
    if (row->renaming) return;  // the field shows the name
    const QRect text(icon.right() + gap, option.rect.top(), right - icon.right() - gap, option.rect.height());
    painter->save();
    painter->setPen(ink);
    painter->setFont(option.font);
    painter->drawText(
        text, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetrics(option.font).elidedText(QString::fromStdString(row->name), Qt::ElideRight, text.width()));
    painter->restore();
}

QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Grows with the font: a font height of 14 gives 22 and so the minimum of 24, while 20 gives
    // 28. Headers get 4 more.
    const int height = std::max(rowHeight, QFontMetrics(option.font).height() + 8);
    if (!rows_.row(index)) return {120, height + 4};
    return {120, height};
}

QWidget* SidebarDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    const SidebarRow* row = rows_.row(index);
    // Rows without a kind can't be renamed: with no editor returned, Qt opens none.
    if (!row || !row->kind) return nullptr;
    const EditableKind kind = *row->kind;
    const std::string name = row->name;
    ItemCommands* items = &items_;
    WindowState* state = &state_;
    // The actions hold copies of the kind, the name and these pointers, so they depend on neither
    // the row nor the delegate still being there when the field acts. The name is the old one,
    // which rename() needs next to the draft.
    const auto done = done_;
    auto* field =
        new SidebarRenameField(name,
                               {[items, kind, name](const std::string& draft) { items->rename(kind, name, draft); },
                                [state] { state->setRenaming(std::nullopt); }, done},
                               parent);
    field->setAccessibleName("Name of the " + SidebarRows::messageWord(kind));
    field->setObjectName("sidebarRename");
    return field;
}

// Left empty because the field fills itself from its state; the base class would write the model's
// value over the draft.
void SidebarDelegate::setEditorData(QWidget*, const QModelIndex&) const {}
// Left empty because a new name goes through ItemCommands::rename, not through the model.
void SidebarDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {}

void SidebarDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex&) const {
    // The field starts 2 pixels left of where the name is drawn. With the symbol ending at 19 and
    // the row at 231, it starts at 23 and is 231 - 19 - 6 - 2 = 204 wide.
    const QRect icon = iconRect(option.rect);
    editor->setGeometry(QRect(icon.right() + gap - 2, option.rect.top() + 2,
                              option.rect.right() - icon.right() - gap - 2, option.rect.height() - 4));
}

bool SidebarDelegate::eventFilter(QObject* object, QEvent* event) {
    // The base filter would itself commit or close the editor on Return, Escape, Tab and focus
    // loss. Returning false lets those events reach the field. The cast is dynamic because the
    // class has no Q_OBJECT for qobject_cast.
    if (dynamic_cast<SidebarRenameField*>(object)) return false;
    return QStyledItemDelegate::eventFilter(object, event);
}

}  // namespace veltrix::ui
