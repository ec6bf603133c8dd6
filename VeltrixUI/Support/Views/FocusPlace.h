#pragma once
// Where the keys are inside a part that is about to be made again (an
// inspector's frame part, a section's rows), found again in the new part by
// the same path of class names, object names and places among siblings.
// Without it the keys would pass, as the old part hides, to whatever comes
// next in the window: a banner's Revert, a section's header.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace veltrix::ui {

// A part added to a window goes to the end of its focus chain, after the
// toolbar and the banners: its Tab stops, in their order, are moved to
// follow the last stop before `place` (the part's own place in the layout),
// each part of `parts` after the one before.
void followInTabOrder(QWidget& place, const std::vector<QWidget*>& parts);

class FocusPlace {
public:
    // The keys' place below `root`, and the keys parked on `park` (a widget
    // that stays) until `restore`; none when they are elsewhere.
    static std::optional<FocusPlace> take(const QWidget& root, QWidget& park);
    // Gives the keys to the same place below `root`, shown as the layout
    // would show it; where that place is gone, to the nearest widget of the
    // path that takes them, else to the next stop after the parking place.
    void restore(QWidget& root) const;

private:
    struct Step {
        QByteArray className;
        QString name;
        int index = 0;
    };
    std::vector<Step> path_;
    QWidget* park_ = nullptr;
};

}  // namespace veltrix::ui
