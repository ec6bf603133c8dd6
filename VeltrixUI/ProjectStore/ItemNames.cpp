/*
 * Works only on the strings it is handed: problem() runs its rules in order and answers with the
 * first one broken, clashes last, while unique() looks for a free name. Both compare through
 * lowered(), so a name keeps the case it was typed in but can't differ from another by case alone.
 */
#include "VeltrixUI/ProjectStore/ItemNames.h"
#include "VeltrixUI/Support/Bidi.h"

#include "VeltrixKit/Project/NameRules.h"

#include <QString>

#include <algorithm>

namespace veltrix::ui::ItemNames {

std::set<std::string> lowered(const std::vector<std::string>& names) {
    std::set<std::string> out;
    for (const auto& name : names) out.insert(lowered(name));
    return out;
}

// The set must hold lowered names already. With "shop" and "shop-2" taken, the base "Shop" gives
// "Shop-3".
std::string unique(const std::string& base, const std::set<std::string>& takenLowered) {
    if (!takenLowered.contains(lowered(base))) return base;
    for (int n = 2;; ++n) {
        std::string candidate = base + "-" + std::to_string(n);
        if (!takenLowered.contains(lowered(candidate))) return candidate;
    }
}

std::string unique(const std::string& base, const std::vector<std::string>& taken) {
    return unique(base, lowered(taken));
}

// Called qualified: where <iomanip> is in sight, std::quoted, found through a
// std::string argument, would match better.
std::string quoted(std::string_view name) { return "\u201C" + Bidi::isolated(name) + "\u201D"; }

std::optional<std::string> problem(const std::string& name, EditableKind kind, const std::vector<std::string>& taken,
                                   const std::optional<std::string>& renaming) {
    // Comes first because front() below needs at least one character.
    if (name.empty()) return "A name can't be empty.";
    if (!isPathSafe(name))
        return ItemNames::quoted(name) + " can't be a name. Use letters, digits, hyphens, underscores and dots.";
    if (name.front() == '.') return "A name can't start with a dot.";
    if (kind == EditableKind::set && name.front() == '_')
        return "A set's name can't start with _: those folders are Veltrix's own.";
    const std::string wanted = lowered(name);
    for (const auto& other : taken) {
        // Skipped by exact spelling, so "shop" can become "Shop", while another item called "SHOP"
        // would still clash.
        if (renaming && other == *renaming) continue;
        if (lowered(other) == wanted)
            return "There's already a " + std::string(EditableKinds::messageWord(kind)) + " called " +
                   ItemNames::quoted(name) + ".";
    }
    return std::nullopt;
}

}  // namespace veltrix::ui::ItemNames
