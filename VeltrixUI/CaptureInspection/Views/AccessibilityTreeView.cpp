/*
 * Shows an accessibility tree as a searchable, foldable list, with a spinner or a message in its
 * place when there is nothing to list. `AccessibilityTreeModel` holds the search, folds and
 * highlight; typing and folding are passed to it, and its signals lead back to `refresh`, which
 * brings the widgets in line. `TreeItemModel` owns the nodes on display, and its indexes carry
 * pointers into them, so replacing the nodes has to go through a model reset.
 */
#include "VeltrixUI/CaptureInspection/Views/AccessibilityTreeView.h"

#include "VeltrixKit/Capture/AccessibilityTree.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/Views/ContentSearchField.h"
#include "VeltrixUI/Support/Views/Spinner.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace veltrix::ui {

// ---- The item model

void TreeItemModel::setNodes(std::vector<AccessibilityNode> nodes) {
    // The old nodes are freed inside the reset. Indexes handed out earlier point at them, and the
    // reset makes the view drop those.
    beginResetModel();
    nodes_ = std::move(nodes);
    places_.clear();
    byID_.clear();
    // Has to follow the move, as it records the addresses of the elements in `nodes_`. Altering
    // those vectors afterwards would leave both maps dangling.
    place(nodes_, nullptr);
    endResetModel();
}

// Walks depth first and notes each node's parent and row, which `parent` and `indexOf` need to
// build an index without searching the tree.
void TreeItemModel::place(const std::vector<AccessibilityNode>& nodes, const AccessibilityNode* parent) {
    for (std::size_t row = 0; row < nodes.size(); ++row) {
        const AccessibilityNode* node = &nodes[row];
        places_.emplace(node, Place{parent, int(row)});
        byID_.emplace(node->id, node);
        place(node->children, node);
    }
}

const AccessibilityNode* TreeItemModel::node(const QModelIndex& index) const {
    // The internal pointer is a node only in indexes made by this model; one from another model
    // must not be passed in.
    return index.isValid() ? static_cast<const AccessibilityNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TreeItemModel::indexOf(int id) const {
    const auto found = byID_.find(id);
    if (found == byID_.end()) return {};
    return createIndex(places_.at(found->second).row, 0, found->second);
}

QModelIndex TreeItemModel::index(int row, int column, const QModelIndex& parent) const {
    // An invalid parent stands for the invisible root, whose children are the top-level nodes.
    const std::vector<AccessibilityNode>& siblings = parent.isValid() ? node(parent)->children : nodes_;
    if (column != 0 || row < 0 || row >= int(siblings.size())) return {};
    return createIndex(row, 0, const_cast<AccessibilityNode*>(&siblings[std::size_t(row)]));
}

QModelIndex TreeItemModel::parent(const QModelIndex& child) const {
    const AccessibilityNode* node = this->node(child);
    if (!node) return {};
    const AccessibilityNode* parent = places_.at(node).parent;
    // A top-level node has no parent node, which Qt expects as an invalid index.
    if (!parent) return {};
    // The row is the parent's place among its own siblings, not the child's: for a child at row 2
    // under a node at row 1, it is 1.
    return createIndex(places_.at(parent).row, 0, const_cast<AccessibilityNode*>(parent));
}

int TreeItemModel::rowCount(const QModelIndex& parent) const {
    // By Qt's convention children hang under column 0 alone.
    if (parent.column() > 0) return 0;
    return int(parent.isValid() ? node(parent)->children.size() : nodes_.size());
}

QVariant TreeItemModel::data(const QModelIndex& index, int role) const {
    const AccessibilityNode* node = this->node(index);
    if (!node) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: return QString::fromStdString(AccessibilityTreeModel::toolTip(*node));
    // Read by `TreeList::drawRow` to find the row's tint.
    case nodeIDRole: return node->id;
    default: return {};
    }
}

