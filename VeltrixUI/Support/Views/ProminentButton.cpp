#include "VeltrixUI/Support/Views/ProminentButton.h"

#include <QAbstractButton>
#include <QPalette>

namespace veltrix::ui::ProminentButton {

void apply(QAbstractButton& button) {
    QPalette prominent = button.palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        prominent.setColor(group, QPalette::Button, prominent.color(group, QPalette::Highlight));
        prominent.setColor(group, QPalette::ButtonText, prominent.color(group, QPalette::HighlightedText));
    }
    button.setPalette(prominent);
}

}  // namespace veltrix::ui::ProminentButton
