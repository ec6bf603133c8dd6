/*
 * Edits the selected step of a flow, and shows the recording's sections above it while that flow
 * is recorded. StepEditor builds rows for one kind of step; its fields write whole steps through a
 * binding and read them back through a list of refresh callbacks. FlowStepInspector listens to the
 * model, the recorder and the notes, and each signal ends in follow, which refreshes the fields
 * when the same widgets still fit and rebuilds them when they do not.
 */
#include "VeltrixUI/Editors/Views/FlowStepInspector.h"

#include "VeltrixUI/Editors/LaunchFieldText.h"
#include "VeltrixUI/Editors/QueryConditions.h"
#include "VeltrixUI/Editors/StepTexts.h"
#include "VeltrixUI/Editors/Views/LiveField.h"
#include "VeltrixUI/Editors/Views/QueryEditor.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/Recorder/RecorderModel.h"
#include "VeltrixUI/Recorder/Views/RecordingSections.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/EmptyState.h"
#include "VeltrixUI/Support/Views/Stepper.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace veltrix::ui {
namespace {

QString shown(const std::string& text) { return QString::fromStdString(text); }

QLabel* secondaryText(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color(PaletteColor::secondary));
    label->setPalette(p);
    return label;
}

}  // namespace

// The kind is read once and fixes the rows, so an editor serves one kind for its whole life; a
// step that changes kind needs a new editor. The closing refresh fills the fields, which the add
// methods leave empty.
StepEditor::StepEditor(FlowEditorModel::StepBinding step, QWidget* parent) : QWidget(parent), step_(std::move(step)) {
    setObjectName("stepEditor");
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    switch (step_.get().kind()) {
    case FlowStep::Kind::launch: addLaunchRows(form); break;
    case FlowStep::Kind::openURL: addOpenURLRows(form); break;
    case FlowStep::Kind::waitFor: addQueryRows(form, true); break;
    case FlowStep::Kind::tap: addQueryRows(form, false); break;
    case FlowStep::Kind::wait: addWaitRows(form); break;
    case FlowStep::Kind::scrollTo: addScrollToRows(form); break;
    }
    refresh();
}

void StepEditor::addLaunchRows(QFormLayout* form) {
    // The callbacks hold a copy of the binding instead of this, and ask it for the step each time,
    // so they work on its present value.
    const auto binding = step_;
    // None once the step is of another kind, so a late keystroke does not turn it back into a
    // launch step.
    const auto launchOf = [binding]() -> std::optional<LaunchStep> {
        const FlowStep now = binding.get();
        if (now.kind() != FlowStep::Kind::launch) return std::nullopt;
        return std::get<LaunchStep>(now.payload);
    };
    // A field of the launch step: typing writes the member as `read` parses
    // it, and the text shown is the parsed value written back.
    const auto launchField = [binding, launchOf](const char* placeholder, auto read, auto member) {
        return new LiveField(
            placeholder,
            [binding, launchOf, read, member](const QString& typed) {
                // The whole step is read, one member is replaced and the step is written back;
                // typing arguments therefore keeps the environment as it is.
                auto launch = launchOf();
                if (!launch) return;
                (*launch).*member = read(typed.toStdString());
                binding.set(FlowStep::launch(*launch));
            },
            [read](const QString& t) { return shown(LaunchFieldText::text(read(t.toStdString()))); });
    };
    auto* arguments = launchField(
        "-skipOnboarding", [](const std::string& text) { return LaunchFieldText::arguments(text); },
        &LaunchStep::arguments);
    arguments->setObjectName("launchArguments");
    auto* environment = launchField(
        "NAME=value", [](const std::string& text) { return LaunchFieldText::environment(text); },
        &LaunchStep::environment);
    environment->setObjectName("launchEnvironment");
    form->addRow("Arguments", arguments);
    form->addRow("Environment", environment);
    form->addRow(secondaryText("The language and region arguments are added for you."));
    refreshes_.push_back([launchOf, arguments, environment] {
        if (const auto launch = launchOf()) {
            arguments->setValue(shown(LaunchFieldText::text(launch->arguments)));
            environment->setValue(shown(LaunchFieldText::text(launch->environment)));
        }
    });
}

void StepEditor::addOpenURLRows(QFormLayout* form) {
    const auto binding = step_;
    auto* url = new LiveField("https://", [binding](const QString& typed) {
        if (binding.get().kind() == FlowStep::Kind::openURL) binding.set(FlowStep::openURL(typed.toStdString()));
    });
    url->setObjectName("openURL");
    form->addRow("URL", url);
    refreshes_.push_back([binding, url] {
        // get_if returns a pointer into now, so the step has to be held in a local while the field
        // is filled.
        const FlowStep now = binding.get();
        if (const auto* open = std::get_if<FlowStep::OpenURL>(&now.payload)) url->setValue(shown(open->url));
    });
}

