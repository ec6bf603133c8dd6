#include "VeltrixKit/Capture/AccessibilityTree.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/AccessibilityElement.h"

namespace veltrix::AccessibilityTree {

namespace {

AccessibilityNode build(const json::Value& value, int& next) {
    AccessibilityElement element;
    decode(value, element);
    AccessibilityNode node{next++, element.type, element.label, element.value, element.identifier, element.subrole, {}};
    if (auto children = value.optional("children"))
        for (const json::Value& child : children->array()) node.children.push_back(build(child, next));
    return node;
}

}  // namespace

std::vector<AccessibilityNode> parse(const QByteArray& bytes) {
    std::vector<AccessibilityNode> out;
    int next = 0;
    for (const json::Value& value : json::Value::parse(bytes).array()) out.push_back(build(value, next));
    return out;
}

std::vector<AccessibilityNode> labelled(const std::vector<AccessibilityNode>& nodes) {
    std::vector<AccessibilityNode> out;
    for (const AccessibilityNode& node : nodes) {
        std::vector<AccessibilityNode> children = labelled(node.children);
        if (node.isLabelled()) {
            AccessibilityNode kept = node;
            kept.children = std::move(children);
            out.push_back(std::move(kept));
        } else {
            for (AccessibilityNode& child : children) out.push_back(std::move(child));
        }
    }
    return out;
}

std::vector<AccessibilityNode> filter(const std::vector<AccessibilityNode>& nodes, const std::string& text) {
    if (text.empty()) return nodes;
    return filter(nodes, [&text](const AccessibilityNode& node) { return node.contains(text); });
}

std::vector<AccessibilityNode> filter(const std::vector<AccessibilityNode>& nodes, const Match& matches) {
    std::vector<AccessibilityNode> out;
    for (const AccessibilityNode& node : nodes) {
        std::vector<AccessibilityNode> children = filter(node.children, matches);
        if (matches(node) || !children.empty()) {
            AccessibilityNode kept = node;
            kept.children = std::move(children);
            out.push_back(std::move(kept));
        }
    }
    return out;
}

int count(const std::vector<AccessibilityNode>& nodes) {
    int n = 0;
    walk(nodes, [&](const AccessibilityNode&) { ++n; });
    return n;
}

int matchCount(const std::vector<AccessibilityNode>& nodes, const std::string& text) {
    return matchCount(nodes, [&text](const AccessibilityNode& node) { return node.contains(text); });
}

int matchCount(const std::vector<AccessibilityNode>& nodes, const Match& matches) {
    int n = 0;
    walk(nodes, [&](const AccessibilityNode& node) {
        if (matches(node)) ++n;
    });
    return n;
}

std::set<int> matchIDs(const std::vector<AccessibilityNode>& nodes, const std::string& text) {
    return matchIDs(nodes, [&text](const AccessibilityNode& node) { return node.contains(text); });
}

std::set<int> matchIDs(const std::vector<AccessibilityNode>& nodes, const Match& matches) {
    std::set<int> ids;
    walk(nodes, [&](const AccessibilityNode& node) {
        if (matches(node)) ids.insert(node.id);
    });
    return ids;
}

std::set<int> parentIDs(const std::vector<AccessibilityNode>& nodes) {
    std::set<int> ids;
    walk(nodes, [&](const AccessibilityNode& node) {
        if (!node.children.empty()) ids.insert(node.id);
    });
    return ids;
}

std::optional<std::vector<int>> path(int id, const std::vector<AccessibilityNode>& nodes) {
    for (const AccessibilityNode& node : nodes) {
        if (node.id == id) return std::vector<int>{id};
        if (auto below = path(id, node.children)) {
            below->insert(below->begin(), node.id);
            return below;
        }
    }
    return std::nullopt;
}

}  // namespace veltrix::AccessibilityTree
