#pragma once
// The inspector's fixed-pitch callout (its forms and notes set the text
// scale's callout and caption), and its text fields' look.

#include <QFont>

class QWidget;

namespace veltrix::ui::InspectorFonts {

// The callout in a fixed-pitch face, for locales and positions.
QFont monospaced();
// A field or a switch drawn raised from the pane: in the dark look the pane's colour is their own.
void raise(QWidget* field);

}  // namespace veltrix::ui::InspectorFonts
