#pragma once
// The inspector's text sizes beside the application font: the callout its
// forms use throughout, and the smaller caption of its notes.

#include <QFont>

namespace veltrix::ui::InspectorFonts {

QFont callout();
QFont caption();
// The callout in a fixed-pitch face, for locales and positions.
QFont monospaced();

}  // namespace veltrix::ui::InspectorFonts
