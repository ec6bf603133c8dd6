#pragma once
// A rectangle in fractions of a picture (0...1), origin at the top left.

#include "VeltrixKit/Core/JsonFwd.h"

namespace veltrix {

struct UnitRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    static UnitRect whole() { return {0, 0, 1, 1}; }
    // The smallest rectangle holding both.
    UnitRect united(const UnitRect& other) const;
    bool operator==(const UnitRect&) const = default;
};

void decode(const json::Value& value, UnitRect& rect);
json::Node encode(const UnitRect& rect);

}  // namespace veltrix
