#pragma once
// The inspector's text sizes beside the application font: the callout its
// forms use throughout, and the smaller caption of its notes; and its text
// fields' look.

#include <QFont>

class QWidget;

namespace veltrix::ui::InspectorFonts {

QFont callout();
QFont caption();
// The callout in a fixed-pitch face, for locales and positions.
QFont monospaced();
// A field or a switch drawn raised from the pane: in the dark look the pane's colour is their own.
void raise(QWidget* field);

}  // namespace veltrix::ui::InspectorFonts
