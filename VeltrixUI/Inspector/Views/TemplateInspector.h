#pragma once
// The inspector of a shown template: the source row, a divider, and the
// selected frame's header and settings, or "No Frame Selected" without a
// loaded document or a selected frame. A template that cannot be read shows
// what the canvas shows, "Can't read <name>.json" and why, and nothing to
// edit. It reads the editor model, its document and the working project,
// and rebuilds the frame part once a turn, only when what it hands the frame
// settings changed.

#include "VeltrixUI/Inspector/TemplateInspectorInputs.h"

#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

namespace veltrix::ui {

class InspectorSlot;
class TemplateEditorModel;

class TemplateInspector : public QWidget {
    Q_OBJECT
public:
    explicit TemplateInspector(TemplateEditorModel& model, QWidget* parent = nullptr);

    TemplateEditorModel& model() const { return model_; }
    const std::optional<TemplateInspectorInputs>& inputs() const { return inputs_; }
    QWidget* frameSettings() const;
    // Brings the frame part up to date now.
    void refresh();
    // A change was seen and its refresh waits for the next turn.
    bool isRefreshDue() const { return due_.isActive(); }

private:
    void watchDocument();

    TemplateEditorModel& model_;
    QWidget* source_ = nullptr;
    QWidget* divider_ = nullptr;
    InspectorSlot* frame_;
    std::optional<std::string> unreadable_;
    std::optional<TemplateInspectorInputs> inputs_;
    bool built_ = false;
    QTimer due_;
    QMetaObject::Connection document_;
};

}  // namespace veltrix::ui