namespace tree_view_detail {

QFont rowFont() {
    QFont font = TextStyles::caption();
    // The caption's own family comes second, for systems without the fixed-pitch one.
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), font.family()});
    return font;
}

// A row's styled runs on one line, cut at its end.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The cast holds while the list shows a `TreeItemModel` directly; a proxy model in between
        // would break it.
        const auto* node = static_cast<const TreeItemModel*>(index.model())->node(index);
        if (!node) return;
        painter->save();
        painter->setFont(rowFont());
        const QFontMetrics metrics(rowFont());
        const QRect area = option.rect.adjusted(2, 0, -4, 0);
        int x = area.left();
        const QColor ink = option.palette.color(QPalette::Text);
        for (const auto& part : AccessibilityTreeModel::parts(*node)) {
            QString text = QString::fromStdString(part.text);
            // Shrinks with each part. With room for 200, a part 150 wide leaves 50; a next part of
            // 80 is elided to fit 50, and the loop then ends with no room left.
            const int room = area.right() - x;
            if (room <= 0) break;
            const int width = metrics.horizontalAdvance(text);
            if (width > room) text = metrics.elidedText(text, Qt::ElideRight, room);
            using Style = AccessibilityTreeModel::Part::Style;
            painter->setPen(part.style == Style::secondary ? color(PaletteColor::secondary)
                            : part.style == Style::accent  ? option.palette.color(QPalette::Highlight)
                                                           : ink);
            painter->drawText(QRect(x, area.top(), room, area.height()), Qt::AlignVCenter | Qt::TextSingleLine, text);
            x += std::min(width, room);
        }
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // The height depends on the font alone, at least 20: a font 18 high gives 22. The uniform
        // row heights set on the list rely on this.
        return {100, std::max(20, QFontMetrics(rowFont()).height() + 4)};
    }
};

// A tree without selection, each row tinted across its whole width.
class TreeList : public QTreeView {
public:
    // Optional; an invalid colour leaves the row untinted.
    std::function<QColor(int id)> tint;
    using QTreeView::QTreeView;

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Filled here and not in the delegate, whose area starts after the indentation. It comes
        // before the base call, so the branch arrow and text are painted on top.
        const QColor fill = tint ? tint(index.data(TreeItemModel::nodeIDRole).toInt()) : QColor();
        if (fill.isValid())
            painter->fillRect(QRect(0, option.rect.top(), viewport()->width(), option.rect.height()), fill);
        QTreeView::drawRow(painter, option, index);
    }
};

}  // namespace tree_view_detail

using namespace tree_view_detail;

// ---- The browser

