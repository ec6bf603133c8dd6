#pragma once
// The conditions an element query editor offers, in their one order, which
// of them a query shows, what typing into one does to the query, and the
// labels of the step editor's steppers.

#include "VeltrixKit/Project/ElementQuery.h"

#include <QString>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace veltrix::ui::QueryConditions {

struct Field {
    QString title;
    std::optional<std::string> ElementQuery::*member;
};
// "Identifier", "Label", "Label contains", "Value", "Type".
const std::vector<Field>& fields();
// Used by the query, or added from the menu; in the fields' order.
std::vector<QString> shown(const ElementQuery& query, const std::set<QString>& added);
std::vector<QString> hidden(const ElementQuery& query, const std::set<QString>& added);
QString text(const ElementQuery& query, const QString& title);
// The condition set to the text as typed, untrimmed; empty: not used.
ElementQuery typed(ElementQuery query, const QString& title, const QString& text);

// Whole seconds, truncated; "?" for a time-out no integer holds.
QString timeoutLabel(double timeout);
// "<s> seconds" with one decimal, whatever the stepper's range.
QString waitLabel(double seconds);
QString swipesLabel(int swipes);

}  // namespace veltrix::ui::QueryConditions
