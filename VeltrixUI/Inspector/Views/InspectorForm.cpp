#include "VeltrixUI/Inspector/Views/InspectorForm.h"

#include "VeltrixUI/Inspector/Views/InspectorColumn.h"

#include <QVBoxLayout>

namespace veltrix::ui {

InspectorForm::InspectorForm(QWidget* parent) : QScrollArea(parent) {
    setObjectName("inspectorForm");
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No stop of its own: its rows take the keys, and it scrolls to the one that has them.
    setFocusPolicy(Qt::NoFocus);
    // The page is as wide as the column, never wider: a part that wants more
    // room gets less, inside the pane, instead of pushing the rest out of
    // sight past its edge (the scroll area shows no horizontal bar).
    auto* page = new InspectorColumn;
    page->setObjectName("inspectorFormPage");
    parts_ = new QVBoxLayout(page);
    parts_->setSizeConstraint(QLayout::SetNoConstraint);
    parts_->setContentsMargins(12, 8, 12, 12);
    parts_->setSpacing(6);
    parts_->addStretch(1);
    setWidget(page);
}

void InspectorForm::addWidget(QWidget* widget) { parts_->insertWidget(parts_->count() - 1, widget); }

void InspectorForm::clear() {
    while (parts_->count() > 1) {
        QLayoutItem* item = parts_->takeAt(0);
        if (QWidget* part = item->widget()) {
            part->hide();
            part->deleteLater();
        }
        delete item;
    }
}

int InspectorForm::count() const { return parts_->count() - 1; }

QWidget* InspectorForm::widgetAt(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return parts_->itemAt(index)->widget();
}

}  // namespace veltrix::ui
