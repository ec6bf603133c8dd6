#include "VeltrixKit/Capture/AccessibilityTree.h"
#include "VeltrixKit/Core/Json.h"

#include <gtest/gtest.h>

using namespace veltrix;

namespace {

const QByteArray twoByTwo = R"([
  {"type":"Application","AXLabel":"One","children":[{"type":"Button","AXLabel":"Save"},{"type":"Other"}]},
  {"type":"Window","children":[{"type":"Cell","AXUniqueId":"row"},{"type":"StaticText","AXValue":42}]}
])";

std::vector<int> nodeIds(const std::vector<AccessibilityNode>& nodes) {
    std::vector<int> out;
    for (const auto& n : nodes) out.push_back(n.id);
    return out;
}

}  // namespace

TEST(Tree, NumbersNodesInWalkOrder) {
    const auto tree = AccessibilityTree::parse(twoByTwo);
    ASSERT_EQ(nodeIds(tree), (std::vector<int>{0, 3}));
    EXPECT_EQ(nodeIds(tree[0].children), (std::vector<int>{1, 2}));
    EXPECT_EQ(nodeIds(tree[1].children), (std::vector<int>{4, 5}));
    EXPECT_EQ(tree[1].children[1].value, "42");
    EXPECT_EQ(AccessibilityTree::count(tree), 6);
    EXPECT_EQ(AccessibilityTree::parentIDs(tree), (std::set<int>{0, 3}));
    EXPECT_EQ(AccessibilityTree::path(5, tree), (std::vector<int>{3, 5}));
    EXPECT_EQ(AccessibilityTree::path(0, tree), (std::vector<int>{0}));
    EXPECT_FALSE(AccessibilityTree::path(7, tree));
    EXPECT_TRUE(AccessibilityTree::parse("[]").empty());
    EXPECT_THROW(AccessibilityTree::parse(R"([{"AXLabel":true}])"), json::DecodingError);
}

TEST(Tree, LabelledTreeLiftsChildrenOfUnlabelledNodes) {
    const auto tree = AccessibilityTree::labelled(AccessibilityTree::parse(twoByTwo));
    // Node 3 has neither label nor identifier; its labelled child 4 takes its place, 5 goes.
    ASSERT_EQ(nodeIds(tree), (std::vector<int>{0, 4}));
    EXPECT_EQ(nodeIds(tree[0].children), (std::vector<int>{1}));
}

TEST(Tree, FilterKeepsMatchesAndTheirAncestors) {
    const auto tree = AccessibilityTree::parse(twoByTwo);
    const auto found = AccessibilityTree::filter(tree, "sAVe");
    ASSERT_EQ(nodeIds(found), (std::vector<int>{0}));
    EXPECT_EQ(nodeIds(found[0].children), (std::vector<int>{1}));
    EXPECT_EQ(AccessibilityTree::filter(tree, ""), tree);
    EXPECT_TRUE(AccessibilityTree::filter(tree, "nowhere").empty());
    EXPECT_EQ(AccessibilityTree::matchIDs(tree, "e"),
              (std::set<int>{0, 1, 2, 4, 5}));  // One, Save, Other, Cell, StaticText
    EXPECT_EQ(AccessibilityTree::matchCount(tree, "42"), 1);
    EXPECT_EQ(AccessibilityTree::matchCount(tree, ""), 0);
}

TEST(Tree, NodeLineAndLabelled) {
    AccessibilityNode node{0, "Switch", std::nullopt, "1", std::nullopt, std::nullopt, {}};
    EXPECT_EQ(node.line(), "Switch = 1");
    EXPECT_FALSE(node.isLabelled());
    node.identifier = "";
    EXPECT_FALSE(node.isLabelled());
    node.identifier = "wifi";
    EXPECT_TRUE(node.isLabelled());
}
