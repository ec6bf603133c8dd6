#pragma once
// The name rules of new and renamed items, pure. Names are compared ignoring
// letter case on every disk, because projects move between machines.

#include "VeltrixKit/Core/Text.h"
#include "VeltrixUI/Values/EditableKind.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix::ui::ItemNames {

// The full Unicode lower-case mapping.
using text::lowered;
std::set<std::string> lowered(const std::vector<std::string>& names);

// The base, or the base followed by "-2", "-3" and so on, whichever is first
// free among the taken names ignoring case.
std::string unique(const std::string& base, const std::set<std::string>& takenLowered);
std::string unique(const std::string& base, const std::vector<std::string>& taken);

// The one sentence refusing `name`, or none. The taken name equal to
// `renaming` exactly is the item's own and never clashes.
std::optional<std::string> problem(const std::string& name, EditableKind kind, const std::vector<std::string>& taken,
                                   const std::optional<std::string>& renaming = std::nullopt);

// “name” in typographic quotation marks.
std::string quoted(std::string_view name);

}  // namespace veltrix::ui::ItemNames
