/*
 * Shows a few lines and two buttons for a group of cells, with the texts and the permission to
 * capture again supplied by a ManyCapturesModel. Signals from the cells' boxes, the run controller
 * and the two stores don't touch the widgets: each starts a zero-interval, single-shot timer whose
 * timeout runs refresh. A burst of changes so ends in one refresh, once control is back in the
 * event loop.
 */
#include "VeltrixUI/Inspector/Views/ManyCaptures.h"

#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/Views/SymbolButton.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace veltrix::ui {

namespace many_captures_detail {
// Plain text, so that Qt doesn't read a line containing something like a tag as markup.
QLabel* line(const QString& objectName) {
    auto* label = new QLabel;
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}
QPushButton* button(const QString& objectName, const QString& title, const QString& symbol) {
    auto* button = new QPushButton(title);
    button->setObjectName(objectName);
    SymbolButton::set(*button, symbol, button->palette().color(QPalette::ButtonText));
    return button;
}
// Without a text the label is hidden and keeps its old words and colour; both are set anew the
// next time there is a text.
void show(QLabel* label, const std::optional<std::string>& text, PaletteColor ink) {
    label->setVisible(text.has_value());
    if (!text) return;
    label->setText(QString::fromStdString(*text));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color(ink));
    label->setPalette(palette);
}
}  // namespace many_captures_detail

ManyCaptures::ManyCaptures(WindowState& state, CaptureShowing& captures, RunRequests& runs, FilesStore& files,
                           RunsStore& runStore, std::string setName, std::vector<Cell> cells, QWidget* parent)
    : QWidget(parent),
      files_(files),
      runStore_(runStore),
      model_(state, captures, runs, files, runStore, std::move(setName), std::move(cells)) {
    using namespace many_captures_detail;
    setObjectName("manyCaptures");
    headline_ = line("manyCapturesHeadline");
    QFont font = headline_->font();
    font.setWeight(QFont::DemiBold);
    headline_->setFont(font);
    failed_ = line("manyCapturesFailed");
    signedOut_ = line("manyCapturesSignedOut");
    captureAgain_ = button("manyCapturesCaptureAgain", "Capture Again", "arrow.clockwise");
    showInFinder_ = button("manyCapturesShowInFinder", "Show in Finder", "folder");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    for (QWidget* part :
         {static_cast<QWidget*>(headline_), static_cast<QWidget*>(failed_), static_cast<QWidget*>(signedOut_)})
        layout->addWidget(part);
    layout->addWidget(captureAgain_, 0, Qt::AlignLeft);
    layout->addWidget(showInFinder_, 0, Qt::AlignLeft);
    layout->addStretch(1);

    connect(captureAgain_, &QPushButton::clicked, this, [this] { model_.captureAgain(); });
    connect(showInFinder_, &QPushButton::clicked, this, [this] { model_.showInFinder(); });

    due_.setSingleShot(true);
    due_.setInterval(0);
    connect(&due_, &QTimer::timeout, this, &ManyCaptures::refresh);
    // Starting a timer that is already waiting only restarts it: ten cells changing in one turn
    // call this ten times and cause one refresh.
    const auto later = [this] { due_.start(); };
    FilesEvents& fileEvents = files_.events();
    // setName and cells were moved into model_ by the initialiser list, so from here on they are
    // read back from it.
    RunController& run = runStore_.runController(model_.setName());
    // Connected once, for the cells given at construction; nothing here connects further ones
    // afterwards.
    for (const Cell& cell : model_.cells()) connect(&run.box(cell.id()), &CellBox::stateChanged, this, later);
    connect(&runStore_.events(), &RunsEvents::recorderChanged, this, later);
    // Any set's run or a flow's test: the store tells when one starts or ends.
    connect(&runStore_.events(), &RunsEvents::isAnyRunActiveChanged, this, later);
    connect(&fileEvents, &FilesEvents::folderGoneChanged, this, later);
    connect(&run, &RunController::capturedElsewhereChanged, this, later);
    connect(&fileEvents, &FilesEvents::workingChanged, this, later);
    // Comes after the layout is filled, as the labels need their parent by now: making a
    // parentless one visible would open it as a window of its own.
    refresh();
}

void ManyCaptures::refresh() {
    // This call reads everything a waiting one would, so a pending timeout is dropped.
    due_.stop();
    const ManyCapturesModel::Lines lines = model_.lines();
    headline_->setText(QString::fromStdString(lines.headline));
    many_captures_detail::show(failed_, lines.failed, PaletteColor::statusFailed);
    many_captures_detail::show(signedOut_, lines.signedOut, PaletteColor::statusSkipped);
    captureAgain_->setEnabled(model_.canCaptureAgain());
    // Set on every refresh, so a tip from an earlier state doesn't linger when there is no help
    // any more.
    captureAgain_->setToolTip(QString::fromStdString(model_.captureHelp().value_or("")));
}

}  // namespace veltrix::ui
