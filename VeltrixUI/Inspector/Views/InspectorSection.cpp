/*
 * Builds a folding section: a header button above a column of rows, with the fold flag held by an
 * InspectorSectionState and not by the widget. A click or setExpanded only writes that flag; the
 * state's expandedChanged signal then runs follow, which turns the arrow and shows or hides the
 * rows. A fold made here and one the state reports from elsewhere thus take the same path.
 */
#include "VeltrixUI/Inspector/Views/InspectorSection.h"

#include "VeltrixUI/Inspector/InspectorSectionState.h"
#include "VeltrixUI/Inspector/Views/InspectorColumn.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/UserDefaults.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace veltrix::ui {

InspectorSection::InspectorSection(const QString& title, QWidget* parent)
    : InspectorSection(title, UserDefaults::standard(), parent) {}

// rows_ is built on content_, so content_ has to stay declared before it in the class: members are
// initialised in the order of their declaration.
InspectorSection::InspectorSection(const QString& title, UserDefaults& defaults, QWidget* parent)
    : QWidget(parent),
      state_(new InspectorSectionState(title, defaults, this)),
      header_(new QToolButton),
      content_(new InspectorColumn),
      rows_(new QVBoxLayout(content_)) {
    setObjectName("inspectorSection");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(2);

    header_->setObjectName("inspectorSectionHeader");
    header_->setText(title);
    header_->setAccessibleName(title);
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setAutoRaise(true);
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont font = header_->font();
    font.setBold(true);
    header_->setFont(font);
    QPalette palette = header_->palette();
    palette.setColor(QPalette::ButtonText, color(PaletteColor::secondary));
    header_->setPalette(palette);
    layout->addWidget(header_);

    content_->setObjectName("inspectorSectionContent");
    rows_->setContentsMargins(8, 0, 0, 4);
    rows_->setSpacing(4);
    layout->addWidget(content_);

    // Leaves the arrow and the rows alone: they change when the state signals back.
    connect(header_, &QToolButton::clicked, this, [this] { state_->setExpanded(!state_->isExpanded()); });
    connect(state_, &InspectorSectionState::expandedChanged, this, &InspectorSection::follow);
    // No signal has come yet, so the stored flag is applied by hand. Without this the header would
    // have no arrow, and a section left folded would come up with its rows showing.
    follow();
}

QSize InspectorSection::minimumSizeHint() const {
    // Laid at the form's width, as its rows are: see InspectorColumn.
    return {0, QWidget::minimumSizeHint().height()};
}

QString InspectorSection::title() const { return state_->title(); }
bool InspectorSection::isExpanded() const { return state_->isExpanded(); }
void InspectorSection::setExpanded(bool expanded) { state_->setExpanded(expanded); }

void InspectorSection::addWidget(QWidget* widget) { rows_->addWidget(widget); }

void InspectorSection::follow() {
    const bool expanded = state_->isExpanded();
    header_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    // Hidden rows take no room in the layout but stay alive, so what they hold outlasts a fold.
    content_->setVisible(expanded);
}

}  // namespace veltrix::ui
