#pragma once
// One column of the capture matrix, and the one column order every walk of a
// set in reading order follows.

#include "VeltrixKit/Project/Appearance.h"

#include <cstddef>
#include <string>
#include <vector>

namespace veltrix {
struct Cell;
}

namespace veltrix::ui {

struct Variant {
    std::string locale;
    std::string device;  // the device slot key
    veltrix::Appearance appearance = veltrix::Appearance::light;

    // Each distinct variant of the cells once, the columns of one device
    // together, devices in the order they first occur, and within a device the
    // order of the cells. No sorting.
    static std::vector<Variant> ordered(const std::vector<Cell>& cells);
    static Variant of(const Cell& cell);

    struct Hash {
        std::size_t operator()(const Variant& variant) const;
    };
    bool operator==(const Variant&) const = default;
};

}  // namespace veltrix::ui
