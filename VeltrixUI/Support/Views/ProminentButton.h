#pragma once
// A push button's prominent look: the accent colour behind its title while it
// can be pressed, the ordinary look when it cannot.

class QAbstractButton;

namespace veltrix::ui::ProminentButton {

void apply(QAbstractButton& button);

}  // namespace veltrix::ui::ProminentButton
