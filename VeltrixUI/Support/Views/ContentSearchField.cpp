#include "VeltrixUI/Support/Views/ContentSearchField.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

namespace veltrix::ui {

ContentSearchField::ContentSearchField(const QString& prompt, QWidget* parent) : QLineEdit(parent) {
    setObjectName("contentSearchField");
    setPlaceholderText(prompt);
    setClearButtonEnabled(true);
    setFont(TextStyles::callout());
    setAttribute(Qt::WA_MacSmallSize);
    // It stretches over its row's free width and is the first to give way.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The clear button reports through textEdited too.
    connect(this, &QLineEdit::textEdited, this, &ContentSearchField::edited);
}

void ContentSearchField::setBoundText(const QString& text) {
    if (text != this->text()) setText(text);
}

void ContentSearchField::setFocusRequest(int request) {
    if (request == focusRequest_) return;
    focusRequest_ = request;
    if (window() && window()->isVisible() && isVisible()) setFocus(Qt::OtherFocusReason);
}

}  // namespace veltrix::ui
