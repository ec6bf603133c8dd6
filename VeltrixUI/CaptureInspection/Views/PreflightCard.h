#pragma once
// A capture's preflight problems: each with its check, its sentence and the
// element that holds it (a click marks the element in the saved tree and
// reveals it), and Ignore, which lets it through; beneath, the problems the
// ignore list lets through, with Stop Ignoring where the entry is the one
// Ignore writes. The card keeps its mark while it shows the same capture.

#include "VeltrixKit/Preflight/PreflightProblem.h"
#include "VeltrixKit/Records/CellRecord.h"
#include "VeltrixUI/CaptureInspection/Views/EvidenceCard.h"

#include <optional>
#include <vector>

class QPushButton;

namespace veltrix::ui {

class AccessibilityTreeView;
class FilesStore;
class RunsStore;

class PreflightCard : public EvidenceFrame {
    Q_OBJECT
public:
    PreflightCard(FilesStore& files, RunsStore& runs, QWidget* parent = nullptr);

    // The inputs as they are now; only a change builds the rows again.
    void show(const CellRecord& record, const std::vector<PreflightProblem>& problems,
              const std::vector<PreflightProblem>& ignored);

    AccessibilityTreeView* tree() const { return tree_; }
    const std::optional<int>& highlight() const { return highlight_; }
    int revealRequest() const { return revealRequest_; }
    // The problem rows' and the ignored rows' widgets, in order.
    const std::vector<QWidget*>& problemRows() const { return problemRows_; }
    const std::vector<QWidget*>& ignoredRows() const { return ignoredRows_; }

private:
    void build();
    QWidget* problemRow(const PreflightProblem& problem);
    QWidget* ignoredRow(const PreflightProblem& problem);
    void select(int treeIndex);
    void showTree();
    void showMarks();

    FilesStore& files_;
    RunsStore& runs_;
    std::optional<CellRecord> record_;
    std::vector<PreflightProblem> problems_;
    std::vector<PreflightProblem> ignored_;
    std::optional<int> highlight_;
    int revealRequest_ = 0;
    AccessibilityTreeView* tree_ = nullptr;
    std::vector<QWidget*> problemRows_;
    std::vector<QWidget*> ignoredRows_;
};

}  // namespace veltrix::ui
