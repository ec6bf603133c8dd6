/*
 * Ties a fixed hero column and a replaceable right column to one StartModel, which the view owns.
 * Input goes into the model through the hero's callbacks and the drag handlers, and the model's
 * signals bring changes back: a changed list refreshes or swaps the right column, a changed target
 * flag repaints the outline, a sample error opens an alert. The outline lies over the columns
 * outside their layout, so it must be sized and raised by hand.
 */
#include "VeltrixUI/Welcome/Views/StartView.h"

#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Shell/SampleOpening.h"
#include "VeltrixUI/Support/Views/AlertBox.h"
#include "VeltrixUI/Welcome/StartModel.h"
#include "VeltrixUI/Welcome/Views/HowItWorksColumn.h"
#include "VeltrixUI/Welcome/Views/ProjectPicker.h"
#include "VeltrixUI/Welcome/Views/RecentProjectsColumn.h"
#include "VeltrixUI/Welcome/Views/WelcomeHero.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace veltrix::ui {
namespace fs = std::filesystem;

namespace {

// The accent outline while a drag is over the window; clicks go through.
class DropOutline : public QWidget {
public:
    DropOutline(StartModel& model, QWidget* parent) : QWidget(parent), model_(model) {
        setObjectName("dropOutline");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The widget stays shown while idle and just draws nothing; targetedChanged calls update,
        // which leads back here.
        if (!model_.isTargeted()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pen straddles its path by 3 / 2 = 1.5 points, so a path 5.5 points in puts the line
        // between 4 and 7 points from the edge.
        QPainterPath outline;
        // A 3-point line inside a rectangle 4 points in from the edges.
        outline.addRoundedRect(QRectF(rect()).adjusted(5.5, 5.5, -5.5, -5.5), 8.5, 8.5);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
        painter.drawPath(outline);
    }

private:
    StartModel& model_;
};

}  // namespace

StartView::StartView(OpenProjects& projects, RecentProjects* recent, QWidget* parent)
    : QWidget(parent), model_(std::make_unique<StartModel>(projects, recent)), recent_(recent) {
    setObjectName("startView");
    // Qt holds back the resize event of a widget not yet shown, and resizeEvent relies on that: it
    // uses outline_, which is made further down.
    setFixedSize(contentSize);
    setAcceptDrops(true);
    columns_ = new QHBoxLayout(this);
    columns_->setContentsMargins(0, 0, 0, 0);
    columns_->setSpacing(0);
    hero_ =
        new WelcomeHero([this] { model_->newProject(); },
                        [this] {
                            StartModel* model = model_.get();
                            ProjectPicker::choose([model](const fs::path& folder) { model->projects().open(folder); });
                        });
    columns_->addWidget(hero_);
    outline_ = new DropOutline(*model_, this);
    connect(model_.get(), &StartModel::recentsChanged, this, &StartView::showColumn);
    connect(model_.get(), &StartModel::targetedChanged, outline_, qOverload<>(&QWidget::update));
    connect(model_.get(), &StartModel::sampleErrorChanged, this, &StartView::showSampleError);
    // The first column is made without waiting for a signal. This comes last because showColumn
    // adds to the layout after the hero and raises outline_.
    showColumn();
}

// Defaulted here because the header only declares StartModel, and the unique_ptr needs the whole
// type to delete it.
StartView::~StartView() = default;

// Null for the other column and while right_ is still null, which is how showColumn learns what is
// up.
RecentProjectsColumn* StartView::recentColumn() const { return qobject_cast<RecentProjectsColumn*>(right_); }
HowItWorksColumn* StartView::howItWorks() const { return qobject_cast<HowItWorksColumn*>(right_); }

// Keeps the column that already suits the list and swaps it otherwise. When the last personal
// folder goes, the list is empty and howItWorks() is null, so the recents column is replaced.
void StartView::showColumn() {
    const auto personal = model_->personalRecents();
    std::function<void()> openSample;
    if (StartModel::offersSample()) openSample = [model = model_.get()] { model->openSample(); };
    if (!personal.empty() && recentColumn()) {
        recentColumn()->setRecents(personal);
        return;
    }
    if (personal.empty() && howItWorks()) return;
    // The other column, made afresh.
    delete right_;
    if (personal.empty())
        right_ = new HowItWorksColumn(model_->projects(), std::move(openSample));
    else
        right_ = new RecentProjectsColumn(personal, model_->projects(), std::move(openSample), recent_);
    right_->setAutoFillBackground(true);
    right_->setBackgroundRole(QPalette::Base);
    // The hero's width is fixed at 420, so the stretch gives this column the other 980 − 420 = 560
    // points.
    columns_->addWidget(right_, 1);
    // The column just added lies above its older siblings and would cover the outline.
    outline_->raise();
}

void StartView::showSampleError() {
    const auto& error = model_->sampleError();
    if (!error) return;
    if (sampleAlert_) sampleAlert_->close();
    sampleAlert_ = AlertBox::open(window(), SampleOpening::alert(*error), "sampleErrorAlert");
    connect(sampleAlert_, &QDialog::finished, model_.get(), &StartModel::clearSampleError);
}

void StartView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    outline_->setGeometry(rect());
}

void StartView::dragEnterEvent(QDragEnterEvent* event) {
    // Only the presence of URLs is tested here; whether they yield a folder is asked at the drop,
    // so the outline can light up for a drag that is then refused.
    if (!event->mimeData()->hasUrls()) return;
    model_->setTargeted(true);
    event->acceptProposedAction();
}

void StartView::dragLeaveEvent(QDragLeaveEvent* event) {
    model_->setTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void StartView::dropEvent(QDropEvent* event) {
    // Qt sends no leave event after a drop, so the outline is put out here, before the refusal
    // below can return.
    model_->setTargeted(false);
    const auto folder = StartModel::droppedFolder(event->mimeData()->urls());
    if (!folder) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    model_->dropped(*folder);
}

}  // namespace veltrix::ui
