#pragma once
// Numbers as the render messages and stamps write them: shortest round-trip,
// always with a fraction ("1.0"), an exponent below 1e-4 and from 1e16.

#include <string>

namespace veltrix {

std::string decimalText(double value);

}  // namespace veltrix
