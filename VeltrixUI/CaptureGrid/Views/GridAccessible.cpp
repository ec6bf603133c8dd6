/*
 * Builds the accessibility tree of the grid on demand from the live table. The list element works
 * out its children when asked and makes a tile element the first time a place is wanted. Tile
 * elements hold a row and column but no cell data, and read names, selection and position back
 * through the view at the time of the question, so table changes need no syncing here.
 */
#include "VeltrixUI/CaptureGrid/Views/GridAccessible.h"

#include "VeltrixUI/CaptureGrid/GridTableModel.h"
#include "VeltrixUI/CaptureGrid/Views/CaptureGridView.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <map>
#include <utility>
#include <vector>

namespace veltrix::ui::GridAccessible {

namespace {

using Place = std::pair<int, int>;

// Stands for a place, not for a particular cell: after the table changes, the same element speaks
// for whatever cell is at that row and column. The guarded pointer turns null when the view is
// destroyed.
class TileElement : public QAccessibleInterface {
public:
    TileElement(CaptureGridView* view, Place place) : view_(view), place_(place) {}

    // The order matters: the view must be alive before its table is asked for the cell.
    bool isValid() const override { return view_ && index().isValid() && view_->table().cell(index()); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        if (!isValid()) return {};
        switch (kind) {
        case QAccessible::Name: return index().data(Qt::AccessibleTextRole).toString();
        case QAccessible::Description:
        case QAccessible::Value: return index().data(Qt::AccessibleDescriptionRole).toString();
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        // tileRect answers in viewport coordinates, while assistive technology expects screen
        // ones; the move leaves the size as it is.
        const QRect local = view_->tileRect({place_.first, place_.second});
        return QRect(view_->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = true;
        state.focusable = true;
        state.multiSelectable = true;
        // Both flags go through the view, which may be gone when the element is invalid.
        if (isValid()) {
            state.selected = view_->coordinator().selectedPaths().contains({place_.first, place_.second});
            state.focused = view_->currentIndex() == index();
        }
        return state;
    }

private:
    QModelIndex index() const { return view_ ? view_->table().index(place_.first, place_.second) : QModelIndex(); }

    QPointer<CaptureGridView> view_;
    Place place_;
};

class GridElement : public QAccessibleWidget {
public:
    explicit GridElement(CaptureGridView* view) : QAccessibleWidget(view, QAccessible::List) {}
    ~GridElement() override {
        // Registering handed the elements to Qt's accessibility cache, so they are deleted by id,
        // not directly.
        for (const auto& [place, id] : ids_) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(places().size()); }
    QAccessibleInterface* child(int at) const override {
        // Positions count captures only: with tiles in columns 0 and 2 of the first row, child 1
        // is column 2.
        const auto all = places();
        if (at < 0 || at >= int(all.size())) return nullptr;
        return element(all[size_t(at)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto all = places();
        // Comparing pointers works because element() returns the same interface for a place each
        // time. A tile that has lost its cell is no longer among the places and gives -1.
        for (int i = 0; i < int(all.size()); ++i)
            if (element(all[size_t(i)]) == child) return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(local);
        return index.isValid() ? element({index.row(), index.column()}) : nullptr;
    }

private:
    CaptureGridView* view() const { return static_cast<CaptureGridView*>(widget()); }
    // The tiles with a capture, row by row.
    std::vector<Place> places() const {
        std::vector<Place> all;
        const GridTableModel& table = view()->table();
        for (int row = 0; row < table.rowCount(); ++row)
            for (int column = 0; column < table.columnCount(); ++column)
                if (table.cell(table.index(row, column))) all.emplace_back(row, column);
        return all;
    }
    QAccessibleInterface* element(Place place) const {
        auto found = ids_.find(place);
        if (found == ids_.end())
            found = ids_.emplace(place, QAccessible::registerAccessibleInterface(new TileElement(view(), place))).first;
        return QAccessible::accessibleInterface(found->second);
    }

    // Entries outlive their cells and are used again if the place fills up; the destructor
    // releases them.
    mutable std::map<Place, QAccessible::Id> ids_;
};

}  // namespace

QAccessibleInterface* factory(const QString&, QObject* object) {
    // A null answer for other objects lets Qt go on to its other factories.
    if (auto* view = qobject_cast<CaptureGridView*>(object)) return new GridElement(view);
    return nullptr;
}

}  // namespace veltrix::ui::GridAccessible
