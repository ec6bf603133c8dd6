#pragma once
// The grid for assistive technology: one element per tile with a capture,
// in reading order, named and described by the table's accessibility roles.

class QAccessibleInterface;
class QObject;
class QString;

namespace veltrix::ui::GridAccessible {

// The accessibility factory for the grid view; installed once by the first grid.
QAccessibleInterface* factory(const QString& className, QObject* object);

}  // namespace veltrix::ui::GridAccessible
