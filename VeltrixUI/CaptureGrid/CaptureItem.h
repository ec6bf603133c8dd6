#pragma once
// How the item that carries one tile shows its selection: while a rubber band
// is dragged the tile shows the selection it will have on release, before the
// selection itself changes.

namespace veltrix::ui {

struct CaptureItem {
    // The pending change a rubber band makes to an item.
    enum class Highlight { none, forSelection, forDeselection };

    static constexpr bool showsSelected(bool isSelected, Highlight highlight) {
        return highlight == Highlight::forSelection || (isSelected && highlight != Highlight::forDeselection);
    }
};

}  // namespace veltrix::ui
