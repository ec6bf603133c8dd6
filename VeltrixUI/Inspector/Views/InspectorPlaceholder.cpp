/*
 * Gives EmptyState its symbol and title at construction and its sentence through setDescription,
 * keeping both texts for the getters.
 */
#include "VeltrixUI/Inspector/Views/InspectorPlaceholder.h"

namespace veltrix::ui {

InspectorPlaceholder::InspectorPlaceholder(const QString& title, const QString& detail, QWidget* parent)
    : EmptyState(QStringLiteral("sidebar.trailing"), title, parent), title_(title), detail_(detail) {
    setObjectName("inspectorPlaceholder");
    setDescription(detail);
}

}  // namespace veltrix::ui
