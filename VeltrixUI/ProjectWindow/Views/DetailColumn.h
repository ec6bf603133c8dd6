#pragma once
// The part of the project window beside the sidebar: the routed page (or the
// page pushed over it) in the chrome every page shares: the banner slot along
// the top, the inspector on the trailing side and, under the root page only,
// the run log. Pages come from the detail factories, made with the roles it
// is given; the column keeps no state of its own, the pane flags are the
// window state's through the window's rules.

#include "VeltrixUI/ProjectWindow/Views/DetailFactories.h"
#include "VeltrixUI/Values/WindowRouting.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace veltrix::ui {

class DetailFocusOwner;
class InspectorSplitView;
class PoseImporting;

class DetailColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr int narrowest = 728;

    // `imports` takes the pose files dropped on it.
    DetailColumn(const DetailRoles& roles, PoseImporting& imports, const QString& autosaveName,
                 QWidget* parent = nullptr);

    InspectorSplitView* split() const { return split_; }
    QWidget* page() const { return page_; }
    // The banner stack goes above every page.
    void setBanner(QWidget* banner);
    DetailFocusOwner& focus() const { return *focus_; }

protected:
    // Files dropped here open a pose import when any may hold poses; no highlight.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void showPage();
    void followPlace();
    void showFlags();
    void showFocus();
    void inspectorDragged(bool shown);
    void logDragged(bool shown);

    DetailRoles roles_;
    PoseImporting& imports_;
    InspectorSplitView* split_;
    QVBoxLayout* pageSide_;
    QPointer<QWidget> banner_;
    QPointer<QWidget> page_;
    // What the page shows: the route, and whether it is the root page.
    std::optional<ContentRoute> shownRoute_;
    bool shownRoot_ = false;
    std::optional<DetailPage> shownPage_;
    DetailFocusOwner* focus_ = nullptr;
};

}  // namespace veltrix::ui
