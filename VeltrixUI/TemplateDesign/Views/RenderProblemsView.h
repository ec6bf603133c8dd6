#pragma once
// "Can't Render" in the stage's place while the preview fails: the symbol,
// the title and the reasons in a list that scrolls, each given once with how
// many more give it and the listing's frames it names as links; a link
// selects that frame, so its inspector can mend it.

#include "VeltrixUI/TemplateDesign/RenderProblems.h"

#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace veltrix::ui {

class TemplateEditorModel;

class RenderProblemsView : public QWidget {
    Q_OBJECT
public:
    explicit RenderProblemsView(TemplateEditorModel& model, QWidget* parent = nullptr);

    // Reads the preview's failure and the listing again.
    void refresh();
    const std::vector<RenderProblems::Reason>& reasons() const { return reasons_; }
    QScrollArea* list() const { return scroll_; }
    // Called after a frame was chosen from a reason, to bring its inspector.
    std::function<void()> chosen;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitList();

    TemplateEditorModel& model_;
    QScrollArea* scroll_;
    QWidget* rows_;
    QVBoxLayout* rowsLayout_;
    std::vector<RenderProblems::Reason> reasons_;
    bool built_ = false;
    // Each reason's line of frame links, by the reason's place.
    std::vector<std::pair<QLabel*, std::size_t>> links_;
};

}  // namespace veltrix::ui
