#pragma once
// The sidebar of a project window: the seven sections of what the project
// holds, their "+" buttons, the set rows with their run badges, inline
// rename, the row menu and the delete question. Its selection is the window's
// route; everything it changes goes to the window's roles.

#include "VeltrixUI/Values/WindowRouting.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <set>

class QMenu;
class QModelIndex;
class QTimer;
class QTreeView;

namespace veltrix::ui {

class ProjectStore;
class CaptureShowing;
class EditorModels;
class ItemCommands;
class RunRequests;
class SidebarDelegate;
class SidebarList;
class SidebarListModel;
class WindowCommands;
class WindowState;

class SidebarView : public QWidget {
    Q_OBJECT
public:
    SidebarView(WindowState& state, ProjectStore& store, ItemCommands& items, EditorModels& editors,
                CaptureShowing& captures, RunRequests& runs, WindowCommands& commands, QWidget* parent = nullptr);
    ~SidebarView() override;

    // The sections shown open; a new window starts with the default ones.
    const std::set<SidebarSection>& expanded() const { return expanded_; }
    void setExpanded(std::set<SidebarSection> sections);

    QTreeView* list() const;
    SidebarListModel& rows() const { return *rows_; }
    // The row menu of a route, not shown yet; none for a row without one.
    QMenu* rowMenu(const ContentRoute& route);
    // The delete question while it is up.
    QMessageBox* deletionAlert() const { return deletionAlert_; }
    // Whether the running sets' spinners turn: some set runs, and motion is not reduced.
    bool spinnersTurning() const;

    QSize sizeHint() const override;

signals:
    // For tests: a section was opened or closed.
    void expandedChanged();

private:
    void placeHeaders();
    void rowsChanged();
    void followRoute();
    void followRenaming();
    void applyExpanded();
    void sectionToggled(const QModelIndex& index, bool open);
    void userSelected();
    void showRowMenu(const QPoint& at);
    void askDeletion();
    void animateSpinners();
    void turnSpinners();

    WindowState& state_;
    ProjectStore& store_;
    ItemCommands& items_;
    CaptureShowing& captures_;
    RunRequests& runs_;
    WindowCommands& commands_;
    std::unique_ptr<SidebarListModel> rows_;
    SidebarList* list_ = nullptr;
    SidebarDelegate* delegate_ = nullptr;
    std::set<SidebarSection> expanded_;
    bool following_ = false;  // the view itself is changing selection or expansion
    QPointer<QMessageBox> deletionAlert_;
    QTimer* spinner_ = nullptr;
    int spinnerPhase_ = 0;
};

}  // namespace veltrix::ui
