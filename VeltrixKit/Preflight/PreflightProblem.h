#pragma once
// One finding of one preflight check on one saved capture.

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Project/Appearance.h"
#include "VeltrixKit/Project/PreflightSettings.h"

#include <optional>
#include <string>

namespace veltrix {

struct PreflightProblem {
    // The accessibility element that holds the text.
    struct Element {
        std::optional<std::string> type = std::nullopt;
        std::optional<std::string> label = std::nullopt;
        std::optional<std::string> value = std::nullopt;
        std::optional<std::string> identifier = std::nullopt;
        int treeIndex = 0;  // position in the capture's flattened saved tree

        std::string line() const;
        bool operator==(const Element&) const = default;
    };

    PreflightCheck check{};  // the placeholder check
    std::string capture{};   // set/locale/device/appearance/frame
    std::string frame{};
    std::string locale{};
    std::string device{};
    Appearance appearance = Appearance::light;
    std::optional<std::string> text = std::nullopt;
    std::optional<Element> element = std::nullopt;  // absent for findings about a whole screen
    std::string sentence{};

    // Check, capture, text and tree index joined by U+001F; the sentence and
    // the element's other fields are left out.
    std::string id() const;
    // The entry that silences this problem.
    PreflightIgnore ignoreEntry() const;
    // The text when the problem sits on an element and has one; else the sentence.
    std::string shortText() const;

    bool operator==(const PreflightProblem&) const = default;
};

// Whether the entry silences the problem; an empty entry silences nothing.
bool matches(const PreflightIgnore& entry, const PreflightProblem& problem);

void decode(const json::Value& value, PreflightProblem::Element& element);
json::Node encode(const PreflightProblem::Element& element);
void decode(const json::Value& value, PreflightProblem& problem);
json::Node encode(const PreflightProblem& problem);

}  // namespace veltrix
