#pragma once
// An accessible value text for a widget whose own Qt interface has none (a
// label that reads "Inherited") or only a raw number (a slider that should
// read "12.5 %"). The widget is then one accessible element: its children
// are folded into it.

#include <QString>

class QWidget;

namespace veltrix::ui {

void setAccessibleValue(QWidget* widget, const QString& value);

}  // namespace veltrix::ui
