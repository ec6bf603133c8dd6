#include "VeltrixUI/Support/Views/ProminentButton.h"

#include "VeltrixUI/Support/Views/FocusRing.h"

#include <QAbstractButton>
#include <QPalette>
#include <QPushButton>

#include <algorithm>

namespace veltrix::ui::ProminentButton {

void apply(QAbstractButton& button) {
    QPalette prominent = button.palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        prominent.setColor(group, QPalette::Button, prominent.color(group, QPalette::Highlight));
        prominent.setColor(group, QPalette::ButtonText, prominent.color(group, QPalette::HighlightedText));
    }
    button.setPalette(prominent);
    // The style's own bevel lightens the fill until the title hardly reads:
    // filled flat, as the toolbar's Run button is.
    const QColor accent = prominent.color(QPalette::Active, QPalette::Highlight);
    // Disabled, both fill and title fade, so on a dark window it no longer reads as pressable.
    QColor faded = accent;
    faded.setAlphaF(0.3f);
    QColor fadedTitle = prominent.color(QPalette::Active, QPalette::HighlightedText);
    fadedTitle.setAlphaF(0.5f);
    const char* type = qobject_cast<QPushButton*>(&button) ? "QPushButton" : "QToolButton";
    // As tall as the plain buttons beside it.
    const int plainHeight = button.sizeHint().height();
    button.setStyleSheet(
        QString("%1 { background: %2; color: %3; border: none; border-radius: 5px;"
                " padding: 4px 12px; }"
                "%1:pressed { background: %4; }"
                "%1:disabled { background: %5; color: %6; }")
            .arg(type, accent.name(), prominent.color(QPalette::Active, QPalette::HighlightedText).name(),
                 accent.darker(120).name(), faded.name(QColor::HexArgb), fadedTitle.name(QColor::HexArgb)) +
        FocusRing::styleRule(type, FocusRing::overAccent(prominent), "2px 10px"));
    button.setMinimumHeight(std::max(button.minimumHeight(), plainHeight));
}

}  // namespace veltrix::ui::ProminentButton
