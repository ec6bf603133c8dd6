#pragma once
// The browser of one saved accessibility tree: it reads the file off the
// main thread (parsed, reduced to its labelled elements, each element's
// texts folded once for searching), keeps the search, whether the user typed
// it, and which elements are open, marks the element another view points
// at and reveals it, and copies an element as a Wait For or Tap step. What
// the list shows (the filtered forest, hits, counts, its height) is worked
// out afresh from the tree and the search on every call.

#include "VeltrixKit/Capture/AccessibilityNode.h"
#include "VeltrixKit/Project/ElementQuery.h"
#include "VeltrixUI/Support/Task.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <array>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace veltrix::ui {

class AccessibilityTreeModel : public QObject {
    Q_OBJECT
public:
    // What is loaded: the file and the capture it was written by.
    struct Evidence {
        std::filesystem::path url;
        QDateTime capturedAt;
        bool operator==(const Evidence&) const = default;
    };
    enum class Content { loading, unreadable, unlabelled, noMatch, list };
    enum class Copy { waitFor, tap, label };
    // A run of a row's text and how it is drawn.
    struct Part {
        enum class Style { secondary, primary, accent };
        std::string text;
        Style style = Style::primary;
        bool operator==(const Part&) const = default;
    };
    // A tree as a load leaves it, made off the main thread.
    struct Loaded {
        std::vector<AccessibilityNode> tree;
        // Type, label, value and identifier of each node id, folded by the user's locale.
        std::vector<std::array<QString, 4>> folded;
        bool failed = false;
    };

    explicit AccessibilityTreeModel(QObject* parent = nullptr);

    // The caller's inputs, on every update; each acts only when it changed: a
    // new evidence loads, a new highlight or request reveals.
    void show(const Evidence& evidence, const std::string& initialSearch, std::optional<int> highlight,
              int revealRequest);
    // Reads, parses, labels and folds; any thread.
    static Loaded load(const std::filesystem::path& url);

    // ---- State
    const Evidence& evidence() const { return evidence_; }
    const std::vector<AccessibilityNode>& tree() const { return loaded_.tree; }
    bool isLoaded() const { return loadedURL_ && *loadedURL_ == evidence_.url; }
    int revision() const { return revision_; }
    const std::string& search() const { return search_; }
    bool typed() const { return typed_; }
    const std::set<int>& expanded() const { return expanded_; }
    const std::optional<int>& highlight() const { return highlight_; }
    bool isLoading() const { return slot_.isRunning(); }

    // ---- The user
    // Every edit of the search field: the text, typed.
    void type(const std::string& text);
    // Opens or closes a node, with `subtree` every node with children beneath it too.
    void setExpanded(int id, bool open, bool subtree);
    // Puts the step or label on the clipboard; nothing when there is none.
    static void copy(const AccessibilityNode& node, Copy what);

    // ---- What shows
    // The typed search's filtered forest; the whole tree otherwise.
    std::vector<AccessibilityNode> shown() const;
    // The ids drawn as hits: an initial search's, never a typed one's.
    std::set<int> matches() const;
    // "3 of 40", "40 elements"; none while nothing is listed.
    std::optional<std::string> countText() const;
    Content content(const std::vector<AccessibilityNode>& shown) const;
    // The row to centre: the highlight, else the first hit.
    std::optional<int> scrollTarget() const;
    // The list's height for `count` nodes (every depth, open or not): 26 a node and 8, within 80 to 320.
    static int listHeight(int count);

    // ---- A row
    static std::vector<Part> parts(const AccessibilityNode& node);
    static std::string toolTip(const AccessibilityNode& node);
    // The node's identifier alone, else its label and type.
    static ElementQuery query(const AccessibilityNode& node);
    static std::optional<std::string> copiedText(const AccessibilityNode& node, Copy what);

signals:
    // Anything the list shows.
    void changed();
    // The search was set, not typed: the field shows it.
    void searchShown();
    // The row to bring to the list's vertical centre.
    void scrollRequested(int id);

private:
    void apply(Loaded loaded);
    void reveal(const std::optional<int>& id);
    bool matchesSearch(const AccessibilityNode& node, const QString& needle) const;
    QString needle() const;

    Evidence evidence_;
    bool shownOnce_ = false;
    std::string initialSearch_;
    std::optional<int> highlight_;
    int revealRequest_ = 0;

    Loaded loaded_;
    std::optional<std::filesystem::path> loadedURL_;
    int revision_ = 0;
    std::string search_;
    bool typed_ = false;
    std::set<int> expanded_;
    TaskSlot slot_{this};
};

}  // namespace veltrix::ui
