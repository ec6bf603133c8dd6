#pragma once
// A picker's entries, replaced only when they differ from those it shows: a
// refill would drop its choice, and rebuilds hand the same entries often.

#include <QStringList>

class QComboBox;

namespace veltrix::ui {

void setPickerEntries(QComboBox* picker, const QStringList& entries);

}  // namespace veltrix::ui