AccessibilityTreeView::AccessibilityTreeView(QWidget* parent) : QWidget(parent) {
    setObjectName("accessibilityTree");
    search_ = new ContentSearchField("Search the tree");
    search_->setObjectName("treeSearchField");
    count_ = new QLabel;
    count_->setObjectName("treeCount");
    // Figures of one width: the fixed-pitch face, as Qt 6.4 sets no font features.
    count_->setFont(rowFont());
    QPalette secondary = count_->palette();
    secondary.setColor(QPalette::WindowText, color(PaletteColor::secondary));
    count_->setPalette(secondary);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    header->addWidget(search_, 1);
    header->addWidget(count_);

    spinner_ = new SpinnerView(16);
    messageLabel_ = new QLabel;
    messageLabel_->setObjectName("treeMessage");
    messageLabel_->setFont(TextStyles::callout());
    messageLabel_->setPalette(secondary);
    messageLabel_->setWordWrap(true);
    auto* list = new TreeList;
    list_ = list;
    list_->setObjectName("treeList");
    list_->setModel(&items_);
    list_->setHeaderHidden(true);
    // Lets the view measure one row and use its height for the rest, which matters for large
    // trees.
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setItemDelegate(new RowDelegate(list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setAutoFillBackground(false);
    list_->viewport()->setAutoFillBackground(false);
    // Without this policy `customContextMenuRequested` isn't emitted and the row menu wouldn't
    // open.
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setIndentation(14);
    list->tint = [this](int id) {
        // The mark is tested first, so a highlighted node that is also a hit gets the mark's tint.
        if (model_.highlight() == id) return color(PaletteColor::statusStaleTint);
        if (hits_.contains(id))
            return color(PaletteColor::treeMatchTint, currentAppearance(), palette().color(QPalette::Highlight));
        return QColor();
    };

    content_ = new QStackedWidget;
    auto* spinnerPage = new QWidget;
    auto* spinnerRow = new QHBoxLayout(spinnerPage);
    spinnerRow->setContentsMargins(0, 4, 0, 4);
    spinnerRow->addWidget(spinner_);
    spinnerRow->addStretch(1);
    // Has to stay the first page, since `refresh` selects the spinner as index 0.
    content_->addWidget(spinnerPage);
    content_->addWidget(messageLabel_);
    content_->addWidget(list_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addLayout(header);
    column->addWidget(content_);

    connect(search_, &ContentSearchField::edited, this,
            [this](const QString& text) { model_.type(text.toStdString()); });
    connect(&model_, &AccessibilityTreeModel::changed, this, &AccessibilityTreeView::refreshSoon);
    connect(&model_, &AccessibilityTreeModel::searchShown, this,
            [this] { search_->setBoundText(QString::fromStdString(model_.search())); });
    connect(&model_, &AccessibilityTreeModel::scrollRequested, this, [this](int id) {
        // Refreshes at once instead of waiting for the timer, so that the node has its index and
        // its parents are unfolded before scrolling to it.
        refresh();
        scrollToNode(id);
    });
    connect(list_, &QTreeView::expanded, this, [this](const QModelIndex& index) { followExpansion(index, true); });
    connect(list_, &QTreeView::collapsed, this, [this](const QModelIndex& index) { followExpansion(index, false); });
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QMenu* menu = menuFor(list_->indexAt(at))) menu->popup(list_->viewport()->mapToGlobal(at));
    });
    // Sets the page and height for the model's initial state, before `show` is called.
    refresh();
}

void AccessibilityTreeView::show(const AccessibilityTreeModel::Evidence& evidence, const std::string& initialSearch,
                                 std::optional<int> highlight, int revealRequest) {
    model_.show(evidence, initialSearch, highlight, revealRequest);
}

void AccessibilityTreeView::refreshSoon() {
    // Several changes within one pass of the event loop lead to a single refresh.
    if (due_) return;
    due_ = true;
    QTimer::singleShot(0, this, [this] {
        // A direct `refresh` in the meantime has cleared the flag, and this one is then skipped.
        // With `this` as context, the timer doesn't fire into a destroyed view.
        if (due_) refresh();
    });
}

