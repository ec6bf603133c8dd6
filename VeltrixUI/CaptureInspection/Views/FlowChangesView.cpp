/*
 * Compares two lists of a flow's steps and shows the result as a popup of rows. The constructor
 * does the comparison once and builds a row for each change; a view is never filled again, so
 * other steps need a new one. The rows sit in a scroll area whose height measure() sets, first at
 * the end of the constructor and then from event() when the layout changes or the popup shows.
 * Closing the popup also deletes it.
 */
#include "VeltrixUI/CaptureInspection/Views/FlowChangesView.h"

#include "VeltrixUI/CaptureInspection/FlowChangeRows.h"
#include "VeltrixUI/Editors/Views/FlowStepRow.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace veltrix::ui {

FlowChangeRow::FlowChangeRow(const FlowChange& change, QWidget* parent) : QWidget(parent) {
    setObjectName("flowChangeRow");
    const QString help = QString::fromStdString(FlowChangeRows::help(change));
    setToolTip(help);
    setAccessibleName(QString::fromStdString(FlowChangeRows::accessibleName(change)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(4);
    auto* marker = new QLabel;
    marker->setObjectName("flowChangeMarker");
    marker->setFixedSize(16, 16);
    // A kind without a symbol leaves the label blank, yet its fixed 16 by 16 keeps the steps of
    // all rows aligned.
    const std::string symbol = FlowChangeRows::marker(change.kind);
    if (!symbol.empty()) {
        const PaletteColor ink =
            change.kind == FlowChange::Kind::removed ? PaletteColor::statusFailed : PaletteColor::statusCaptured;
        marker->setPixmap(SymbolIcons::icon(QString::fromStdString(symbol), color(ink), 14).pixmap(14, 14));
    }
    const bool same = change.kind == FlowChange::Kind::same;
    auto* step = new FlowStepRow(change.step, {}, same ? 1 : 2, !same);
    step->setStruckOut(change.kind == FlowChange::Kind::removed);
    if (same) {
        // The effect fades the step with its child widgets but not the marker; setGraphicsEffect
        // makes the step its owner.
        auto* faded = new QGraphicsOpacityEffect(step);
        faded->setOpacity(0.6);
        step->setGraphicsEffect(faded);
    }
    row->addWidget(marker, 0, Qt::AlignTop);
    row->addWidget(step, 1);
}

FlowChangesView::FlowChangesView(const std::string& flow, const std::vector<FlowStep>& old,
                                 const std::vector<FlowStep>& now, std::function<void()> editFlow, QWidget* parent)
    : QFrame(parent, Qt::Popup) {
    setObjectName("flowChanges");
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(int(FlowChangeRows::popoverWidth));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    auto* name = new ElidedLabel(Qt::ElideMiddle);
    name->setObjectName("flowChangesFlow");
    QFont headline = name->font();
    headline.setWeight(QFont::DemiBold);
    name->setFont(headline);
    name->setText(QString::fromStdString(flow));
    auto* since = new QLabel("Since this capture");
    since->setFont(TextStyles::callout());
    QPalette secondary = since->palette();
    secondary.setColor(QPalette::WindowText, color(PaletteColor::secondary));
    since->setPalette(secondary);
    auto* heading = new QVBoxLayout;
    heading->setSpacing(2);
    heading->addWidget(name);
    heading->addWidget(since);
    column->addLayout(heading);

    list_ = new QWidget;
    auto* rows = new QVBoxLayout(list_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const FlowChange& change : FlowChangeRows::changes(old, now)) {
        auto* row = new FlowChangeRow(change);
        rows->addWidget(row);
        rows_.push_back(row);
    }
    area_ = new QScrollArea;
    area_->setObjectName("flowChangesArea");
    area_->setWidget(list_);
    area_->setWidgetResizable(true);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(area_);

    edit_ = new QPushButton("Edit Flow\u2026");
    edit_->setObjectName("flowChangesEdit");
    connect(edit_, &QPushButton::clicked, this, [this, editFlow] {
        // close() only schedules the deletion, so editFlow is still alive for the call after it;
        // the popup has left the screen before editFlow runs.
        close();
        if (editFlow) editFlow();
    });
    column->addWidget(edit_, 0, Qt::AlignLeft);
    measure();
}

void FlowChangesView::measure() {
    // The 16-point margins left and right are taken off: a 320-point popover would leave 288 for
    // the rows.
    const int inner = int(FlowChangeRows::popoverWidth) - 32;
    // Wrapped text makes the height depend on the width, so the layout is asked for it at that
    // width; sizeHint is enough where it doesn't.
    const int rowsHeight =
        list_->layout()->hasHeightForWidth() ? list_->layout()->heightForWidth(inner) : list_->sizeHint().height();
    area_->setFixedHeight(int(FlowChangeRows::areaHeight(rows_.empty() ? 0 : rowsHeight)));
}

bool FlowChangesView::event(QEvent* event) {
    // Measured before the base class sees the event. Setting the same fixed height again changes
    // nothing in Qt, so a measure that finds no change asks for no further layout.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) measure();
    return QFrame::event(event);
}

}  // namespace veltrix::ui
