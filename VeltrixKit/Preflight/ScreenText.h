#pragma once
// A saved accessibility tree flattened into the texts the screen shows, each
// with the element that shows it and the elements around it.

#include "VeltrixKit/Capture/AccessibilityNode.h"
#include "VeltrixKit/Preflight/PreflightProblem.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

struct ScreenText {
    struct Item {
        std::string text{};                   // the label or value, trimmed; never empty
        PreflightProblem::Element element{};  // as the tree gives it, untrimmed; treeIndex = node id
        std::vector<int> ancestors{};         // node ids from the root down to the parent

        bool operator==(const Item&) const = default;
    };

    std::vector<Item> items{};  // pre-order; a node's label before its value

    ScreenText() = default;
    explicit ScreenText(const std::vector<AccessibilityNode>& nodes);

    // The distinct item texts that hold at least one letter.
    std::set<std::string> wordy() const;
    // Runs of two or more letters.
    static int words(std::string_view text);
    // Long enough to have a recognisable language.
    static bool isPhrase(std::string_view text);

    bool operator==(const ScreenText&) const = default;
};

}  // namespace veltrix