// waits chooses both the kind of step written, wait-for or tap, and one of the query editor's
// options. Each edit makes a new step from the query alone, since these kinds are built from
// nothing else.
void StepEditor::addQueryRows(QFormLayout* form, bool waits) {
    const auto binding = step_;
    auto* query = new QueryEditor(
        [binding] {
            const FlowStep now = binding.get();
            // A step without a query gives a default one, so the editor has something to show.
            return now.query() ? *now.query() : ElementQuery{};
        },
        [binding, waits](const ElementQuery& q) { binding.set(waits ? FlowStep::waitFor(q) : FlowStep::tap(q)); },
        waits, true);
    form->addRow(query);
    refreshes_.push_back([query] { query->refresh(); });
}

void StepEditor::addWaitRows(QFormLayout* form) {
    const auto binding = step_;
    auto* label = new QLabel;
    label->setObjectName("waitLabel");
    auto* stepper = new Stepper(0, 30, 0.5);
    stepper->setObjectName("waitStepper");
    // This only writes the step; the label follows when refresh next runs.
    connect(stepper, &Stepper::stepped, this, [binding](double seconds) { binding.set(FlowStep::wait(seconds)); });
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(stepper);
    row->addStretch();
    form->addRow(row);
    refreshes_.push_back([binding, label, stepper] {
        const FlowStep now = binding.get();
        if (const auto* wait = std::get_if<FlowStep::Wait>(&now.payload)) {
            label->setText(QueryConditions::waitLabel(wait->seconds));
            stepper->setValue(wait->seconds);
        }
    });
}

void StepEditor::addScrollToRows(QFormLayout* form) {
    const auto binding = step_;
    const auto targetOf = [binding]() -> std::optional<ScrollTarget> {
        const FlowStep now = binding.get();
        if (const auto* target = std::get_if<ScrollTarget>(&now.payload)) return *target;
        return std::nullopt;
    };
    auto* query = new QueryEditor([targetOf] { return targetOf() ? targetOf()->query : ElementQuery{}; },
                                  [binding, targetOf](const ElementQuery& q) {
                                      auto target = targetOf();
                                      if (!target) return;
                                      // Its absence and time-out are not shown here, so they stay.
                                      const bool absent = target->query.absent;
                                      const double timeout = target->query.timeout;
                                      // The assignment takes the editor's whole query, so the two
                                      // values saved above are put back after it: a time-out of 12
                                      // stays 12 whatever q carries.
                                      target->query = q;
                                      target->query.absent = absent;
                                      target->query.timeout = timeout;
                                      binding.set(FlowStep::scrollTo(*target));
                                  },
                                  false, false);
    auto* direction = new QComboBox;
    direction->setObjectName("scrollDirection");
    // The order fixes the indexes, Down 0 and Up 1, which the handler below and the refresh
    // callback both count on.
    direction->addItems({"Down", "Up"});
    // activated comes from the user's choice alone, not from setCurrentIndex, so a refresh does
    // not write the step again.
    connect(direction, &QComboBox::activated, this, [binding, targetOf](int index) {
        auto target = targetOf();
        if (!target) return;
        target->direction = index == 0 ? ScrollDirection::down : ScrollDirection::up;
        binding.set(FlowStep::scrollTo(*target));
    });
    auto* label = new QLabel;
    label->setObjectName("swipesLabel");
    auto* swipes = new Stepper(1, 50, 1);
    swipes->setObjectName("swipesStepper");
    connect(swipes, &Stepper::stepped, this, [binding, targetOf](double count) {
        auto target = targetOf();
        if (!target) return;
        target->swipes = std::int64_t(count);
        binding.set(FlowStep::scrollTo(*target));
    });
    form->addRow(query);
    form->addRow("Direction", direction);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(swipes);
    row->addStretch();
    form->addRow(row);
    refreshes_.push_back([targetOf, query, direction, label, swipes] {
        query->refresh();
        if (const auto target = targetOf()) {
            direction->setCurrentIndex(target->direction == ScrollDirection::down ? 0 : 1);
            label->setText(QueryConditions::swipesLabel(int(target->swipes)));
            swipes->setValue(double(target->swipes));
        }
    });
}

// Runs the callbacks in the order they were added. The widgets they point to are children of this
// editor and so live as long as it does.
void StepEditor::refresh() {
    for (const auto& follow : refreshes_) follow();
}

