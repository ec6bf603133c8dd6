#pragma once
// The browser of one saved accessibility tree, as the evidence and preflight
// cards embed it: a search field and the count of what it finds above a
// list of the screen's labelled elements, indented, without selection, the
// marked element and the hits tinted. Alt-click on a disclosure opens or
// closes a whole subtree; each row's menu copies it as a Wait For or Tap
// step, or its label.

#include "VeltrixUI/CaptureInspection/AccessibilityTreeModel.h"

#include <QAbstractItemModel>
#include <QTreeView>
#include <QWidget>

#include <set>
#include <tuple>
#include <unordered_map>

class QLabel;
class QStackedWidget;

namespace veltrix::ui {

class ContentSearchField;
class SpinnerView;

// The shown forest as an item model; a new forest resets it.
class TreeItemModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role { nodeIDRole = Qt::UserRole + 1 };

    using QAbstractItemModel::QAbstractItemModel;
    void setNodes(std::vector<AccessibilityNode> nodes);
    const AccessibilityNode* node(const QModelIndex& index) const;
    QModelIndex indexOf(int id) const;
    // The shown nodes with children, by id.
    const std::unordered_map<int, const AccessibilityNode*>& byID() const { return byID_; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Place {
        const AccessibilityNode* parent;
        int row;
    };
    void place(const std::vector<AccessibilityNode>& nodes, const AccessibilityNode* parent);

    std::vector<AccessibilityNode> nodes_;
    std::unordered_map<const AccessibilityNode*, Place> places_;
    std::unordered_map<int, const AccessibilityNode*> byID_;
};

class AccessibilityTreeView : public QWidget {
    Q_OBJECT
public:
    explicit AccessibilityTreeView(QWidget* parent = nullptr);

    // The caller's inputs on every update; the model acts on changes only.
    void show(const AccessibilityTreeModel::Evidence& evidence, const std::string& initialSearch,
              std::optional<int> highlight, int revealRequest);

    AccessibilityTreeModel& model() { return model_; }
    ContentSearchField* searchField() const { return search_; }
    QTreeView* list() const { return list_; }
    TreeItemModel& items() { return items_; }
    // The message in the list's place, or empty while the list shows.
    QString message() const;
    // The row's menu, as a right-click opens it.
    QMenu* menuFor(const QModelIndex& index);

    // Brings the model's state to the widgets; at most once a turn when
    // signals come in a burst (the benchmark calls it straight).
    void refresh();

private:
    void refreshSoon();
    void scrollToNode(int id);
    void applyExpansion();
    void followExpansion(const QModelIndex& index, bool open);

    AccessibilityTreeModel model_;
    TreeItemModel items_;
    ContentSearchField* search_;
    QLabel* count_;
    QStackedWidget* content_;
    SpinnerView* spinner_;
    QLabel* messageLabel_;
    QTreeView* list_;
    std::set<int> hits_;
    bool due_ = false;
    bool applying_ = false;
    bool arrived_ = false;
    // What the list's rows were built from: a load, the search and whether it was typed.
    std::tuple<int, std::string, bool> builtFrom_{-1, {}, false};
};

}  // namespace veltrix::ui
