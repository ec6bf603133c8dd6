#pragma once
// The inspector of one capture, in one scrolling column: who the cell is,
// how its capture stands with up to two next steps, its preflight card (or
// the note that only its status bar was checked), its picture, the note on
// what kept changing, its failure evidence, its details and the footer. It
// reads the cell's live state through the set's run controller and follows
// the box, the set's report, the project, the runs and the recorder,
// building again at most once a turn and only what changed.

#include "VeltrixUI/CaptureInspection/CaptureInspectorFacts.h"
#include "VeltrixUI/CaptureInspection/Views/FlowChangesView.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace veltrix::ui {

class CaptureDetails;
class CaptureFooter;
class CaptureImageWell;
class FailureEvidenceCard;
class CaptureShowing;
class FilesStore;
class PreflightCard;
class QuickLookControl;
class RunRequests;
class RunsStore;
class SpinnerView;
class WindowState;

// One of the report's next steps as a button: its title and symbol, and
// what it does when clicked (the simulator menu is no such button).
class ReportActionButton : public QPushButton {
    Q_OBJECT
public:
    ReportActionButton(WindowState& state, CaptureShowing& captures, RunRequests& runs, FilesStore& files,
                       RunsStore& runStore, Cell cell, CaptureReport::Action action, bool prominent,
                       QWidget* parent = nullptr);
    const CaptureReport::Action& action() const { return action_; }
    void perform();
    // The changes popover while it is open.
    FlowChangesView* changes() const { return changes_; }

private:
    WindowState& state_;
    CaptureShowing& captures_;
    RunRequests& runs_;
    FilesStore& files_;
    RunsStore& runStore_;
    const Cell cell_;
    const CaptureReport::Action action_;
    QPointer<FlowChangesView> changes_;
};

class CaptureInspector : public QScrollArea {
    Q_OBJECT
public:
    CaptureInspector(WindowState& state, CaptureShowing& captures, RunRequests& runs, QuickLookControl& quickLook,
                     FilesStore& files, RunsStore& runStore, std::string setName, Cell cell, QWidget* parent = nullptr);

    const Cell& cell() const { return cell_; }
    // Another cell of the set from now on, shown as a new inspector would show it.
    void showCell(const Cell& cell);
    const CaptureInspectorFacts& facts() const { return facts_; }
    // Brings the parts up to date now; signals ask for it once a turn.
    void refresh();
    bool isRefreshDue() const { return due_.isActive(); }

    QLabel* reason() const { return reason_; }
    QLabel* detail() const { return detail_; }
    // The action views in order: buttons, or the simulator menu.
    const std::vector<QWidget*>& actions() const { return actions_; }
    QWidget* statusBarNote() const { return statusBarNote_; }
    PreflightCard* preflightCard() const { return preflight_; }
    CaptureImageWell* well() const { return well_; }
    FailureEvidenceCard* failureEvidence() const { return failure_; }
    CaptureDetails* details() const { return details_; }
    CaptureFooter* footer() const { return footer_; }

private:
    void refreshSoon();
    void showStatus();
    void showActions();
    QWidget* header();
    void showHeader();
    void watchBox();
    // The cards that keep marks for their capture start anew for another.
    void freshCards();

    WindowState& state_;
    CaptureShowing& captures_;
    RunRequests& runs_;
    QuickLookControl& quickLook_;
    FilesStore& files_;
    RunsStore& runStore_;
    const std::string setName_;
    Cell cell_;
    QMetaObject::Connection boxWatch_;
    CaptureInspectorFacts facts_;
    bool shown_ = false;
    QTimer due_;

    QVBoxLayout* column_;
    QLabel* headerName_;
    QLabel* headerLocale_;
    QLabel* headerDevice_;
    QLabel* headerSymbol_;
    QLabel* headerAppearance_;
    QLabel* statusIcon_;
    SpinnerView* spinner_;
    QLabel* statusTitle_;
    QLabel* reason_;
    QLabel* detail_;
    QWidget* actionRow_;
    std::vector<QWidget*> actions_;
    QWidget* statusBarNote_;
    PreflightCard* preflight_;
    CaptureImageWell* well_;
    QWidget* changedNote_ = nullptr;
    QWidget* changedHolder_;
    FailureEvidenceCard* failure_;
    CaptureDetails* details_;
    CaptureFooter* footer_;
};

}  // namespace veltrix::ui
