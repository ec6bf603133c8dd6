/*
 * Mirrors the review model's comparisons as a flat list: each `rowsChanged` rebuilds the wanted
 * entries, and the keyed base class takes them over by capture id.
 */
#include "VeltrixUI/Exports/ReleaseRowList.h"

namespace veltrix::ui {

ReleaseRowList::ReleaseRowList(ReleaseReviewModel& model, QObject* parent) : KeyedListModel(parent), model_(model) {
    connect(&model, &ReleaseReviewModel::rowsChanged, this, &ReleaseRowList::followModel);
    // The signal tells only of later changes, so rows already in the model are fetched here.
    followModel();
}

QVariant ReleaseRowList::data(const QModelIndex& index, int role) const {
    const auto* shown = entryAt(index.row());
    // An index with a parent gets nothing, since rows have no children.
    if (!shown || index.parent().isValid()) return {};
    const auto& row = shown->row;
    switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(row.frame);
    case Qt::AccessibleTextRole:
        return QString::fromStdString(row.frame + ", " + row.detail + ", " + row.label +
                                      (row.reviewed ? ", Reviewed" : ""));
    case rowRole: return QVariant::fromValue(row);
    case idRole: return QString::fromStdString(shown->id);
    default: return {};
    }
}

const ReleaseReviewTexts::Row* ReleaseRowList::rowAt(int row) const {
    const auto* shown = entryAt(row);
    return shown ? &shown->row : nullptr;
}

// Hands over the full list, not a difference; an empty model gives an empty list.
void ReleaseRowList::followModel() {
    std::vector<ReleaseRowEntry> wanted;
    for (const auto& row : model_.rows()) wanted.push_back({row.id(), ReleaseReviewTexts::row(row)});
    follow(wanted);
}

}  // namespace veltrix::ui
