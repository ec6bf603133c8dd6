#pragma once
// A part of an inspector's form laid at its column's width even where its
// rows ask for more (the form never scrolls sideways). It claims no minimum
// width, so the layout around it measures what wraps inside (a headline, a
// notice) at the width it gets: measured at a wider one, the part came out
// a line too short and a field in it was squeezed below its text.

#include <QWidget>

namespace veltrix::ui {

class InspectorColumn : public QWidget {
public:
    using QWidget::QWidget;
    QSize minimumSizeHint() const override;
};

}  // namespace veltrix::ui
