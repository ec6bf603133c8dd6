/*
 * Keeps the frame part of a template's inspector in step with the editor model, its document, the
 * preview and the working project. Signals merely start a zero-length timer, so several changes in
 * one turn end in one refresh. That refresh picks between an error state, the settings of the
 * selected frame and a placeholder, and it compares with what it last showed to avoid needless
 * rebuilding.
 */
#include "VeltrixUI/Inspector/Views/TemplateInspector.h"

#include "VeltrixUI/Inspector/Views/FrameInspector.h"
#include "VeltrixUI/Inspector/Views/InspectorFactories.h"
#include "VeltrixUI/Inspector/Views/InspectorPlaceholder.h"
#include "VeltrixUI/Inspector/Views/InspectorSlot.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/Support/Views/Divider.h"
#include "VeltrixUI/Support/Views/EmptyState.h"
#include "VeltrixUI/TemplateDesign/PreviewController.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"

#include <QVBoxLayout>

namespace veltrix::ui {

TemplateInspector::TemplateInspector(TemplateEditorModel& model, QWidget* parent)
    : QWidget(parent), model_(model), frame_(new InspectorSlot) {
    setObjectName("templateInspector");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    source_ = InspectorFactories::shared().templateSource(model);
    // The factory may give no source widget, so each use of source_ checks for null.
    if (source_) layout->addWidget(source_);
    auto* divider = new Divider;
    divider->setObjectName("templateInspectorDivider");
    layout->addWidget(divider);
    divider_ = divider;
    frame_->setObjectName("templateFrameSettings");
    layout->addWidget(frame_, 1);

    due_.setSingleShot(true);
    due_.setInterval(0);
    connect(&due_, &QTimer::timeout, this, &TemplateInspector::refresh);
    const auto later = [this] { due_.start(); };
    for (auto signal : {&TemplateEditorModel::selectedFrameChanged, &TemplateEditorModel::deviceChanged,
                        &TemplateEditorModel::editsApplyToThisDeviceOnlyChanged, &TemplateEditorModel::setNameChanged})
        connect(&model_, signal, this, later);
    connect(&model_, &TemplateEditorModel::loadErrorChanged, this, later);
    // The content signal belongs to one document, so a new document has to be watched before the
    // refresh is scheduled.
    connect(&model_, &TemplateEditorModel::documentChanged, this, [this] {
        watchDocument();
        due_.start();
    });
    connect(&model_.files().events(), &FilesEvents::workingChanged, this, later);
    // The header's position and panorama come with the rendered listing.
    connect(&model_.preview(), &PreviewController::framesChanged, this, later);
    watchDocument();
    // The first fill happens at once, not in the next turn, so the frame part is never empty after
    // construction.
    refresh();
}

QWidget* TemplateInspector::frameSettings() const { return frame_->current(); }

void TemplateInspector::watchDocument() {
    // Drops the previous document's connection, so repeated calls do not pile up. On the first
    // call the handle is empty and this does nothing.
    disconnect(document_);
    if (TemplateDocument* document = model_.document())
        document_ = connect(document, &TemplateDocument::contentChanged, this, [this] { due_.start(); });
}

void TemplateInspector::refresh() {
    // A direct call also settles a refresh that was waiting, which would otherwise run a second
    // time.
    due_.stop();
    // What cannot be read offers nothing to edit, and says why as the canvas does.
    const std::optional<std::string> unreadable = model_.document() ? std::nullopt : model_.loadError();
    if (source_) source_->setVisible(!unreadable);
    divider_->setVisible(!unreadable);
    if (unreadable) {
        // The same reason shown again keeps the present widget.
        if (built_ && unreadable == unreadable_) return;
        built_ = true;
        unreadable_ = unreadable;
        inputs_.reset();
        auto* state = new EmptyState("exclamationmark.triangle", model_.loadErrorTitle());
        state->setObjectName("templateUnreadable");
        state->setDescription(QString::fromStdString(*unreadable));
        frame_->replace(state);
        return;
    }
    // Read before the reset below, because the slot still holds the error state. If no frame is
    // selected once the template becomes readable, the old and new inputs are both empty and
    // equal; without this flag the error would stay on show.
    const bool wasUnreadable = unreadable_.has_value();
    unreadable_.reset();
    std::optional<TemplateInspectorInputs> inputs = TemplateInspectorInputs::of(model_);
    // built_ covers the first run, when empty inputs equal the initial empty ones although nothing
    // has been shown yet.
    if (built_ && !wasUnreadable && inputs == inputs_) return;
    // The same frame on the same devices takes its new header texts and set frames in place.
    auto* shown = qobject_cast<FrameInspector*>(frame_->current());
    if (built_ && !wasUnreadable && inputs && inputs_ && shown && shown->shows(*inputs)) {
        // Stored first, so the widget is given the kept copy and later comparisons start from it.
        inputs_ = std::move(inputs);
        shown->setInputs(*inputs_);
        return;
    }
    built_ = true;
    inputs_ = std::move(inputs);
    if (inputs_) {
        frame_->replace(InspectorFactories::shared().frameSettings(model_, *inputs_));
        return;
    }
    auto* placeholder = new InspectorPlaceholder("No Frame Selected", "Click a frame to edit its settings.");
    placeholder->setObjectName("noFrameSelected");
    frame_->replace(placeholder);
}

}  // namespace veltrix::ui