// All four signals can change what is shown. The first rebuild is called directly, as follow would
// build nothing if the starting shape equalled the initial one.
FlowStepInspector::FlowStepInspector(FlowEditorModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("flowStepInspector");
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(12, 12, 12, 12);
    connect(&model, &FlowEditorModel::selectedRowChanged, this, &FlowStepInspector::follow);
    connect(&model, &FlowEditorModel::rowsChanged, this, &FlowStepInspector::follow);
    connect(&model.runs().events(), &RunsEvents::recorderChanged, this, &FlowStepInspector::follow);
    connect(&model.runs().flowNotes(model.flowName()), &FlowNotes::notesChanged, this, &FlowStepInspector::follow);
    rebuild();
}

// Collects what decides which widgets are needed: the recording, the selected row, the step's kind
// and its notes. The step's other values are not in it, so while the notes stay the same, typing
// in a field leads to a refresh and the field being typed in survives.
FlowStepInspector::Shape FlowStepInspector::shape() const {
    Shape shape;
    const auto& recorder = model_.runs().recorder();
    shape.recording = recorder && recorder->flowName() == model_.flowName();
    shape.row = model_.selectedRow();
    if (shape.row)
        if (auto binding = const_cast<FlowEditorModel&>(model_).step(*shape.row)) {
            // Stays false for a selected id that has no step; rebuild then shows no editor.
            shape.rowExists = true;
            const FlowStep step = binding->get();
            shape.kind = int(step.kind());
            shape.notes = model_.runs().flowNotes(model_.flowName()).notesFor(step);
        }
    return shape;
}

// Another row of the same kind is another shape as well, since the editor's binding belongs to one
// row.
void FlowStepInspector::follow() {
    if (shape() != shown_) {
        rebuild();
        return;
    }
    if (editor_) editor_->refresh();
}

void FlowStepInspector::rebuild() {
    // Taken first: the rest is built from this snapshot, and follow compares the next shape with
    // it.
    shown_ = shape();
    // Later: the click that changed the shape may come from inside it.
    if (content_) {
        content_->hide();
        // Leaving the parent takes the old content out of the layout at once, while its deletion
        // waits for the event loop.
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    RecorderModel* recorder = shown_.recording ? model_.runs().recorder().get() : nullptr;
    // A recorder that has gone leaves its pointer empty, as no recorder is:
    // the sections go whenever this recording is not the one they show.
    if (sections_ && (!recorder || sectionsOf_ != recorder)) {
        sections_->hide();
        sections_->setParent(nullptr);
        sections_->deleteLater();
    }
    if (recorder && !sections_) {
        sections_ = new RecordingSections(*recorder);
        sectionsOf_ = recorder;
        // Index 0 keeps the sections above the step, whichever of them was built first.
        layout_->insertWidget(0, sections_);
    }
    content_ = new QWidget;
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    layout_->addWidget(content_);
    // While recording with no row selected, the sections stand alone and this message is left out.
    if (!shown_.recording && !shown_.row) {
        auto* empty = new EmptyState("sidebar.trailing", "No Step Selected");
        empty->setDescription("Select a step to edit it.");
        column->addWidget(empty);
        return;
    }
    if (shown_.row && shown_.rowExists) {
        // rowExists was true in the snapshot just taken, so the binding is there to dereference.
        auto binding = model_.step(*shown_.row);
        const FlowStep step = binding->get();
        auto* section = new QGroupBox(shown(StepTexts::title(step.kind())));
        section->setObjectName("stepSection");
        auto* inner = new QVBoxLayout(section);
        editor_ = new StepEditor(*binding);
        inner->addWidget(editor_);
        for (const std::string& note : shown_.notes) {
            auto* line = new QHBoxLayout;
            auto* symbol = new QLabel;
            symbol->setPixmap(SymbolIcons::icon("exclamationmark.triangle.fill", color(PaletteColor::statusUnsettled))
                                  .pixmap(16, 16));
            auto* text = secondaryText(shown(note));
            text->setObjectName("stepNote");
            line->addWidget(symbol, 0, Qt::AlignTop);
            line->addWidget(text, 1);
            inner->addLayout(line);
        }
        column->addWidget(section);
        auto* remove = new QPushButton("Delete Step");
        remove->setObjectName("deleteStep");
        // The id is copied, so the button removes the step it was built for, not whichever is
        // selected at the click.
        connect(remove, &QPushButton::clicked, this, [this, id = *shown_.row] { model_.remove(id); });
        column->addWidget(remove, 0, Qt::AlignLeft);
    }
    // Takes up the spare height, so the section and the button stay at the top.
    column->addStretch();
}

}  // namespace veltrix::ui
