#pragma once
// Numbers in log lines and messages. Never through printf: Qt sets the C
// locale from the environment, and "1.6" must not read "1,6" under de_DE.

#include <string>

namespace veltrix {

// `decimals` places after the point, rounded; "inf", "-inf" and "nan" as such.
std::string fixedText(double value, int decimals);

// A whole number with English grouping, "2,868", on every machine: the
// sentences are English, and some are kept in files.
std::string groupedNumber(long long value);

}  // namespace veltrix
