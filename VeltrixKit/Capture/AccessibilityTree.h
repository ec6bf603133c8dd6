#pragma once
// Reading and searching saved accessibility trees, through all depths.

#include "VeltrixKit/Capture/AccessibilityNode.h"

#include <QByteArray>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace veltrix::AccessibilityTree {

// Top-level nodes numbered in walk order from 0; throws json::DecodingError.
std::vector<AccessibilityNode> parse(const QByteArray& bytes);

// Unlabelled nodes replaced by their (reduced) children; ids kept.
std::vector<AccessibilityNode> labelled(const std::vector<AccessibilityNode>& nodes);
// Matching nodes with the ancestors leading to them; "" keeps everything.
std::vector<AccessibilityNode> filter(const std::vector<AccessibilityNode>& nodes, const std::string& text);
int count(const std::vector<AccessibilityNode>& nodes);
int matchCount(const std::vector<AccessibilityNode>& nodes, const std::string& text);
std::set<int> matchIDs(const std::vector<AccessibilityNode>& nodes, const std::string& text);

// The same three over any match rule: a browser that keeps each node's
// folded texts searches with them instead of folding them on every keystroke.
using Match = std::function<bool(const AccessibilityNode&)>;
std::vector<AccessibilityNode> filter(const std::vector<AccessibilityNode>& nodes, const Match& matches);
int matchCount(const std::vector<AccessibilityNode>& nodes, const Match& matches);
std::set<int> matchIDs(const std::vector<AccessibilityNode>& nodes, const Match& matches);
std::set<int> parentIDs(const std::vector<AccessibilityNode>& nodes);

// Every node, parents before their children.
template <class Visit>
void walk(const std::vector<AccessibilityNode>& nodes, const Visit& visit) {
    for (const AccessibilityNode& node : nodes) {
        visit(node);
        walk(node.children, visit);
    }
}
std::optional<std::vector<int>> path(int id, const std::vector<AccessibilityNode>& nodes);

}  // namespace veltrix::AccessibilityTree
