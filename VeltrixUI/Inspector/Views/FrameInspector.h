#pragma once
// The template inspector's frame part: the frame header, the override
// notice and the Layout, Caption, Device and Background sections of the
// selected frame. Every change of the template takes the rows' new values in
// place; a section is rebuilt only when its row list changes, so a focused
// field keeps its focus, selection and cursor while the preview renders.
// Each control hands its change back as the document's new content.

#include "VeltrixUI/Inspector/FrameSettingRows.h"
#include "VeltrixUI/Inspector/TemplateInspectorInputs.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace veltrix::ui {

class FrameHeaderView;
class InspectorSection;
class TemplateEditorModel;

class FrameInspector : public QWidget {
    Q_OBJECT
public:
    FrameInspector(TemplateEditorModel& model, TemplateInspectorInputs inputs, QWidget* parent = nullptr);
    ~FrameInspector() override;

    // The same frame and devices: new header texts and set frames, in place.
    void setInputs(TemplateInspectorInputs inputs);
    const TemplateInspectorInputs& inputs() const { return inputs_; }
    // Whether `setInputs` can take these, or the part must be made again.
    bool shows(const TemplateInspectorInputs& inputs) const;

    // Reads the document and the pose lists again.
    void refresh();

    FrameHeaderView* header() const { return header_; }
    InspectorSection* section(const QString& title) const;
    QLabel* notice() const { return noticeText_; }
    // Sections made again because their rows changed, since the part was made.
    int sectionsRebuilt() const { return rebuilt_; }

private:
    struct Row;
    struct Shown;
    FrameSettingsInputs settingsInputs() const;
    void build(Shown& shown, const FrameSection& section);
    std::unique_ptr<Row> makeRow(const FrameRow& row);
    void update(Row& row, const FrameRow& fresh);
    void write(const TemplateWrites& writes);

    TemplateEditorModel& model_;
    TemplateInspectorInputs inputs_;
    FrameHeaderView* header_;
    QWidget* notice_;
    QLabel* noticeText_;
    QVBoxLayout* column_;
    std::vector<std::unique_ptr<Shown>> sections_;
    QMetaObject::Connection document_;
    int rebuilt_ = 0;
};

}  // namespace veltrix::ui
