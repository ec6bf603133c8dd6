#pragma once
// What on a screen can be found again on a later run: which element types act,
// contain or take text, which identifiers are stable, which texts are
// changing data (dates, times, counts, relative days) and what part of such a
// text stays the same.

#include "VeltrixKit/Project/AccessibilityElement.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix::ElementTraits {

const std::set<std::string, std::less<>>& actionable();
const std::set<std::string, std::less<>>& containers();
const std::set<std::string, std::less<>>& textEntry();

inline bool isActionable(const std::optional<std::string>& type) { return type && actionable().contains(*type); }
inline bool isContainer(const std::optional<std::string>& type) { return type && containers().contains(*type); }
inline bool isTextEntry(const std::optional<std::string>& type) { return type && textEntry().contains(*type); }

bool isSymbolName(std::string_view name);
// The dotted-name pattern that decides without the catalogue.
bool looksLikeSymbolName(std::string_view name);
// A time, a date or a UUID anywhere in it.
bool isVolatileIdentifier(std::string_view identifier);
bool isStableIdentifier(const std::optional<std::string>& identifier,
                        const std::vector<AccessibilityElement>& elements);
bool isVolatile(std::string_view text, bool loneWordsAreNames);
std::optional<std::string> stablePart(std::string_view text);

}  // namespace veltrix::ElementTraits
