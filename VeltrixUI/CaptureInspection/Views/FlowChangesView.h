#pragma once
// The popover of Show Changes: a flow's steps as the capture ran them
// against its steps now, each unchanged, removed or added, and Edit Flow….
// The list grows with its rows up to 300 points and scrolls beyond.

#include "VeltrixKit/Project/FlowStep.h"
#include "VeltrixKit/Records/FlowChange.h"

#include <QFrame>

#include <functional>
#include <string>
#include <vector>

class QPushButton;
class QScrollArea;

namespace veltrix::ui {

class FlowChangeRow : public QWidget {
    Q_OBJECT
public:
    explicit FlowChangeRow(const FlowChange& change, QWidget* parent = nullptr);
};

class FlowChangesView : public QFrame {
    Q_OBJECT
public:
    FlowChangesView(const std::string& flow, const std::vector<FlowStep>& old, const std::vector<FlowStep>& now,
                    std::function<void()> editFlow, QWidget* parent = nullptr);

    QScrollArea* area() const { return area_; }
    const std::vector<FlowChangeRow*>& rows() const { return rows_; }

protected:
    bool event(QEvent* event) override;

private:
    void measure();

    QScrollArea* area_;
    QWidget* list_;
    QPushButton* edit_;
    std::vector<FlowChangeRow*> rows_;
};

}  // namespace veltrix::ui
