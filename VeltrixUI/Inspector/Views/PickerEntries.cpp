/*
 * Compares a combo box's texts with the wanted list and refills it only when they differ.
 */
#include "VeltrixUI/Inspector/Views/PickerEntries.h"

#include <QComboBox>

namespace veltrix::ui {

void setPickerEntries(QComboBox* picker, const QStringList& entries) {
    QStringList shown;
    for (int i = 0; i < picker->count(); ++i) shown << picker->itemText(i);
    // Order counts: A, B against B, A is a difference. After a refill the earlier choice is gone,
    // so the caller has to set it again.
    if (shown == entries) return;
    picker->clear();
    picker->addItems(entries);
}

}  // namespace veltrix::ui
