/*
 * Holds the state behind a searchable, foldable view of one capture's accessibility tree. A call
 * to show() starts a load when the evidence changes; load() parses the file and lowercases its
 * texts, and apply() installs the result, opens the branches and signals the view. The search has
 * two modes, told apart by typed_: a search given by the caller marks its hits through matches(),
 * while typed text narrows the tree through shown(). Both compare against the lowercased texts,
 * which are found by node id. The static functions at the end turn a single node into row text, a
 * query or a copied step.
 */
#include "VeltrixUI/CaptureInspection/AccessibilityTreeModel.h"

#include "VeltrixKit/Capture/AccessibilityTree.h"
#include "VeltrixKit/Core/UserLocale.h"
#include "VeltrixKit/Project/FlowStep.h"
#include "VeltrixKit/Records/AccessibilityText.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixUI/Support/Bidi.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "VeltrixUI/Values/CopiedSteps.h"

#include <QLocale>

#include <algorithm>

namespace veltrix::ui {

AccessibilityTreeModel::AccessibilityTreeModel(QObject* parent) : QObject(parent) {}

// A repeated call with the same evidence does not load again; it can still move the highlight or,
// with a changed revealRequest, scroll to the same highlight once more.
void AccessibilityTreeModel::show(const Evidence& evidence, const std::string& initialSearch,
                                  std::optional<int> highlight, int revealRequest) {
    initialSearch_ = initialSearch;
    // These comparisons need the previous values, so they come before the members are overwritten.
    const bool load = !shownOnce_ || evidence != evidence_;
    const bool first = !shownOnce_;
    shownOnce_ = true;
    const bool newHighlight = highlight != highlight_;
    const bool newRequest = revealRequest != revealRequest_;
    evidence_ = evidence;
    highlight_ = highlight;
    revealRequest_ = revealRequest;
    if (load) {
        emit changed();
        const std::filesystem::path url = evidence.url;
        slot_.start([url](const Cancellation&) { return AccessibilityTreeModel::load(url); },
                    [this, url](Loaded loaded) {
                        // Set before apply(), whose signals may make listeners read the state at
                        // once.
                        loadedURL_ = url;
                        apply(std::move(loaded));
                    });
    }
    // The first showing reveals only through its load.
    if (first) return;
    if (newHighlight || newRequest) {
        reveal(highlight_);
        // Announced before the scroll request, so that listeners know of newly opened branches
        // before they look for the row.
        emit changed();
        if (highlight_) emit scrollRequested(*highlight_);
    }
}

AccessibilityTreeModel::Loaded AccessibilityTreeModel::load(const std::filesystem::path& url) {
    Loaded loaded;
    try {
        loaded.tree = AccessibilityTree::labelled(AccessibilityTree::parse(readWholeFile(url)));
    } catch (const std::exception&) {
        // A missing, unreadable or undecodable file reads as one that failed; why is not shown.
        loaded.tree.clear();
        loaded.failed = true;
        return loaded;
    }
    // Starting at -1 gives an empty tree zero slots. Otherwise the highest id sizes the table: a
    // highest id of 6 makes 7 slots, and an id no node uses just keeps empty texts.
    int last = -1;
    AccessibilityTree::walk(loaded.tree, [&](const AccessibilityNode& node) { last = std::max(last, node.id); });
    loaded.folded.resize(std::size_t(last + 1));
    // needle() lowercases by the same locale; the two must agree or matches would be missed.
    const QLocale locale = userLocale();
    AccessibilityTree::walk(loaded.tree, [&](const AccessibilityNode& node) {
        auto& texts = loaded.folded[std::size_t(node.id)];
        const std::optional<std::string>* fields[] = {&node.type, &node.label, &node.value, &node.identifier};
        for (std::size_t at = 0; at < 4; ++at)
            if (*fields[at]) texts[at] = locale.toLower(QString::fromStdString(**fields[at]));
    });
    return loaded;
}

// Replaces everything tied to the old tree: each parent starts open and typed text is dropped. The
// initial search survives only if it hits something, so a stale one does not leave the view with
// "0 of 40".
void AccessibilityTreeModel::apply(Loaded loaded) {
    loaded_ = std::move(loaded);
    expanded_ = AccessibilityTree::parentIDs(loaded_.tree);
    search_.clear();
    typed_ = false;
    if (!initialSearch_.empty()) {
        // Must precede needle(), which reads search_.
        search_ = initialSearch_;
        const QString folded = needle();
        if (AccessibilityTree::matchCount(
                loaded_.tree, [&](const AccessibilityNode& node) { return matchesSearch(node, folded); }) == 0)
            search_.clear();
    }
    ++revision_;
    // With typed_ false, shown() is the whole tree, so this opens ancestors without clearing the
    // initial search.
    reveal(highlight_);
    emit searchShown();
    emit changed();
    if (const auto target = scrollTarget()) emit scrollRequested(*target);
}

QString AccessibilityTreeModel::needle() const { return userLocale().toLower(QString::fromStdString(search_)); }

// Looks for the needle as a substring of one field at a time, so text spanning type and label does
// not match. An empty needle matches nothing.
bool AccessibilityTreeModel::matchesSearch(const AccessibilityNode& node, const QString& needle) const {
    if (needle.isEmpty() || node.id < 0 || std::size_t(node.id) >= loaded_.folded.size()) return false;
    for (const QString& text : loaded_.folded[std::size_t(node.id)])
        if (text.contains(needle)) return true;
    return false;
}

void AccessibilityTreeModel::reveal(const std::optional<int>& id) {
    if (!id) return;
    const auto path = AccessibilityTree::path(*id, loaded_.tree);
    if (!path) return;
    // The path's last entry is left out, as only the ancestors must be open: for a path of 0, 3,
    // 7, nodes 0 and 3 are opened.
    expanded_.insert(path->begin(), path->end() - 1);
    if (!AccessibilityTree::path(*id, shown())) {
        // The search hides it: the whole tree shows again, still as typed.
        search_.clear();
        emit searchShown();
    }
}

// From here on the search filters instead of marking, until the next apply().
void AccessibilityTreeModel::type(const std::string& text) {
    search_ = text;
    typed_ = true;
    emit changed();
}

void AccessibilityTreeModel::setExpanded(int id, bool open, bool subtree) {
    std::set<int> ids{id};
    if (subtree) {
        // Searches the loaded tree rather than the filtered one, so a subtree change also reaches
        // nodes the search hides. A std::function lets the lambda call itself.
        std::function<const AccessibilityNode*(const std::vector<AccessibilityNode>&)> find =
            [&](const std::vector<AccessibilityNode>& nodes) -> const AccessibilityNode* {
            for (const AccessibilityNode& node : nodes) {
                if (node.id == id) return &node;
                if (const AccessibilityNode* below = find(node.children)) return below;
            }
            return nullptr;
        };
        if (const AccessibilityNode* node = find(loaded_.tree)) {
            const std::set<int> parents = AccessibilityTree::parentIDs({*node});
            ids.insert(parents.begin(), parents.end());
        }
    }
    // Comparing sizes is enough to detect a change, since one call either only inserts or only
    // erases.
    const std::size_t before = expanded_.size();
    if (open)
        expanded_.insert(ids.begin(), ids.end());
    else
        for (int each : ids) expanded_.erase(each);
    if (expanded_.size() != before) emit changed();
}

std::vector<AccessibilityNode> AccessibilityTreeModel::shown() const {
    if (!typed_ || search_.empty()) return loaded_.tree;
    const QString folded = needle();
    return AccessibilityTree::filter(loaded_.tree,
                                     [&](const AccessibilityNode& node) { return matchesSearch(node, folded); });
}

// The counterpart of shown(): once text is typed the filter takes over and nothing is marked.
std::set<int> AccessibilityTreeModel::matches() const {
    if (typed_ || search_.empty()) return {};
    const QString folded = needle();
    return AccessibilityTree::matchIDs(loaded_.tree,
                                       [&](const AccessibilityNode& node) { return matchesSearch(node, folded); });
}

// Counts over the whole tree in both search modes, for example "40 elements" or "3 of 40". A
// failed load has an empty tree and so gives no text.
std::optional<std::string> AccessibilityTreeModel::countText() const {
    if (!isLoaded() || loaded_.tree.empty()) return std::nullopt;
    const std::string total = std::to_string(AccessibilityTree::count(loaded_.tree));
    if (search_.empty()) return total + " elements";
    const QString folded = needle();
    const int hits = AccessibilityTree::matchCount(
        loaded_.tree, [&](const AccessibilityNode& node) { return matchesSearch(node, folded); });
    return std::to_string(hits) + " of " + total;
}

// The order matters: a failed load also leaves the tree empty, so failure is tested before
// emptiness, and an empty tree before an empty search result.
AccessibilityTreeModel::Content AccessibilityTreeModel::content(const std::vector<AccessibilityNode>& shown) const {
    if (!isLoaded()) return Content::loading;
    if (loaded_.failed) return Content::unreadable;
    if (loaded_.tree.empty()) return Content::unlabelled;
    if (shown.empty()) return Content::noMatch;
    return Content::list;
}

// The highlight wins over search hits; among hits the lowest id is taken, as the set is ordered.
std::optional<int> AccessibilityTreeModel::scrollTarget() const {
    if (highlight_) return highlight_;
    const std::set<int> hits = matches();
    if (hits.empty()) return std::nullopt;
    return *hits.begin();
}

// 26 per row plus 8, held between 80 and 320: 2 rows give 60, raised to 80; 5 give 138; 12 give
// exactly 320, and more rows no longer add height.
int AccessibilityTreeModel::listHeight(int count) { return std::min(std::max(26 * count + 8, 80), 320); }

std::vector<AccessibilityTreeModel::Part> AccessibilityTreeModel::parts(const AccessibilityNode& node) {
    // The app's texts are isolated: a direction control or a right-to-left
    // label in one must not turn its quotes or the rest of the row around.
    std::vector<Part> parts{{Bidi::isolated(node.type.value_or("Element")), Part::Style::secondary}};
    // Absent and empty fields are both skipped. A full row reads like: Button "Save" = on
    // #save-button.
    if (node.label && !node.label->empty())
        parts.push_back({" \"" + Bidi::isolated(*node.label) + "\"", Part::Style::primary});
    if (node.value && !node.value->empty())
        parts.push_back({" = " + Bidi::isolated(*node.value), Part::Style::secondary});
    if (node.identifier && !node.identifier->empty())
        parts.push_back({" #" + Bidi::isolated(*node.identifier), Part::Style::accent});
    return parts;
}

std::string AccessibilityTreeModel::toolTip(const AccessibilityNode& node) {
    return AccessibilityText::line(node.type, node.label, node.value, node.identifier);
}

// A non-empty identifier is used alone; label and type serve only when there is none.
ElementQuery AccessibilityTreeModel::query(const AccessibilityNode& node) {
    ElementQuery query;
    if (node.identifier && !node.identifier->empty()) {
        query.identifier = node.identifier;
        return query;
    }
    query.label = node.label;
    query.type = node.type;
    return query;
}

std::optional<std::string> AccessibilityTreeModel::copiedText(const AccessibilityNode& node, Copy what) {
    switch (what) {
    case Copy::waitFor: return StepTexts::copiedText(FlowStep::waitFor(query(node)));
    case Copy::tap: return StepTexts::copiedText(FlowStep::tap(query(node)));
    case Copy::label:
        if (node.label && !node.label->empty()) return node.label;
        return std::nullopt;
    }
    return std::nullopt;
}

void AccessibilityTreeModel::copy(const AccessibilityNode& node, Copy what) {
    // With no text, as for a node without a label, the clipboard keeps what it had.
    if (const auto text = copiedText(node, what)) Desktop::shared().copyText(QString::fromStdString(*text));
}

}  // namespace veltrix::ui
