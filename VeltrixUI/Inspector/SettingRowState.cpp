/*
 * Tracks hovered regions as a set, so entering the control before leaving the label never empties
 * it, and derives the row's texts from the flag.
 */
#include "VeltrixUI/Inspector/SettingRowState.h"

namespace veltrix::ui {

void SettingRowState::hover(Area part, bool inside) {
    if (inside)
        hovered_.insert(part);
    else
        hovered_.erase(part);
}

QString SettingRowState::accessibilityValue() const {
    return isSet_ ? QStringLiteral("Set on this frame") : QStringLiteral("Inherited");
}

QStringList SettingRowState::menuItems() const {
    if (!isSet_) return {};
    return {QString::fromLatin1(resetTitle)};
}

}  // namespace veltrix::ui
