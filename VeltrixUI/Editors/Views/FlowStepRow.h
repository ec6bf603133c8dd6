#pragma once
// One flow step on one line: its kind's symbol and title, then its argument
// (short, or detailed) in monospaced type over at most so many lines, cut in
// the middle, and a warning symbol when it has notes. The flow editor's rows,
// the wait evidence and the flow changes show steps with it.

#include "VeltrixKit/Project/FlowStep.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QLabel;

namespace veltrix::ui {

class ElidedLabel;

class FlowStepRow : public QWidget {
    Q_OBJECT
public:
    FlowStepRow(const FlowStep& step, const QString& notes, int argumentLines, bool detailed,
                QWidget* parent = nullptr);

    QLabel* symbol() const { return symbol_; }
    QLabel* kind() const { return kind_; }
    ElidedLabel* argument() const { return argument_; }
    // A removed step reads struck through.
    void setStruckOut(bool struck);
    // Drawn on a selection: every part in the selection's text colour, the argument a little fainter.
    void showSelected(const QColor& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    void showIcons();
    std::optional<QColor> selectedText_;

    const FlowStep step_;
    QLabel* symbol_;
    QLabel* kind_;
    ElidedLabel* argument_;
    QLabel* warning_ = nullptr;
};

}  // namespace veltrix::ui
