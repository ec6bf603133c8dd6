/*
 * Collects symbol names from two property lists: the keys of the availability list, joined by
 * those of the alias list. The first is required, the second only adds to it. The result is loaded
 * on first use and then shared.
 */
#include "VeltrixKit/Recording/SymbolCatalogue.h"

#include "VeltrixKit/Simulator/Plist.h"

#include <cstdlib>

namespace veltrix::SymbolCatalogue {

namespace {

// The keys of a dictionary whose keys are all text; nothing otherwise.
std::optional<std::set<std::string>> keysIn(plist_t dictionary, bool valuesAreText) {
    if (!dictionary || plist_get_node_type(dictionary) != PLIST_DICT) return std::nullopt;
    std::set<std::string> out;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(dictionary, &iterator);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dictionary, iterator, &key, &value);
        // A null key marks the end of the dictionary.
        if (!key) break;
        out.insert(key);
        // The key is a copy that must be freed here, while the value still belongs to the
        // dictionary.
        std::free(key);
        if (valuesAreText && !Plist::text(value)) {
            // Leaving early must free the iterator too, as the normal end does.
            std::free(iterator);
            return std::nullopt;
        }
    }
    std::free(iterator);
    return out;
}

}  // namespace

std::optional<std::set<std::string>> load(const std::filesystem::path& resources) {
    const std::optional<Plist> availability = Plist::read(resources / "name_availability.plist");
    if (!availability || !availability->isDictionary()) return std::nullopt;
    std::optional<std::set<std::string>> names = keysIn(Plist::item(availability->root(), "symbols"), false);
    if (!names) return std::nullopt;
    // An alias file that is absent or has a value that isn't text leaves the names as they are.
    if (const std::optional<Plist> aliases = Plist::read(resources / "name_aliases.strings"))
        if (auto more = keysIn(aliases->root(), true)) names->insert(more->begin(), more->end());
    return names;
}

const std::optional<std::set<std::string>>& names() {
    // Loaded once, even with several threads calling; a failed load is kept as well and not tried
    // again.
    static const std::optional<std::set<std::string>> catalogue = load(folder);
    return catalogue;
}

}  // namespace veltrix::SymbolCatalogue
