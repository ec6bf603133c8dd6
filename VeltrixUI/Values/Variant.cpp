/*
 * Turns the cells of a set into matrix columns: each cell is cut down to its variant, repeats are
 * dropped by hash, and the rest are grouped by device.
 */
#include "VeltrixUI/Values/Variant.h"

#include "VeltrixKit/Project/CaptureMatrix.h"

#include <functional>
#include <unordered_set>

namespace veltrix::ui {

Variant Variant::of(const Cell& cell) { return {cell.locale, cell.deviceKey, cell.appearance}; }

std::vector<Variant> Variant::ordered(const std::vector<Cell>& cells) {
    std::vector<Variant> seen;
    std::unordered_set<Variant, Hash> known;
    std::vector<std::string> devices;
    std::unordered_set<std::string> knownDevices;
    for (const Cell& cell : cells) {
        Variant variant = of(cell);
        if (!known.insert(variant).second) continue;
        // Must come before the move below, which empties the variant.
        if (knownDevices.insert(variant.device).second) devices.push_back(variant.device);
        seen.push_back(std::move(variant));
    }
    // Cells en/A, en/B, de/A give devices A, B and so the columns en/A, de/A, en/B.
    std::vector<Variant> columns;
    columns.reserve(seen.size());
    for (const std::string& device : devices) {
        for (const Variant& variant : seen) {
            if (variant.device == device) columns.push_back(variant);
        }
    }
    return columns;
}

// Covers the same three fields that equality compares, so equal variants land in the same bucket.
std::size_t Variant::Hash::operator()(const Variant& variant) const {
    const std::hash<std::string> text;
    std::size_t h = text(variant.locale);
    h = h * 31 + text(variant.device);
    return h * 31 + std::size_t(variant.appearance);
}

}  // namespace veltrix::ui
