/*
 * A capsule of three buttons that passes zoom commands to a stage controller and shows the zoom
 * the controller reports. Clicks and menu rows call the stage, and its mode and magnification
 * signals bring the new label back through showLabel. The stage is held weakly, so once it is gone
 * the buttons do nothing and the last label stays.
 */
#include "VeltrixUI/TemplateDesign/Views/ZoomControl.h"

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/TemplateDesign/StageController.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace veltrix::ui {

namespace {
QToolButton* glyphButton(const QString& objectName, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setAutoRaise(true);
    button->setFixedSize(28, 28);
    // Without focus, a click on the control leaves the keyboard with the widget that had it.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}
}  // namespace

ZoomControl::ZoomControl(StageController& stage, QWidget* parent) : QWidget(parent), stage_(&stage) {
    setObjectName("zoomControl");
    // Lets the stage show through the corners outside the capsule and through its partly clear
    // fill.
    setAttribute(Qt::WA_TranslucentBackground);
    zoomOut_ = glyphButton("zoomOut", "Zoom Out", this);
    zoomIn_ = glyphButton("zoomIn", "Zoom In", this);
    menu_ = new QToolButton(this);
    menu_->setObjectName("zoomMenu");
    menu_->setAutoRaise(true);
    // A fixed width keeps Zoom In from shifting as the label goes from "Fit" to "150 %".
    menu_->setFixedWidth(62);
    menu_->setPopupMode(QToolButton::InstantPopup);
    menu_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    menu_->setFocusPolicy(Qt::NoFocus);
    menu_->setStyleSheet("QToolButton::menu-indicator { image: none; width: 0; }");
    auto* menu = new QMenu(menu_);
    menu->addAction("Fit", this, [this] {
        if (stage_) stage_->zoomToFit();
    });
    // The fit rule is read once, here; a later change of rule would not add or remove this row.
    if (stage.fitRule() == StageController::FitRule::height)
        menu->addAction("Whole Listing", this, [this] {
            if (stage_) stage_->zoomToWhole();
        });
    menu->addAction("Actual Size", this, [this] {
        if (stage_) stage_->zoomActualSize();
    });
    menu_->setMenu(menu);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4 + 6, 2, 4 + 6, 2);
    row->setSpacing(4);
    row->addWidget(zoomOut_);
    row->addWidget(menu_);
    row->addWidget(zoomIn_);

    connect(zoomOut_, &QToolButton::clicked, this, [this] {
        if (stage_) stage_->zoomOut();
    });
    connect(zoomIn_, &QToolButton::clicked, this, [this] {
        if (stage_) stage_->zoomIn();
    });
    connect(&stage, &StageController::modeChanged, this, &ZoomControl::showLabel);
    connect(&stage, &StageController::magnificationChanged, this, &ZoomControl::showLabel);
    showLabel();
    showIcons();
}

void ZoomControl::showLabel() {
    if (!stage_) return;
    const QString label = stage_->zoomLabel();
    menu_->setText(label);
    // The prefix gives a bare "150 %" its meaning when it is read aloud.
    menu_->setAccessibleName("Zoom " + label);
}

void ZoomControl::showIcons() {
    const QColor ink = palette().color(QPalette::WindowText);
    zoomOut_->setIcon(SymbolIcons::icon("minus", ink, 16));
    zoomIn_->setIcon(SymbolIcons::icon("plus", ink, 16));
}

void ZoomControl::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The icons carry the ink they were made with, while the capsule reads the palette at each
    // paint.
    if (event->type() == QEvent::PaletteChange) showIcons();
}

void ZoomControl::paintEvent(QPaintEvent*) {
    // Glass: the window's colour, mostly opaque, with a hairline edge.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the 1-wide edge fills whole pixels instead of straddling
    // two. At 120 by 32 the path is 119 by 31, and a radius of 15.5 makes the ends half circles.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    QColor glass = palette().color(QPalette::Window);
    glass.setAlphaF(0.82);
    painter.fillPath(path, glass);
    painter.setPen(QPen(color(PaletteColor::tileEdge), 1));
    painter.drawPath(path);
}

}  // namespace veltrix::ui
