/*
 * Builds two group boxes and keeps them in step with the recorder model. Four model signals lead
 * to refresh, which rewrites the labels, enables or disables input and rebuilds the suggestion
 * rows from scratch. Input goes the other way: Return in the link field runs openLink, and a row's
 * button calls waitFor on the model. The model is held by a QPointer, so these paths check it
 * before use.
 */
#include "VeltrixUI/Recorder/Views/RecordingSections.h"

#include "VeltrixKit/Recording/WaitForPicker.h"
#include "VeltrixUI/Recorder/RecorderModel.h"
#include "VeltrixUI/Recorder/RecordingLink.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace veltrix::ui {

RecordingSections::RecordingSections(RecorderModel& recorder, QWidget* parent) : QWidget(parent), recorder_(&recorder) {
    setObjectName("recordingSections");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* recording = new QGroupBox("Recording");
    auto* form = new QFormLayout(recording);
    simulator_ = new QLabel;
    simulator_->setObjectName("recordingSimulator");
    frame_ = new QLabel;
    frame_->setObjectName("recordingFrame");
    link_ = new QLineEdit;
    link_->setObjectName("recordingLink");
    link_->setPlaceholderText("A link, then Return");
    link_->setToolTip("Records the link as the way to this screen, in place of the steps so far");
    link_->setAccessibleName("Open Link");
    form->addRow("Simulator", simulator_);
    form->addRow("Frame", frame_);
    form->addRow("Open Link", link_);
    connect(link_, &QLineEdit::returnPressed, this, &RecordingSections::openLink);
    layout->addWidget(recording);

    screen_ = new QGroupBox("This Screen");
    screen_->setObjectName("recordingThisScreen");
    auto* screenLayout = new QVBoxLayout(screen_);
    // The rows get a layout of their own so that refresh can empty it without touching the footer
    // below.
    rows_ = new QVBoxLayout;
    screenLayout->addLayout(rows_);
    auto* footer = new QLabel("Stop adds the first one if the flow doesn't end with a Wait For.");
    footer->setWordWrap(true);
    footer->setPalette([&] {
        QPalette p = footer->palette();
        p.setColor(QPalette::WindowText, color(PaletteColor::secondary));
        return p;
    }());
    screenLayout->addWidget(footer);
    layout->addWidget(screen_);

    // The braced list compiles only while the four signals share one member pointer type; a signal
    // with other arguments needs a connect of its own.
    for (auto signal : {&RecorderModel::recordingChanged, &RecorderModel::takesInputChanged,
                        &RecorderModel::phaseChanged, &RecorderModel::simulatorNameChanged})
        connect(&recorder, signal, this, &RecordingSections::refresh);
    // The signals tell only of later changes, so the first content is filled in here.
    refresh();
}

void RecordingSections::openLink() {
    if (!recorder_) return;
    // Text that openable turns down stays in the field to be corrected; the field is cleared only
    // once a link has gone to the model.
    const auto link = RecordingLink::openable(link_->text());
    if (!link) return;
    recorder_->openLink(*link);
    link_->clear();
}

void RecordingSections::refresh() {
    if (!recorder_) return;
    const RecorderModel& r = *recorder_;
    // While the model has no simulator name, the cell's device key stands in for it.
    simulator_->setText(QString::fromStdString(r.simulatorName().value_or(r.cell().deviceKey)));
    frame_->setText(QString::fromStdString(r.cell().frame.name + " \u00B7 " + r.cell().locale));
    const bool takes = r.takesInput();
    link_->setEnabled(takes);
    // Hiding the box does not end the refresh: its rows are still rebuilt below, so they are
    // current when the box shows again.
    screen_->setVisible(!r.phase().is<RecorderModel::Phase::FindingLink>());

    // takeAt only takes the item out of the layout. The widget remains a child of the box and
    // would stay visible, so it is deleted as well. An empty layout returns null, which ends the
    // loop.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Without a recording the list stays empty, and the branch below puts one explaining label in
    // place of the rows.
    std::vector<WaitForSuggestion> suggestions;
    if (r.recording())
        suggestions = WaitForPicker::suggestions(r.recording()->previousScreen, r.recording()->screen, 4);
    if (suggestions.empty()) {
        // A failed recording reads no further screen: it must not look as though it will.
        const bool failed = r.phase().is<RecorderModel::Phase::Failed>();
        // Taking input is asked first: only when it is not taken does the text tell a stopped
        // recording from one still waiting.
        auto* empty = new QLabel(takes    ? "Nothing on this screen stays the same from run to run to wait for."
                                 : failed ? "The recording stopped, so there's no screen to wait for."
                                          : "Waiting for the screen\u2026");
        empty->setObjectName("recordingNoSuggestion");
        empty->setWordWrap(true);
        rows_->addWidget(empty);
        return;
    }
    for (std::size_t i = 0; i < suggestions.size(); ++i) {
        // A copy, because the button's handler needs the query long after the local list is gone.
        const ElementQuery query = suggestions[i].query;
        const QString summary = QString::fromStdString(query.summary());
        auto* row = new QWidget;
        row->setObjectName("recordingSuggestion");
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* eye = new QLabel;
        eye->setFixedWidth(18);
        eye->setPixmap(SymbolIcons::icon("eye", color(PaletteColor::secondary)).pixmap(16, 16));
        // Long summaries lose their middle, so both ends stay readable; the tooltip carries the
        // whole text.
        auto* text = new ElidedLabel(Qt::ElideMiddle);
        text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        text->setText(summary);
        text->setToolTip(summary);
        // The first suggestion is the one the footer speaks of, so its button alone reads Add and
        // is the default.
        auto* button = new QPushButton(i == 0 ? "Add" : "Use");
        button->setDefault(i == 0);
        button->setToolTip("Add Wait For " + summary);
        button->setEnabled(takes);
        // The handler captures the QPointer by value, so a click after the model is gone does
        // nothing.
        connect(button, &QPushButton::clicked, this, [recorder = recorder_, query] {
            if (recorder) recorder->waitFor(query);
        });
        line->addWidget(eye);
        line->addWidget(text, 1);
        line->addSpacing(8);
        line->addWidget(button);
        rows_->addWidget(row);
    }
}

}  // namespace veltrix::ui
