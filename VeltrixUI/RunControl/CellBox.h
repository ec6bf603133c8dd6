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

signals:
    void stateChanged();

private:
    CellState state_;
};

}  // namespace veltrix::ui
