#pragma once
// The names of the system's symbol images and their aliases, read once from
// the glyph bundle; absent where the bundle is missing or unreadable.

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace veltrix::SymbolCatalogue {

inline constexpr const char* folder = "/System/Library/CoreServices/CoreGlyphs.bundle/Contents/Resources";

const std::optional<std::set<std::string>>& names();
// Reads the catalogue from `resources` (name_availability.plist, name_aliases.strings).
std::optional<std::set<std::string>> load(const std::filesystem::path& resources);

}  // namespace veltrix::SymbolCatalogue
