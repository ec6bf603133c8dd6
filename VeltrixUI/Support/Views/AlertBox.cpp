/*
 * Turns an AlertContent into an open QMessageBox and later maps the way it closed back to an index
 * into the content's buttons. open stores each button's index as a property on the button, and the
 * escape button's index under the same name on the box; answer reads the clicked button's first
 * and falls back to the box's.
 */
#include "VeltrixUI/Support/Views/AlertBox.h"

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/SentenceLabel.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>

namespace veltrix::ui::AlertBox {
namespace {

const char* const indexProperty = "alertButton";

QMessageBox::ButtonRole roleOf(AlertContent::Role role) {
    switch (role) {
    case AlertContent::Role::cancel: return QMessageBox::RejectRole;
    case AlertContent::Role::destructive: return QMessageBox::DestructiveRole;
    case AlertContent::Role::plain: break;
    }
    return QMessageBox::AcceptRole;
}

QPixmap symbolPixmap(const AlertContent& content, const QWidget* box) {
    // The style's size is in logical pixels; the device ratio passed below gives a sharp pixmap on
    // a dense screen.
    const int pixels = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
    const QColor tint = content.kind == AlertContent::Kind::information ? box->palette().color(QPalette::Highlight)
                                                                        : color(PaletteColor::statusUnsettled);
    return SymbolIcons::icon(content.symbol(), tint, pixels).pixmap(QSize(pixels, pixels), box->devicePixelRatioF());
}

}  // namespace

QMessageBox* open(QWidget* window, const AlertContent& content, const QString& objectName, const QString& details) {
    auto* box = new QMessageBox(window);
    if (!objectName.isEmpty()) box->setObjectName(objectName);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    const QString title = QString::fromStdString(content.title);
    const QString message = QString::fromStdString(content.message);
    // Without a title the message takes the main line and is not repeated below it: an untitled
    // alert with the message "Saved" shows that word once.
    box->setWindowTitle(title.isEmpty() ? message : title);
    box->setTextFormat(Qt::PlainText);
    box->setText(title.isEmpty() ? message : title);
    if (!title.isEmpty() && !message.isEmpty()) box->setInformativeText(message);
    box->setIconPixmap(symbolPixmap(content, box));
    if (!details.isEmpty()) box->setDetailedText(details);

    std::vector<QPushButton*> buttons;
    for (std::size_t i = 0; i < content.buttons.size(); ++i) {
        const AlertContent::Button& button = content.buttons[i];
        QPushButton* added = box->addButton(QString::fromStdString(button.title), roleOf(button.role));
        // The index is kept on the button because QMessageBox arranges buttons by role and
        // platform, not in the order added.
        added->setProperty(indexProperty, static_cast<qulonglong>(i));
        // Only the button the content names for Return takes it, never one Qt picks.
        added->setAutoDefault(false);
        buttons.push_back(added);
    }
    if (const auto index = content.returnButton()) {
        buttons[*index]->setAutoDefault(true);
        box->setDefaultButton(buttons[*index]);
    }
    if (const auto index = content.escapeButton()) {
        box->setEscapeButton(buttons[*index]);
        // The box keeps the index too, for closes that leave no clicked button, such as done().
        box->setProperty(indexProperty, static_cast<qulonglong>(*index));
    }

    // A row as wide as the least width: QMessageBox sizes itself to its
    // layout's minimum, which for wrapped text is its longest word.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(minimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, grid->columnCount());
    // Comes after setInformativeText, which is what creates the label for the message. Plain text
    // keeps characters such as < in a title or message from being read as markup.
    for (QLabel* label : box->findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        SentenceLabel::follow(label);
    }

    box->open();
    // Valid until the box closes, when it deletes itself.
    return box;
}

std::optional<std::size_t> indexOf(const QAbstractButton* button) {
    if (!button) return std::nullopt;
    const QVariant index = button->property(indexProperty);
    // Buttons QMessageBox adds itself, such as the details one, carry no index. The check matters
    // because an invalid QVariant converts to 0, which would name the first button.
    if (!index.isValid()) return std::nullopt;
    return static_cast<std::size_t>(index.toULongLong());
}

std::optional<std::size_t> answer(const QMessageBox* box) {
    if (!box) return std::nullopt;
    if (const auto clicked = indexOf(box->clickedButton())) return clicked;
    const QVariant escape = box->property(indexProperty);
    if (!escape.isValid()) return std::nullopt;
    return static_cast<std::size_t>(escape.toULongLong());
}

}  // namespace veltrix::ui::AlertBox
