#pragma once
// What one inspector row shows for a setting that is set at the level being
// edited or inherited from below it, and which of its two regions the
// pointer is over. The reset button shows while either region is hovered, so
// crossing from the label to the control never hides it.

#include <QString>
#include <QStringList>

#include <set>

namespace veltrix::ui {

class SettingRowState {
public:
    enum class Area { label, control };

    static constexpr const char* resetTitle = "Reset to Inherited";
    static constexpr const char* resetSymbol = "arrow.uturn.backward";

    explicit SettingRowState(bool isSet = false) : isSet_(isSet) {}

    bool isSet() const { return isSet_; }
    void setSet(bool isSet) { isSet_ = isSet; }
    const std::set<Area>& hovered() const { return hovered_; }
    // Inside inserts the part, outside removes it.
    void hover(Area part, bool inside);

    bool showsDot() const { return isSet_; }
    // Primary foreground when set, secondary otherwise.
    bool titleIsPrimary() const { return isSet_; }
    QString accessibilityValue() const;
    // The button keeps its room at opacity 0.
    double resetOpacity() const { return isSet_ && !hovered_.empty() ? 1.0 : 0.0; }
    bool resetEnabled() const { return isSet_; }
    bool resetAccessible() const { return isSet_; }
    // The context menu's items; none when not set.
    QStringList menuItems() const;

private:
    bool isSet_;
    std::set<Area> hovered_;
};

}  // namespace veltrix::ui