void AccessibilityTreeView::refresh() {
    due_ = false;
    // The values that decide whether the nodes are rebuilt. Folds and the highlight aren't
    // compared here, so changing them alone doesn't reset the items.
    const std::tuple<int, std::string, bool> from{model_.revision(), model_.search(), model_.typed()};
    const bool rebuild = from != builtFrom_;
    std::vector<AccessibilityNode> shown;
    if (rebuild) shown = model_.shown();
    // Needs the nodes before they are moved into `items_` below; the count there is taken before
    // the move for the same reason.
    const auto content = model_.content(rebuild ? shown : model_.shown());
    hits_ = model_.matches();
    if (rebuild) {
        builtFrom_ = from;
        const int nodes = AccessibilityTree::count(shown);
        items_.setNodes(std::move(shown));
        list_->setFixedHeight(AccessibilityTreeModel::listHeight(nodes));
    }
    // Comes after `setNodes`, because a model reset folds every row in the view.
    applyExpansion();
    const auto count = model_.countText();
    count_->setVisible(count.has_value());
    if (count) count_->setText(QString::fromStdString(*count));
    using Content = AccessibilityTreeModel::Content;
    switch (content) {
    case Content::loading: content_->setCurrentIndex(0); break;
    case Content::unreadable: messageLabel_->setText("The saved tree couldn't be read."); break;
    case Content::unlabelled: messageLabel_->setText("Nothing on that screen has a label."); break;
    case Content::noMatch: messageLabel_->setText("Nothing in the tree matches."); break;
    case Content::list: content_->setCurrentWidget(list_); break;
    }
    // The three message cases above set the text alone; the page is switched here for them.
    if (content != Content::loading && content != Content::list) content_->setCurrentWidget(messageLabel_);
    // A stacked widget asks for the size of its largest page, so the height is fixed to the page
    // on show. The list's own height was set from its node count when it was last rebuilt.
    content_->setFixedHeight(content == Content::list ? list_->height()
                                                      : content_->currentWidget()->sizeHint().height());
    // Tints depend on the hits and the highlight, whose changes the item model doesn't announce.
    list_->viewport()->update();
    // The first rows to show bring the mark, else the first hit, to the middle once.
    if (content == Content::list && !arrived_) {
        // Set even when there is no target, so a hit that turns up in a later refresh doesn't move
        // the list from here.
        arrived_ = true;
        if (const auto target = model_.scrollTarget()) scrollToNode(*target);
    }
}

void AccessibilityTreeView::applyExpansion() {
    // `setExpanded` makes the list emit `expanded` or `collapsed`; the flag keeps
    // `followExpansion` from taking these for the user's clicks and writing them back to the
    // model.
    applying_ = true;
    for (const auto& [id, node] : items_.byID()) {
        if (node->children.empty()) continue;
        const QModelIndex index = items_.indexOf(id);
        const bool open = model_.expanded().contains(id);
        if (list_->isExpanded(index) != open) list_->setExpanded(index, open);
    }
    applying_ = false;
}

void AccessibilityTreeView::followExpansion(const QModelIndex& index, bool open) {
    if (applying_) return;
    const AccessibilityNode* node = items_.node(index);
    if (!node) return;
    // Alt (the Mac's Option) opens or closes the whole subtree.
    const bool subtree = QGuiApplication::keyboardModifiers() & Qt::AltModifier;
    model_.setExpanded(node->id, open, subtree);
    // The list has already folded the clicked row itself. This brings the other rows in line, such
    // as the descendants after an Alt click.
    applyExpansion();
}

void AccessibilityTreeView::scrollToNode(int id) {
    const QModelIndex index = items_.indexOf(id);
    // A node that the search has filtered out has no index, and the list stays where it is.
    if (index.isValid()) list_->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

QString AccessibilityTreeView::message() const {
    return content_->currentWidget() == messageLabel_ ? messageLabel_->text() : QString();
}

QMenu* AccessibilityTreeView::menuFor(const QModelIndex& index) {
    const AccessibilityNode* found = items_.node(index);
    if (!found) return nullptr;
    // Copied, because the menu opens without blocking: a refresh may replace the nodes while it is
    // still up, and the actions would be left with a dangling pointer.
    const AccessibilityNode node = *found;
    auto* menu = new QMenu(this);
    menu->setObjectName("treeRowMenu");
    // The menu deletes itself once closed, so the caller must not keep the pointer.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    using Copy = AccessibilityTreeModel::Copy;
    menu->addAction("Copy as Wait For Step", this, [node] { AccessibilityTreeModel::copy(node, Copy::waitFor); });
    menu->addAction("Copy as Tap Step", this, [node] { AccessibilityTreeModel::copy(node, Copy::tap); });
    // A missing or empty label gets no copy action, while the two step actions are offered for
    // every node.
    if (node.label && !node.label->empty())
        menu->addAction("Copy Label", this, [node] { AccessibilityTreeModel::copy(node, Copy::label); });
    return menu;
}

}  // namespace veltrix::ui
