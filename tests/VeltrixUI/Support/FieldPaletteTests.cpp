#include "VeltrixUI/Support/Palette.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace veltrix::ui {
namespace {

double luminance(QColor c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(QColor a, QColor b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour of the first columns inside `rect` on its middle row that differs
// most from the pane: the control's edge.
QColor edge(const QImage& image, const QRect& rect, QColor pane) {
    const int y = rect.center().y();
    QColor strongest = pane;
    for (int x = rect.left(); x < rect.left() + 3; ++x) {
        const QColor here = image.pixelColor(x, y);
        if (contrast(here, pane) > contrast(strongest, pane)) strongest = here;
    }
    return strongest;
}

// A field and an unticked check box on each pane the windows put them on,
// drawn by Fusion as the application palettes them.
TEST(FieldPalette, FieldsAndUntickedBoxesShowAnEdgeOnEveryPane) {
    struct Case {
        Appearance appearance;
        QColor pane;
        const char* name;
        double least;  // the edge's contrast to the pane; light's grey window takes Fusion's own
    };
    const std::vector<Case> cases{
        {Appearance::dark, applicationPalette(Appearance::dark).color(QPalette::Base), "dark inspector", 2.0},
        {Appearance::dark, applicationPalette(Appearance::dark).color(QPalette::Window), "dark window", 2.0},
        {Appearance::dark, QColor(0x38, 0x38, 0x3C), "dark Settings row", 2.0},
        {Appearance::light, applicationPalette(Appearance::light).color(QPalette::Base), "light inspector", 1.5},
        {Appearance::light, applicationPalette(Appearance::light).color(QPalette::Window), "light window", 1.5},
    };
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget pane;
        pane.setStyle(fusion.get());
        QPalette panePalette = applicationPalette(c.appearance);
        panePalette.setColor(QPalette::Window, c.pane);
        pane.setPalette(panePalette);
        pane.setAutoFillBackground(true);
        auto* layout = new QHBoxLayout(&pane);
        auto* field = new QLineEdit;
        auto* box = new QCheckBox("Share basic usage");
        for (QWidget* control : {static_cast<QWidget*>(field), static_cast<QWidget*>(box)}) {
            control->setStyle(fusion.get());
            control->setPalette(fieldPalette(c.appearance));
            layout->addWidget(control);
        }
        pane.resize(400, 60);
        const QImage shot = pane.grab().toImage();

        const QRect fieldRect = field->geometry();
        EXPECT_GE(contrast(edge(shot, fieldRect, c.pane), c.pane), c.least) << "the field's edge";

        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator =
            fusion->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).translated(box->pos());
        const QColor boxEdge = edge(shot, indicator, c.pane);
        const QColor inside = shot.pixelColor(indicator.center());
        EXPECT_GE(contrast(boxEdge, c.pane), c.least) << "the box's edge on the pane";
        EXPECT_GE(contrast(boxEdge, inside), 1.8) << "the box's edge against its inside: not a solid square";
    }
}

}  // namespace
}  // namespace veltrix::ui
