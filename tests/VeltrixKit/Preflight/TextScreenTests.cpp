// Screen text: a saved tree flattened into text items.

#include "VeltrixKit/Capture/AccessibilityTree.h"
#include "VeltrixKit/Preflight/ScreenText.h"

#include <gtest/gtest.h>

using namespace veltrix;

namespace {

// The tests number their nodes in pre-order from 0, so an item's treeIndex can be compared with
// the id of the node it came from.
AccessibilityNode node(int id, std::optional<std::string> label, std::optional<std::string> value = std::nullopt,
                       std::vector<AccessibilityNode> children = {}) {
    return {.id = id,
            .type = "StaticText",
            .label = std::move(label),
            .value = std::move(value),
            .children = std::move(children)};
}

}  // namespace

TEST(ScreenText, FlattensInPreOrderWithAncestors) {
    // root (no text) > [Title, group (no text) > [" Save ", "Name"="Name"]], blank
    const ScreenText screen(
        {node(0, std::nullopt, std::nullopt,
              {node(1, "Title"), node(2, std::nullopt, std::nullopt, {node(3, " Save "), node(4, "Name", "Name")})}),
         node(5, " \n\t ")});
    // Six nodes give four items: the root, the group and the blank node yield none, and the last
    // node of the group yields two, one for its label and one for its value.
    ASSERT_EQ(screen.items.size(), 4u);
    EXPECT_EQ(screen.items[0].text, "Title");
    EXPECT_EQ(screen.items[0].element.treeIndex, 1);
    // Nodes without text make no item but still count as ancestors, listed from the outermost
    // inwards.
    EXPECT_EQ(screen.items[0].ancestors, (std::vector<int>{0}));
    EXPECT_EQ(screen.items[1].text, "Save");
    // Only the item's text is trimmed; the element keeps the label as captured.
    EXPECT_EQ(screen.items[1].element.label, " Save ");
    EXPECT_EQ(screen.items[1].ancestors, (std::vector<int>{0, 2}));
    EXPECT_EQ(screen.items[2].text, "Name");
    EXPECT_EQ(screen.items[3].text, "Name");
    EXPECT_EQ(screen.items[3].element.treeIndex, 4);
    EXPECT_TRUE(ScreenText(std::vector<AccessibilityNode>{}).items.empty());
}

TEST(ScreenText, ReadsASavedTree) {
    // The saved tree carries no ids. The button's index of 1 comes from its place in pre-order,
    // after the window at 0.
    const QByteArray tree = R"([{"type":"Window","children":[{"type":"Button","AXLabel":"Add Plant",
        "AXUniqueId":"add","children":[]}]}])";
    const ScreenText screen(AccessibilityTree::parse(tree));
    ASSERT_EQ(screen.items.size(), 1u);
    EXPECT_EQ(screen.items[0].text, "Add Plant");
    EXPECT_EQ(screen.items[0].element.identifier, "add");
    EXPECT_EQ(screen.items[0].element.treeIndex, 1);
}

TEST(ScreenText, WordyKeepsTextsWithALetter) {
    const ScreenText screen({node(0, "12:30"), node(1, "\u2013"), node(2, "x2"), node(3, "x2")});
    // The result is a set, so the repeated "x2" appears once.
    EXPECT_EQ(screen.wordy(), (std::set<std::string>{"x2"}));
}

TEST(ScreenText, WordsAndPhrases) {
    // A word needs at least two letters: "A" counts 0 and "e-mail" 1, while the hyphen splits
    // "Wi-Fi" into 2. A combining accent stays part of its word.
    const std::pair<const char*, int> words[] = {
        {"Wi-Fi", 2},  {"A", 0},           {"3 items", 1}, {"OK", 1},
        {"e-mail", 1}, {"Hello world", 2}, {"", 0},        {"Cafe\u0301 au lait", 3}};
    for (auto [text, count] : words) EXPECT_EQ(ScreenText::words(text), count) << text;

    // Two words make a phrase. Length does not help a Latin word, not even one of 20 letters, but
    // text in scripts written without spaces can qualify by its characters: four pass here, three
    // don't.
    const std::pair<const char*, bool> phrases[] = {{"Settings", false},
                                                    {"Add Plant", true},
                                                    {"\u3053\u3093\u306b\u3061", true},
                                                    {"\u4e2d\u6587\u5b57", false},
                                                    {"Supercalifragilistic", false}};
    for (auto [text, phrase] : phrases) EXPECT_EQ(ScreenText::isPhrase(text), phrase) << text;
}
