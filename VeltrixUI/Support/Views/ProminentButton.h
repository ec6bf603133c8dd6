#pragma once
// A push button's prominent look: filled flat with the accent colour, its title
// in the accent's text colour; faded while it cannot be pressed.

class QAbstractButton;

namespace veltrix::ui::ProminentButton {

void apply(QAbstractButton& button);

}  // namespace veltrix::ui::ProminentButton
