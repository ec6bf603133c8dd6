#include "VeltrixKit/Project/NameRules.h"

#include <QString>

#include <unordered_set>

namespace veltrix {

bool isPathSafe(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        if (!ok) return false;  // also every byte of a non-ASCII character
    }
    return true;
}

std::vector<std::string> sameIgnoringCase(const std::vector<std::string>& names) {
    std::vector<std::string> repeats;
    std::unordered_set<std::string> seen;
    for (const std::string& name : names) {
        // Unicode lower-casing, so "É" and "é" count as the same name.
        std::string lowered = QString::fromStdString(name).toLower().toStdString();
        if (!seen.insert(std::move(lowered)).second) repeats.push_back(name);
    }
    return repeats;
}

}  // namespace veltrix
