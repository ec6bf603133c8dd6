#pragma once
// Reading and searching saved accessibility trees, through all depths.

#include "VeltrixKit/Capture/AccessibilityNode.h"

#include <QByteArray>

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
std::set<int> parentIDs(const std::vector<AccessibilityNode>& nodes);
std::optional<std::vector<int>> path(int id, const std::vector<AccessibilityNode>& nodes);

}  // namespace veltrix::AccessibilityTree
