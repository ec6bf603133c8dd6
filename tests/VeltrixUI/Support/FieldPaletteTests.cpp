/*
 * Renders a line edit and an unticked check box into an image and measures how clearly their edges
 * stand out from the pane behind them. Each case first installs application-wide palettes, then
 * builds a window with one of three panes and grabs it. The sampled pixels go through edge() to
 * find the strongest border colour, and contrast() turns two colours into a ratio that is held
 * against the case's minimum. The palettes are process-wide state, so they are put back after each
 * case.
 */
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/Views/GroupedForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace veltrix::ui {
namespace {

// Relative luminance as WCAG defines it: each sRGB channel is made linear before weighting. The
// weights add up to 1, so black gives 0 and white gives 1.
double luminance(QColor c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The order of the arguments does not matter. The result runs from 1 for equal colours to 21 for
// black on white (1.05 / 0.05), and the added 0.05 keeps the divisor above zero.
double contrast(QColor a, QColor b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour of the first columns inside `rect` on its middle row that differs
// most from the pane: the control's edge.
QColor edge(const QImage& image, const QRect& rect, QColor pane) {
    const int y = rect.center().y();
    // Starting from the pane means a control without a visible edge returns the pane itself. Its
    // contrast is then 1, below every case's minimum.
    QColor strongest = pane;
    for (int x = rect.left(); x < rect.left() + 3; ++x) {
        const QColor here = image.pixelColor(x, y);
        if (contrast(here, pane) > contrast(strongest, pane)) strongest = here;
    }
    return strongest;
}

// The application's palettes, as the application sets them, for one test.
class ApplicationPalettes {
public:
    explicit ApplicationPalettes(Appearance appearance) : before_(QApplication::palette()) {
        setCurrentAppearance(appearance);
        // The general palette has to go first: setting it without a class name overrides palettes
        // set for single classes, so the field palettes follow it.
        QApplication::setPalette(applicationPalette(appearance));
        for (const char* field : fieldClasses()) QApplication::setPalette(fieldPalette(appearance), field);
    }
    ~ApplicationPalettes() {
        for (const char* field : fieldClasses()) QApplication::setPalette(before_, field);
        QApplication::setPalette(before_);
        // Unlike the palette, the earlier appearance is not saved; it is worked out again from the
        // environment.
        setCurrentAppearance(appearanceFromEnvironment());
    }

private:
    QPalette before_;
};

// A field and an unticked check box on each pane the windows put them on:
// the window, the inspector's base-coloured column and a Settings section,
// drawn by Fusion with the palettes the application installs.
TEST(FieldPalette, FieldsAndUntickedBoxesShowAnEdgeOnEveryPane) {
    enum class Pane { window, inspector, settings };
    struct Case {
        Appearance appearance;
        Pane pane;
        const char* name;
        double least;  // the edge's contrast to the pane; light's grey window takes Fusion's own
    };
    const std::vector<Case> cases{
        {Appearance::dark, Pane::inspector, "dark inspector", 2.0},
        {Appearance::dark, Pane::window, "dark window", 2.0},
        {Appearance::dark, Pane::settings, "dark Settings section", 2.0},
        {Appearance::light, Pane::inspector, "light inspector", 1.5},
        {Appearance::light, Pane::window, "light window", 1.5},
        {Appearance::light, Pane::settings, "light Settings section", 1.5},
    };
    // setStyle() does not take ownership, so this pointer has to outlive the window of each case.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the window, so the window is destroyed before the old palettes return.
        const ApplicationPalettes palettes(c.appearance);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        auto* field = new QLineEdit;
        field->setFixedWidth(120);
        auto* box = new QCheckBox("Share basic usage");
        layout->addWidget(field);
        layout->addWidget(box);
        // Keeps the right end of the row empty, which is where the pane's colour is sampled below.
        layout->addStretch(1);
        QWidget* pane = row;
        if (c.pane == Pane::settings) {
            auto* section = new FormSection;
            section->addWide(row);
            pane = section;
        } else if (c.pane == Pane::inspector) {
            row->setBackgroundRole(QPalette::Base);
            // A plain child widget does not fill its background by default, so without this the
            // window's colour would show instead of Base.
            row->setAutoFillBackground(true);
        }
        column->addWidget(pane);
        // A style set on a widget does not reach its children, so each one gets it, including
        // those a FormSection adds itself.
        for (QWidget* widget : window.findChildren<QWidget*>()) widget->setStyle(fusion.get());
        window.setStyle(fusion.get());
        window.resize(420, 90);
        window.show();
        const QImage shot = window.grab().toImage();
        const QColor background = shot.pixelColor(row->mapTo(&window, QPoint(row->width() - 4, row->height() / 2)));

        const QRect fieldRect(field->mapTo(&window, QPoint(0, 0)), field->size());
        EXPECT_GE(contrast(edge(shot, fieldRect, background), background), c.least) << "the field's edge";

        QStyleOptionButton option;
        option.initFrom(box);
        // The style gives the indicator in the check box's own coordinates, while the image uses
        // the window's.
        const QRect indicator = fusion->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box)
                                    .translated(box->mapTo(&window, QPoint(0, 0)));
        const QColor boxEdge = edge(shot, indicator, background);
        const QColor inside = shot.pixelColor(indicator.center());
        EXPECT_GE(contrast(boxEdge, background), c.least) << "the box's edge on the pane";
        EXPECT_GE(contrast(boxEdge, inside), 1.5) << "the box's edge against its inside: not a solid square";
    }
}

}  // namespace
}  // namespace veltrix::ui
