/*
 * Drops the minimum width to zero and keeps the minimum height QWidget works out.
 */
#include "VeltrixUI/Inspector/Views/InspectorColumn.h"

namespace veltrix::ui {

QSize InspectorColumn::minimumSizeHint() const { return {0, QWidget::minimumSizeHint().height()}; }

}  // namespace veltrix::ui
