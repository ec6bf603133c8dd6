/*
 * Brings a label to the application's layout direction: first the widget, then its alignment, then
 * the text documents found below it. Values that already agree are left untouched.
 */
#include "VeltrixUI/Support/Views/SentenceLabel.h"

#include <QGuiApplication>
#include <QLabel>
#include <QStyle>
#include <QTextDocument>
#include <QTextOption>

namespace veltrix::ui::SentenceLabel {

void follow(QLabel* label) {
    const Qt::LayoutDirection direction = QGuiApplication::layoutDirection();
    if (label->layoutDirection() != direction) label->setLayoutDirection(direction);
    // The result is marked absolute, so a second call does not mirror it again.
    const Qt::Alignment aligned = QStyle::visualAlignment(direction, label->alignment());
    if (aligned != label->alignment()) label->setAlignment(aligned);
    // A selectable or rich label lays its text out in a document of its own.
    for (QTextDocument* document : label->findChildren<QTextDocument*>()) {
        QTextOption option = document->defaultTextOption();
        if (option.textDirection() == direction) continue;
        option.setTextDirection(direction);
        document->setDefaultTextOption(option);
    }
}

}  // namespace veltrix::ui::SentenceLabel
