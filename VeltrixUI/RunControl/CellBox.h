#pragma once
// One cell's live state, observed on its own so that a change redraws only
// the views of that cell. Main thread only.

#include "VeltrixUI/RunControl/CellState.h"

#include <QObject>

#include <utility>

namespace veltrix::ui {

class CellBox : public QObject {
    Q_OBJECT
public:
    // Holds the blank state.
    explicit CellBox(QObject* parent = nullptr) : QObject(parent) {}

    const CellState& state() const { return state_; }
    // Tells observers only when the state differs.
    void setState(CellState state);
    // Changes fields in place and always tells observers: compare first where redraws matter.
    template <class Change>
    void modify(Change&& change) {
        std::forward<Change>(change)(state_);
        emit stateChanged();
    }
    // For a batch of changes that tells observers itself, once, when it is
    // done: the state to change in place, telling no one.
    CellState& quietState() { return state_; }

    // A grid shows the cell's tile (once per grid that does) or no longer
    // does. While one shows it, a landing frame stays until its thumbnail
    // comes; a tile that leaves with a frame past its pulse takes it along.
    void holdTile() { ++tileHolds_; }
    void releaseTile(const QDateTime& now);
    bool isTileShown() const { return tileHolds_ > 0; }
    // Drops a landing frame past its pulse that no tile shows, telling
    // observers; true when it did.
    bool dropSpentLandingFrame(const QDateTime& now);

signals:
    void stateChanged();

private:
    CellState state_;
    int tileHolds_ = 0;
};

}  // namespace veltrix::ui
